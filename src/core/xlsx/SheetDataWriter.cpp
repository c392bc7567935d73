/*
 * Writes sheet rows and cells as SpreadsheetML XML into the caller's byte array. Texts are
 * interned in the shared string table, and the cell holds the index. Calls go beginRow, then
 * writeCell for each cell, then endRow. beginRow keeps the row number as text, which every cell
 * reference in that row reuses, and column letters are cached per column index across rows.
 */
#include "core/xlsx/SheetDataWriter.h"

#include "core/xlsx/XmlUtil.h"

#include <charconv>

namespace tolvane {

// Only references are kept; the array and the string table must outlive the writer.
SheetDataWriter::SheetDataWriter(QByteArray &out, SharedStringTable &strings) : m_out(out), m_strings(strings) {}

static void appendInt(QByteArray &out, qint64 v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

void SheetDataWriter::beginRow(int row, const Row *a)
{
    m_row = row;
    m_rowText.clear();
    // The row number is kept as text so each cell reference appends it without converting again.
    appendInt(m_rowText, row);
    m_out += "<row r=\"";
    m_out += m_rowText;
    m_out += '"';
    if (a) {
        // A row style is written together with customFormat.
        if (a->style) {
            m_out += " s=\"";
            appendInt(m_out, *a->style);
            m_out += "\" customFormat=\"1\"";
        }
        if (a->height) {
            m_out += " ht=\"";
            xml::appendNumber(m_out, *a->height);
            m_out += '"';
            // customHeight is written only together with a height.
            if (a->customHeight)
                m_out += " customHeight=\"1\"";
        }
        if (a->hidden)
            m_out += " hidden=\"1\"";
        if (a->outlineLevel > 0) {
            m_out += " outlineLevel=\"";
            // Levels above 7 are written as 7, e.g. 9 gives outlineLevel="7".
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

void SheetDataWriter::appendReference(int column)
{
    // The cache grows to column+1 entries; each name is computed the first time its column is
    // seen.
    if (size_t(column) >= m_columnNames.size())
        m_columnNames.resize(size_t(column) + 1);
    QByteArray &name = m_columnNames[size_t(column)];
    if (name.isEmpty())
        name = CellAddress::columnName(column).toLatin1();
    m_out += name;
    m_out += m_rowText;
}

void SheetDataWriter::writeCell(int column, const CellValue &value, int style, quint32 vm, quint32 cm)
{
    m_out += "<c r=\"";
    appendReference(column);
    m_out += '"';
    // Style 0 is left out.
    if (style > 0) {
        m_out += " s=\"";
        appendInt(m_out, style);
        m_out += '"';
    }
    // Writes t, cm and vm after r and s; a null type leaves out t, and a zero cm or vm is left
    // out.
    auto attributes = [&](const char *type) {
        if (type) {
            m_out += " t=\"";
            m_out += type;
            m_out += '"';
        }
        if (cm) {
            m_out += " cm=\"";
            appendInt(m_out, cm);
            m_out += '"';
        }
        if (vm) {
            m_out += " vm=\"";
            appendInt(m_out, vm);
            m_out += '"';
        }
    };
    // Texts longer than maxTextLength UTF-16 units are cut to that length before they are stored.
    auto cut = [](const QString &s) { return s.size() > maxTextLength ? s.left(maxTextLength) : s; };
    switch (value.kind()) {
    case CellValue::Kind::Empty:
        // An empty cell closes at once with no value.
        attributes(nullptr);
        m_out += "/>";
        return;
    case CellValue::Kind::Number:
    // A date is written as its number.
    case CellValue::Kind::Date:
        attributes(nullptr);
        m_out += "><v>";
        xml::appendNumber(m_out, value.numberValue());
        m_out += "</v></c>";
        return;
    case CellValue::Kind::Text:
    case CellValue::Kind::Link:
        attributes("s");
        m_out += "><v>";
        // Text and links store the plain text only, by its index in the shared string table.
        appendInt(m_out, m_strings.indexOf(cut(value.plainText())));
        m_out += "</v></c>";
        return;
    case CellValue::Kind::RichText:
        attributes("s");
        m_out += "><v>";
        // Rich text over the limit loses its runs and is stored as the cut plain text; otherwise
        // its runs are interned.
        appendInt(m_out, value.plainText().size() > maxTextLength ? m_strings.indexOf(cut(value.plainText()))
                                                                  : m_strings.indexOf(value.runs()));
        m_out += "</v></c>";
        return;
    case CellValue::Kind::Boolean:
        attributes("b");
        m_out += value.booleanValue() ? "><v>1</v></c>" : "><v>0</v></c>";
        return;
    case CellValue::Kind::Error:
        attributes("e");
        m_out += "><v>";
        // An error's text is written inline, escaped and not cut.
        xml::appendEscaped(m_out, value.plainText());
        m_out += "</v></c>";
        return;
    case CellValue::Kind::Formula:
        break;
    }
    // For a formula, the cell type comes from its cached result: "str" for text, "b" for a
    // boolean, "e" for an error, none for a number, date or empty result.
    const CellValue result = value.formulaResult();
    const char *type = nullptr;
    switch (result.kind()) {
    case CellValue::Kind::Text:
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link:
        type = "str";
        break;
    case CellValue::Kind::Boolean:
        type = "b";
        break;
    case CellValue::Kind::Error:
        type = "e";
        break;
    default:
        break;
    }
    attributes(type);
    m_out += "><f";
    // Shared, array and data-table formulas mark the <f> element with their kind.
    switch (value.formulaShare()) {
    case FormulaShare::Shared:
        m_out += " t=\"shared\"";
        break;
    case FormulaShare::Array:
        m_out += " t=\"array\"";
        break;
    case FormulaShare::DataTable:
        m_out += " t=\"dataTable\"";
        break;
    case FormulaShare::None:
        break;
    }
    // Extra attributes are written in the given order; only their values are escaped.
    for (const auto &[name, v] : value.formulaAttributes()) {
        m_out += ' ';
        m_out += name.toUtf8();
        m_out += "=\"";
        xml::appendEscaped(m_out, v);
        m_out += '"';
    }
    // ref is written only for shared, array and data-table formulas, and only when non-empty.
    if (!value.formulaRef().isEmpty() && value.formulaShare() != FormulaShare::None) {
        m_out += " ref=\"";
        xml::appendEscaped(m_out, value.formulaRef());
        m_out += '"';
    }
    // si ties a shared formula's cells to one group.
    if (value.formulaShare() == FormulaShare::Shared) {
        m_out += " si=\"";
        appendInt(m_out, value.formulaSharedIndex());
        m_out += '"';
    }
    const QString text = value.formulaText();
    // An empty formula text closes <f/> at once, as in a cell that uses a shared formula only
    // through si.
    if (text.isEmpty()) {
        m_out += "/>";
    } else {
        m_out += '>';
        xml::appendEscaped(m_out, text);
        m_out += "</f>";
    }
    // The cached result follows the formula: none when empty, the number, 1 or 0, or else the text
    // cut and escaped inline, not put in the shared string table.
    switch (result.kind()) {
    case CellValue::Kind::Empty:
        break;
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        m_out += "<v>";
        xml::appendNumber(m_out, result.numberValue());
        m_out += "</v>";
        break;
    case CellValue::Kind::Boolean:
        m_out += result.booleanValue() ? "<v>1</v>" : "<v>0</v>";
        break;
    default:
        m_out += "<v>";
        xml::appendEscaped(m_out, cut(result.plainText()));
        m_out += "</v>";
        break;
    }
    m_out += "</c>";
}

void SheetDataWriter::endRow()
{
    // Closes the element that beginRow opened; each beginRow needs one endRow.
    m_out += "</row>";
}

} // namespace tolvane
