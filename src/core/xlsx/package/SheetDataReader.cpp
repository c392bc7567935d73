#include "core/xlsx/package/SheetDataReader.h"

#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/SheetDataScanner.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <iterator>
#include <string>

namespace tolvane {

using decoding::intValue;
using decoding::truthy;
using xml::localName;

namespace {

// True when `view` holds exactly `literal`.
template <size_t N>
inline bool equals(std::string_view view, const char (&literal)[N])
{
    return view.size() == N - 1 && std::memcmp(view.data(), literal, N - 1) == 0;
}

// True for an attribute value that holds no reference, so that its raw bytes are its value.
bool plainValue(std::string_view v)
{
    return v.find('&') == std::string_view::npos;
}

// An integer attribute value (leading spaces allowed, trailing text ignored).
bool viewInt(std::string_view v, int &out)
{
    size_t i = 0;
    while (i < v.size() && v[i] == ' ')
        ++i;
    int n = 0;
    auto res = std::from_chars(v.data() + i, v.data() + v.size(), n);
    if (res.ec != std::errc())
        return false;
    out = n;
    return true;
}

// Parses the bytes of one element on their own into `doc`; its element, or null.
pugi::xml_node parsePiece(pugi::xml_document &doc, const char *begin, const char *end)
{
    const pugi::xml_parse_result result = doc.load_buffer(
        begin, size_t(end - begin), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    return result ? doc.document_element() : pugi::xml_node();
}

// The cell value with the formula of an <f> element applied (the value becomes its cached result).
CellValue withFormula(const pugi::xml_node &f, CellValue value)
{
    FormulaShare share = FormulaShare::None;
    QString ref;
    int si = -1;
    QList<std::pair<QString, QString>> others;
    for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute()) {
        const char *an = localName(a.name());
        if (!std::strcmp(an, "t")) {
            if (!std::strcmp(a.value(), "shared"))
                share = FormulaShare::Shared;
            else if (!std::strcmp(a.value(), "array"))
                share = FormulaShare::Array;
            else if (!std::strcmp(a.value(), "dataTable"))
                share = FormulaShare::DataTable;
        } else if (!std::strcmp(an, "ref")) {
            ref = QString::fromUtf8(a.value());
        } else if (!std::strcmp(an, "si")) {
            si = intValue(a.value(), -1);
        } else {
            others.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
        }
    }
    if (share == FormulaShare::Shared && si < 0)
        share = FormulaShare::None;
    value = CellValue::sharedFormula(decoding::decodeText(f.child_value()), share, ref, si, value);
    if (!others.isEmpty())
        value = value.withFormulaAttributes(std::move(others));
    return value;
}

// One streaming scan of a sheet part into the model's rows: the consumer of a
// SheetDataScanner, which also remembers where the sheetData element starts and ends.
class SheetScan : public SheetDataConsumer {
public:
    SheetScan(std::map<int, Row> &rows, const SheetDataReader::Context &context)
        : m_rows(rows), m_context(context), m_styleCount(int(context.styles.cellFormats.size()))
    {}

    enum class Outcome { Read, Refused, TryWhole };

    // Inline strings are parsed from their bytes.
    static constexpr bool gathersInlineText = false;

    // Scans the part; with `split`, a large sheetData is read in two halves at once, and
    // anything unusual about it gives TryWhole (the caller scans again without splitting).
    Outcome run(QByteArray &data, bool split)
    {
        const qsizetype start = decoding::scanStart(data);
        if (start < 0)
            return Outcome::Refused;
        const char *const begin = data.constData();
        const char *const end = begin + data.size();
        XmlScanner scan(begin + start, end);
        m_scanner.pauseAtData(split);
        using Scanned = SheetDataScanner<SheetScan>::Outcome;
        Scanned outcome = m_scanner.scan(scan);
        if (outcome == Scanned::Paused) {
            const std::string_view dataName = scan.qualifiedName();
            outcome = scanHalves(scan, dataName, end) ? m_scanner.scan(scan) : Scanned::GiveUp;
        }
        if (outcome != Scanned::End) {
            m_rows.clear();
            return split ? Outcome::TryWhole : Outcome::Refused;
        }
        const char *const dataBegin = m_scanner.dataBegin();
        const char *const dataEnd = m_scanner.dataEnd();
        if (dataBegin && dataEnd) {
            // The rest of the part, without its sheet data, for the tree reader.
            QByteArray rest;
            rest.reserve(qsizetype((dataBegin - begin) + (end - dataEnd)));
            rest.append(begin, qsizetype(dataBegin - begin));
            rest.append(dataEnd, qsizetype(end - dataEnd));
            data = std::move(rest);
        }
        return Outcome::Read;
    }

    SheetStep startRow(const XmlScanner &scan)
    {
        int number = m_rowNumber + 1;
        bool found = false;
        const std::string_view r = scan.attribute("r", &found);
        if (found) {
            int parsed = 0;
            if (!plainValue(r) || !viewInt(r, parsed))
                parsed = 0;
            if (parsed >= 1 && parsed <= CellAddress::maxRow)
                number = parsed;
        }
        if (number > CellAddress::maxRow)
            return SheetStep::Stop;
        m_rowNumber = number;
        m_row = &rowAt(number);
        bool customFormat = false;
        static constexpr std::string_view rowAttributes[] = {
            "ht", "customHeight", "s", "customFormat", "hidden", "outlineLevel", "collapsed", "thickTop", "thickBot"};
        unsigned seen = 0; // a repeated attribute: the first one counts
        for (const auto &[key, v] : scan.attributes()) {
            const auto known = std::find(std::begin(rowAttributes), std::end(rowAttributes), key);
            if (known == std::end(rowAttributes))
                continue;
            const unsigned bit = 1u << (known - std::begin(rowAttributes));
            if (seen & bit)
                continue;
            seen |= bit;
            if (!plainValue(v))
                return SheetStep::GiveUp;
            switch (known - std::begin(rowAttributes)) {
            case 0: m_row->height = decoding::doubleValue(v, 0.0); break;
            case 1: m_row->customHeight = truthy(v); break;
            case 2: {
                int s = 0;
                viewInt(v, s);
                m_row->style = std::clamp(s, 0, std::max(m_styleCount - 1, 0));
                break;
            }
            case 3: customFormat = truthy(v); break;
            case 4: m_row->hidden = truthy(v); break;
            case 5: {
                int level = 0;
                viewInt(v, level);
                m_row->outlineLevel = level;
                break;
            }
            case 6: m_row->collapsed = truthy(v); break;
            case 7: m_row->thickTop = truthy(v); break;
            case 8: m_row->thickBottom = truthy(v); break;
            }
        }
        if (m_row->style && !customFormat)
            m_row->style.reset();
        m_column = 0;
        m_pending.clear();
        m_ordered = true;
        return SheetStep::Read;
    }

    SheetStep startCell(const XmlScanner &scan)
    {
        int col = m_column + 1;
        m_cellStyle = 0;
        m_vm = m_cm = 0;
        m_type = {};
        for (const auto &[an, av] : scan.attributes()) {
            if (an.size() > 2)
                continue;
            if (!plainValue(av))
                return SheetStep::GiveUp;
            if (equals(an, "r")) {
                int rr = m_rowNumber, cc = col;
                if (xml::parseCellRef(av, rr, cc))
                    col = cc;
            } else if (equals(an, "s")) {
                if (!viewInt(av, m_cellStyle) || m_cellStyle < 0 || m_cellStyle >= m_styleCount)
                    m_cellStyle = 0;
            } else if (equals(an, "t")) {
                m_type = av;
            } else if (equals(an, "vm") || equals(an, "cm")) {
                int n = 0;
                viewInt(av, n);
                (equals(an, "vm") ? m_vm : m_cm) = quint32(n);
            }
        }
        if (col < 1 || col > CellAddress::maxColumn)
            return SheetStep::Skip;
        m_column = col;
        m_cellColumn = col;
        return SheetStep::Read;
    }

    bool endCell(ScannedCell &cell)
    {
        pugi::xml_node inlineNode;
        if (cell.inlineBegin && cell.inlineEnd) {
            inlineNode = parsePiece(m_piece, cell.inlineBegin, cell.inlineEnd);
            if (!inlineNode)
                return false;
        }
        const std::string_view text = cell.value.view();
        CellValue value = SheetDataReader::valueOf(m_type, cell.value.present() ? &text : nullptr, m_cellStyle,
                                                   inlineNode, m_context);
        if (cell.formulaBegin && cell.formulaEnd) {
            const pugi::xml_node f = parsePiece(m_piece, cell.formulaBegin, cell.formulaEnd);
            if (!f)
                return false;
            value = withFormula(f, std::move(value));
        }
        if (!m_pending.empty() && m_pending.back().column >= m_cellColumn)
            m_ordered = false;
        m_pending.push_back(Cell{m_cellColumn, m_cellStyle, m_vm, m_cm, std::move(value)});
        return true;
    }

    // The row's cells are moved into it in one piece.
    void endRow()
    {
        if (m_row->cells.empty() && m_ordered) {
            m_row->cells.reserve(m_pending.size());
            std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_row->cells));
        } else {
            for (Cell &c : m_pending)
                m_row->at(c.column) = std::move(c);
        }
        m_pending.clear();
        m_row = nullptr;
    }

private:
    // Reads the body of the sheetData (named `dataName` as written) whose start tag `scan`
    // has just passed in two halves, split at a row's start tag near the middle, the second
    // half on the pool; then moves `scan` to the end tag. False when the halves are not
    // exactly what one pass would read: no end tag found, a half that is not well-formed
    // content on its own (the split fell in a comment or CDATA, say), or rows of the second
    // half that do not follow the first's.
    bool scanHalves(XmlScanner &scan, std::string_view dataName, const char *partEnd)
    {
        const char *const bodyBegin = scan.position();
        const std::string_view prefix = dataName.substr(0, dataName.size() - std::strlen("sheetData"));
        const std::string endTag = "</" + std::string(dataName) + ">";
        const std::string rowTag = "<" + std::string(prefix) + "row ";
        const std::string_view rest(bodyBegin, size_t(partEnd - bodyBegin));
        const size_t endAt = rest.rfind(endTag);
        if (endAt == std::string_view::npos)
            return false;
        const std::string_view body = rest.substr(0, endAt);
        const size_t splitAt = body.find(rowTag, body.size() / 2);
        if (splitAt == std::string_view::npos)
            return false;
        const char *const middle = bodyBegin + splitAt;
        const char *const bodyEnd = bodyBegin + endAt;

        // The style table learns which formats are dates on first use; it learns them all
        // now, so that both halves only read it.
        m_context.styles.learnDateFormats();
        std::map<int, Row> later;
        SheetScan second(later, m_context);
        second.m_scanner.startFragment();
        bool secondOutOfMemory = false;
        using Scanned = SheetDataScanner<SheetScan>::Outcome;
        QFuture<bool> secondHalf = QtConcurrent::run([&second, &secondOutOfMemory, middle, bodyEnd] {
            try {
                XmlScanner s(middle, bodyEnd, XmlScanner::Kind::Fragment);
                return second.m_scanner.scan(s) == Scanned::End;
            } catch (const std::bad_alloc &) {
                secondOutOfMemory = true; // thrown here below, as if one thread had read it all
                return false;
            }
        });
        // The second half refers to this frame: it is waited for however this one ends.
        const auto waitForSecond = qScopeGuard([&secondHalf] { secondHalf.waitForFinished(); });
        m_scanner.startFragment();
        XmlScanner first(bodyBegin, middle, XmlScanner::Kind::Fragment);
        const bool firstOk = m_scanner.scan(first) == Scanned::End;
        m_scanner.endFragment();
        const bool secondOk = secondHalf.result();
        if (secondOutOfMemory)
            throw std::bad_alloc();
        if (!firstOk || !secondOk)
            return false;
        if (!m_scanner.stopped()) {
            if (!m_rows.empty() && !later.empty() && m_rows.rbegin()->first >= later.begin()->first)
                return false;
            m_rows.merge(later);
        }
        scan.skipTo(bodyEnd);
        return true;
    }

    // The row `number`, made when missing; rows come in order, so it is mostly the last one.
    Row &rowAt(int number)
    {
        if (m_rows.empty() || m_rows.rbegin()->first < number)
            return m_rows.emplace_hint(m_rows.end(), number, Row())->second;
        return m_rows[number];
    }

    SheetDataScanner<SheetScan> m_scanner{*this};
    std::map<int, Row> &m_rows;
    const SheetDataReader::Context &m_context;
    const int m_styleCount;
    int m_rowNumber = 0, m_column = 0;
    Row *m_row = nullptr;
    // Cells of the open row, moved into it in one piece when it closes.
    std::vector<Cell> m_pending;
    bool m_ordered = true;
    // The open cell.
    int m_cellColumn = 0, m_cellStyle = 0;
    quint32 m_vm = 0, m_cm = 0;
    std::string_view m_type;
    pugi::xml_document m_piece;
};

} // namespace

bool SheetDataReader::scan(Worksheet &sheet, QByteArray &data, const Context &context)
{
    // Parts of a megabyte or more are read in two halves on two threads.
    constexpr qsizetype splitMinimum = qsizetype(1) << 20;
    if (data.size() >= splitMinimum) {
        const SheetScan::Outcome outcome = SheetScan(sheet.rows(), context).run(data, true);
        if (outcome != SheetScan::Outcome::TryWhole)
            return outcome == SheetScan::Outcome::Read;
    }
    return SheetScan(sheet.rows(), context).run(data, false) == SheetScan::Outcome::Read;
}

CellValue SheetDataReader::valueOf(std::string_view type, const std::string_view *value, int style,
                                   const pugi::xml_node &inlineNode, const Context &context)
{
    if (!type.empty() && type[0] == 'i' && inlineNode) {
        const CellValue inlineValue = decoding::parseStringItem(inlineNode);
        return decoding::cellValue(type, value, context.sharedStrings, &inlineValue, context.date1904);
    }
    CellValue v = decoding::cellValue(type, value, context.sharedStrings, nullptr, context.date1904);
    if (v.kind() == CellValue::Kind::Number && context.styles.isDateFormat(style))
        return CellValue::date(v.numberValue());
    return v;
}

void SheetDataReader::readTree(Worksheet &sheet, const pugi::xml_node &sheetData, const Context &context)
{
    const int styleCount = int(context.styles.cellFormats.size());
    int rowNumber = 0;
    for (pugi::xml_node rn = sheetData.first_child(); rn; rn = rn.next_sibling()) {
        if (rn.type() != pugi::node_element || !xml::is(rn, "row"))
            continue;
        int number = rowNumber + 1;
        if (pugi::xml_attribute r = rn.attribute("r")) {
            int parsed = intValue(r.value(), 0);
            if (parsed >= 1 && parsed <= CellAddress::maxRow)
                number = parsed;
        }
        if (number > CellAddress::maxRow)
            break;
        rowNumber = number;
        Row &row = sheet.rowAt(number);
        bool customFormat = false;
        for (pugi::xml_attribute a = rn.first_attribute(); a; a = a.next_attribute()) {
            const char *an = localName(a.name());
            if (!std::strcmp(an, "ht"))
                row.height = decoding::doubleValue(a.value(), 0.0);
            else if (!std::strcmp(an, "customHeight"))
                row.customHeight = truthy(a.value());
            else if (!std::strcmp(an, "s"))
                row.style = std::clamp(intValue(a.value()), 0, std::max(styleCount - 1, 0));
            else if (!std::strcmp(an, "customFormat"))
                customFormat = truthy(a.value());
            else if (!std::strcmp(an, "hidden"))
                row.hidden = truthy(a.value());
            else if (!std::strcmp(an, "outlineLevel"))
                row.outlineLevel = intValue(a.value());
            else if (!std::strcmp(an, "collapsed"))
                row.collapsed = truthy(a.value());
            else if (!std::strcmp(an, "thickTop"))
                row.thickTop = truthy(a.value());
            else if (!std::strcmp(an, "thickBot"))
                row.thickBottom = truthy(a.value());
        }
        if (row.style && !customFormat)
            row.style.reset();
        int column = 0;
        for (pugi::xml_node cn = rn.first_child(); cn; cn = cn.next_sibling()) {
            if (cn.type() != pugi::node_element || std::strcmp(localName(cn.name()), "c") != 0)
                continue;
            int col = column + 1;
            int style = 0;
            const char *type = "";
            quint32 vm = 0, cm = 0;
            for (pugi::xml_attribute a = cn.first_attribute(); a; a = a.next_attribute()) {
                const char *an = a.name();
                if (!std::strcmp(an, "r")) {
                    int rr = number, cc = col;
                    if (xml::parseCellRef(a.value(), rr, cc))
                        col = cc;
                } else if (!std::strcmp(an, "s")) {
                    style = intValue(a.value());
                    if (style < 0 || style >= styleCount)
                        style = 0;
                } else if (!std::strcmp(an, "t")) {
                    type = a.value();
                } else if (!std::strcmp(an, "vm")) {
                    vm = quint32(intValue(a.value()));
                } else if (!std::strcmp(an, "cm")) {
                    cm = quint32(intValue(a.value()));
                }
            }
            if (col < 1 || col > CellAddress::maxColumn)
                continue;
            column = col;
            pugi::xml_node v, f, isNode;
            for (pugi::xml_node k = cn.first_child(); k; k = k.next_sibling()) {
                const char *ln = localName(k.name());
                if (!std::strcmp(ln, "v"))
                    v = k;
                else if (!std::strcmp(ln, "f"))
                    f = k;
                else if (!std::strcmp(ln, "is"))
                    isNode = k;
            }
            const std::string_view vtext = v ? std::string_view(v.child_value()) : std::string_view();
            CellValue value = valueOf(type, v ? &vtext : nullptr, style, isNode, context);
            if (f)
                value = withFormula(f, std::move(value));
            Cell &cell = row.at(col);
            cell.style = style;
            cell.valueMetadata = vm;
            cell.cellMetadata = cm;
            cell.value = std::move(value);
        }
    }
}

} // namespace tolvane
