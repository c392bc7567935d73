/*
 * Writes the rows and cells of a worksheet's sheetData into the output part, storing cell texts as
 * indexes into the shared string table. beginRow writes the row's start tag straight to m_out.
 * Plain cells are built in a fixed stack buffer and queued in m_cells. Error and formula cells
 * first flush that queue and then write to m_out directly, so cells stay in document order. endRow
 * queues the closing tag and flushes the queue. beginRow does not flush, so each row must run
 * beginRow, its writeCell calls, then endRow before the next row starts.
 */
#include "core/xlsx/package/SheetDataWriter.h"

#include "core/xml/XmlUtil.h"

#include <charconv>
#include <cstring>

namespace tolvane {

SheetDataWriter::SheetDataWriter(QByteArray &out, SharedStringTable &strings) : m_out(out), m_strings(strings) {}

// Formats with std::to_chars. 24 bytes hold any qint64, whose longest form is 20 characters
// including the sign.
static void appendInt(QByteArray &out, qint64 v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

void SheetDataWriter::beginRow(int row, const Row *a)
{
    // The row's digits are kept in m_rowText so that every cell reference of the row reuses them
    // rather than formatting the number again.
    m_row = row;
    m_rowText.clear();
    appendInt(m_rowText, row);
    m_out += "<row r=\"";
    m_out += m_rowText;
    m_out += '"';
    if (a) {
        if (a->style) {
            m_out += " s=\"";
            appendInt(m_out, *a->style);
            // A row style is always written together with customFormat="1".
            m_out += "\" customFormat=\"1\"";
        }
        if (a->height) {
            m_out += " ht=\"";
            xml::appendNumber(m_out, *a->height);
            m_out += '"';
            if (a->customHeight)
                m_out += " customHeight=\"1\"";
        }
        if (a->hidden)
            m_out += " hidden=\"1\"";
        if (a->outlineLevel > 0) {
            m_out += " outlineLevel=\"";
            // Levels above 7 are written as 7 (9 gives outlineLevel="7"); zero or less writes no
            // attribute.
            appendInt(m_out, std::min(a->outlineLevel, 7));
            m_out += '"';
        }
        if (a->collapsed)
            m_out += " collapsed=\"1\"";
        if (a->thickTop)
            m_out += " thickTop=\"1\"";
        if (a->thickBottom)
            m_out += " thickBot=\"1\"";
    }
    m_out += '>';
}

namespace {

// The text of one cell, gathered on the stack and appended to the part in one piece.
class CellText {
public:
    // Takes a string literal. N counts its terminating zero, so N - 1 bytes are copied.
    template <size_t N>
    void put(const char (&literal)[N])
    {
        put(literal, N - 1);
    }
    void put(const char *s, size_t n)
    {
        // Copies without checking room left in m_buf. writeCell caps the column name at 8 bytes
        // and the row digits at 12 so that its pieces fit.
        std::memcpy(m_end, s, n);
        m_end += n;
    }
    void put(const QByteArray &b) { put(b.constData(), size_t(b.size())); }
    // Digits are written directly at m_end; the 24-byte window fits any qint64.
    void putInt(qint64 v) { m_end = std::to_chars(m_end, m_end + 24, v).ptr; }
    void putNumber(double v) { m_end = xml::writeNumber(m_end, v); }
    void appendTo(QByteArray &out) const { out.append(m_buf, m_end - m_buf); }
    void appendTo(std::string &out) const { out.append(m_buf, size_t(m_end - m_buf)); }

private:
    // Reference (3 letters + 7 digits), style, type, metadata and a number fit with room to spare.
    char m_buf[192];
    char *m_end = m_buf;
};

// A cell's text cut to the longest a cell may hold.
QString cutText(const QString &s)
{
    return s.size() > SheetDataWriter::maxTextLength ? s.left(SheetDataWriter::maxTextLength) : s;
}

} // namespace

// Builds the start tag and attributes in t, then finishes the cell according to the value's kind.
// Only error and formula cells bypass the m_cells queue.
void SheetDataWriter::writeCell(int column, const CellValue &value, int style, quint32 vm, quint32 cm)
{
    CellText t;
    t.put("<c r=\"");
    // Each column's name is computed once and cached by column index; the vector grows to cover
    // the highest column seen so far.
    if (size_t(column) >= m_columnNames.size())
        m_columnNames.resize(size_t(column) + 1);
    QByteArray &name = m_columnNames[size_t(column)];
    if (name.isEmpty())
        name = CellAddress::columnName(column).toLatin1();
    t.put(name.constData(), std::min<size_t>(size_t(name.size()), 8));
    t.put(m_rowText.constData(), std::min<size_t>(size_t(m_rowText.size()), 12));
    t.put("\"");
    if (style > 0) {
        t.put(" s=\"");
        t.putInt(style);
        t.put("\"");
    }
    // Appends t, cm and vm in that order. A null type writes no t attribute, and a zero metadata
    // index is left out.
    auto attributes = [&](const char *type) {
        if (type) {
            t.put(" t=\"");
            t.put(type, std::strlen(type));
            t.put("\"");
        }
        if (cm) {
            t.put(" cm=\"");
            t.putInt(cm);
            t.put("\"");
        }
        if (vm) {
            t.put(" vm=\"");
            t.putInt(vm);
            t.put("\"");
        }
    };
    switch (value.kind()) {
    case CellValue::Kind::Empty:
        attributes(nullptr);
        t.put("/>");
        t.appendTo(m_cells);
        return;
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        attributes(nullptr);
        t.put("><v>");
        t.putNumber(value.numberValue());
        t.put("</v></c>");
        t.appendTo(m_cells);
        return;
    // Text and link cells store their plain text, cut to maxTextLength, as a shared-string index
    // with t="s".
    case CellValue::Kind::Text:
    case CellValue::Kind::Link:
        attributes("s");
        t.put("><v>");
        t.putInt(m_strings.indexOf(cutText(value.plainText())));
        t.put("</v></c>");
        t.appendTo(m_cells);
        return;
    case CellValue::Kind::RichText:
        attributes("s");
        t.put("><v>");
        // Over-long rich text loses its runs: a 40000-character text is stored as its first 32767
        // characters as plain text. Shorter rich text is stored with its runs.
        t.putInt(value.plainText().size() > maxTextLength ? m_strings.indexOf(cutText(value.plainText()))
                                                          : m_strings.indexOf(value.runs()));
        t.put("</v></c>");
        t.appendTo(m_cells);
        return;
    case CellValue::Kind::Boolean:
        attributes("b");
        if (value.booleanValue())
            t.put("><v>1</v></c>");
        else
            t.put("><v>0</v></c>");
        t.appendTo(m_cells);
        return;
    case CellValue::Kind::Error:
        attributes("e");
        t.put("><v>");
        // Error text is escaped and may be any length, so it cannot go through the fixed buffer.
        // The queued cells are flushed first so that this cell lands after them in m_out.
        flushCells();
        t.appendTo(m_out);
        xml::appendEscaped(m_out, value.plainText());
        m_out += "</v></c>";
        return;
    case CellValue::Kind::Formula: break;
    }
    // For formula cells, the t attribute follows the kind of the cached result: str, b or e.
    // Number, date and empty results get no t.
    const CellValue result = value.formulaResult();
    const char *type = nullptr;
    switch (result.kind()) {
    case CellValue::Kind::Text:
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link: type = "str"; break;
    case CellValue::Kind::Boolean: type = "b"; break;
    case CellValue::Kind::Error: type = "e"; break;
    default: break;
    }
    attributes(type);
    // Earlier queued cells of the row must reach m_out before this cell's tag.
    flushCells();
    t.appendTo(m_out);
    writeFormula(value, result);
}

// The rest of a formula cell after its attributes: the formula with its sharing, then the
// value it gave when last computed.
void SheetDataWriter::writeFormula(const CellValue &value, const CellValue &result)
{
    m_out += "><f";
    switch (value.formulaShare()) {
    case FormulaShare::Shared: m_out += " t=\"shared\""; break;
    case FormulaShare::Array: m_out += " t=\"array\""; break;
    case FormulaShare::DataTable: m_out += " t=\"dataTable\""; break;
    case FormulaShare::None: break;
    }
    for (const auto &[name, v] : value.formulaAttributes()) {
        m_out += ' ';
        m_out += name.toUtf8();
        m_out += "=\"";
        xml::appendEscaped(m_out, v);
        m_out += '"';
    }
    // ref is written only for shared, array and data-table formulas; a plain formula's ref is
    // dropped.
    if (!value.formulaRef().isEmpty() && value.formulaShare() != FormulaShare::None) {
        m_out += " ref=\"";
        xml::appendEscaped(m_out, value.formulaRef());
        m_out += '"';
    }
    // Only shared formulas carry si, and it is always written for them.
    if (value.formulaShare() == FormulaShare::Shared) {
        m_out += " si=\"";
        appendInt(m_out, value.formulaSharedIndex());
        m_out += '"';
    }
    const QString text = value.formulaText();
    // An empty formula text gives a self-closing <f .../> that holds only its attributes.
    if (text.isEmpty()) {
        m_out += "/>";
    } else {
        m_out += '>';
        xml::appendEscaped(m_out, text);
        m_out += "</f>";
    }
    switch (result.kind()) {
    // An empty result writes no <v> element.
    case CellValue::Kind::Empty: break;
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        m_out += "<v>";
        xml::appendNumber(m_out, result.numberValue());
        m_out += "</v>";
        break;
    case CellValue::Kind::Boolean: m_out += result.booleanValue() ? "<v>1</v>" : "<v>0</v>"; break;
    default: {
        // Readers trim a text result's outer white space unless told to keep it, so <v> says
        // so as spreadsheet programs write it (although the schema gives <v> no attributes).
        const QString text = cutText(result.plainText());
        // For example, " total" or "a\nb" is written with xml:space="preserve"; an empty text
        // never is.
        const bool preserve =
            !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'));
        m_out += preserve ? "<v xml:space=\"preserve\">" : "<v>";
        appendXstring(m_out, text);
        m_out += "</v>";
        break;
    }
    }
    m_out += "</c>";
}

// The closing tag joins the queue, so the row's remaining plain cells and its end tag reach m_out
// in one append.
void SheetDataWriter::endRow()
{
    m_cells += "</row>";
    flushCells();
}

// Leaves m_cells empty, which beginRow relies on before it writes the next row's tag.
void SheetDataWriter::flushCells()
{
    m_out.append(m_cells.data(), qsizetype(m_cells.size()));
    m_cells.clear();
}

} // namespace tolvane
