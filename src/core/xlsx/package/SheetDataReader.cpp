#include "core/xlsx/package/SheetDataReader.h"

#include "core/xlsx/package/CellDecoding.h"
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
    const pugi::xml_parse_result result = doc.load_buffer(begin, size_t(end - begin),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                          pugi::encoding_utf8);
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

// The state of one streaming scan of a sheet part: the open row and cell, and where the
// sheetData element starts and ends. Each handler returns false to give the part up.
class SheetScan {
public:
    SheetScan(std::map<int, Row> &rows, const SheetDataReader::Context &context)
        : m_rows(rows), m_context(context), m_styleCount(int(context.styles.cellFormats.size()))
    {
    }

    enum class Outcome { Read, Refused, TryWhole };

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
        m_pauseAtData = split;
        bool ok = scanTokens(scan);
        if (ok && m_paused) {
            m_paused = false;
            ok = scanHalves(scan, end) && scanTokens(scan);
        }
        if (!ok) {
            m_rows.clear();
            return split ? Outcome::TryWhole : Outcome::Refused;
        }
        if (m_dataBegin && m_dataEnd) {
            // The rest of the part, without its sheet data, for the tree reader.
            QByteArray rest;
            rest.reserve(qsizetype((m_dataBegin - begin) + (end - m_dataEnd)));
            rest.append(begin, qsizetype(m_dataBegin - begin));
            rest.append(m_dataEnd, qsizetype(end - m_dataEnd));
            data = std::move(rest);
        }
        return Outcome::Read;
    }

private:
    // Reads the body of the sheetData whose start tag `scan` has just passed in two halves,
    // split at a row's start tag near the middle, the second half on the pool; then moves
    // `scan` to the end tag. False when the halves are not exactly what one pass would read:
    // no end tag found, a half that is not well-formed content on its own (the split fell in
    // a comment or CDATA, say), or rows of the second half that do not follow the first's.
    bool scanHalves(XmlScanner &scan, const char *partEnd)
    {
        const char *const bodyBegin = scan.position();
        const std::string_view prefix = m_dataName.substr(0, m_dataName.size() - std::strlen("sheetData"));
        const std::string endTag = "</" + std::string(m_dataName) + ">";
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
        second.startFragment();
        bool secondOutOfMemory = false;
        QFuture<bool> secondHalf = QtConcurrent::run([&second, &secondOutOfMemory, middle, bodyEnd] {
            try {
                XmlScanner s(middle, bodyEnd, XmlScanner::Kind::Fragment);
                return second.scanTokens(s);
            } catch (const std::bad_alloc &) {
                secondOutOfMemory = true;  // thrown here below, as if one thread had read it all
                return false;
            }
        });
        // The second half refers to this frame: it is waited for however this one ends.
        const auto waitForSecond = qScopeGuard([&secondHalf] { secondHalf.waitForFinished(); });
        startFragment();
        XmlScanner first(bodyBegin, middle, XmlScanner::Kind::Fragment);
        const bool firstOk = scanTokens(first);
        m_depthOffset = 0;
        const bool secondOk = secondHalf.result();
        if (secondOutOfMemory)
            throw std::bad_alloc();
        if (!firstOk || !secondOk)
            return false;
        if (!m_stopped) {
            if (!m_rows.empty() && !later.empty() && m_rows.rbegin()->first >= later.begin()->first)
                return false;
            m_rows.merge(later);
        }
        scan.skipTo(bodyEnd);
        return true;
    }

    // Scans a run of rows that stands alone (elements counted from the rows).
    void startFragment()
    {
        m_inData = true;
        m_depthOffset = 2;
    }

    bool scanTokens(XmlScanner &scan)
    {
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Token::Error)
                return false;
            if (token == XmlScanner::Token::End)
                return true;
            if (!m_inData && token != XmlScanner::Token::StartElement)
                continue;
            const int depth = scan.depth() + m_depthOffset;
            if (token == XmlScanner::Token::Text) {
                if (m_inValue && depth == 5 && !addValueText(scan))
                    return false;
                continue;
            }
            const std::string_view name = scan.localName();
            if (token == XmlScanner::Token::StartElement) {
                if (depth == 2 && equals(name, "sheetData")) {
                    if (m_dataBegin)
                        return false;  // a second sheetData: left to the tree reader
                    m_dataBegin = scan.tokenBegin();
                    m_inData = true;
                    if (m_pauseAtData && !scan.isEmptyElement()) {
                        m_dataName = scan.qualifiedName();
                        m_paused = true;  // the caller goes on with the body
                        return true;
                    }
                } else if (!m_inData || m_stopped) {
                    continue;
                } else if (depth == 3 && equals(name, "row")) {
                    if (!startRow(scan))
                        return false;
                } else if (depth == 4 && m_row && equals(name, "c")) {
                    if (!startCell(scan))
                        return false;
                } else if (depth == 5 && m_inCell) {
                    if (!startCellChild(scan, name))
                        return false;
                }
                continue;
            }
            // An end tag; depth counts the elements still open.
            if (!m_inData)
                continue;
            if (depth == 1 && equals(name, "sheetData")) {
                m_dataEnd = scan.position();
                m_inData = false;
            } else if (m_stopped) {
                continue;
            } else if (depth == 4 && m_inCell) {
                endCellChild(scan, name);
            } else if (depth == 3 && m_inCell && equals(name, "c")) {
                if (!endCell())
                    return false;
            } else if (depth == 2 && m_row && equals(name, "row")) {
                endRow();
            }
        }
    }

    bool addValueText(const XmlScanner &scan) { return addValueText(scan.text(), scan.isCData()); }

    bool addValueText(std::string_view raw, bool cdata)
    {
        if (cdata || (raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos)) {
            m_valueText.append(raw);
            return true;
        }
        m_decoded.clear();
        if (!appendXmlText(m_decoded, raw))
            return false;
        m_valueText.append(m_decoded.constData(), size_t(m_decoded.size()));
        return true;
    }

    bool startRow(const XmlScanner &scan)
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
        if (number > CellAddress::maxRow) {
            m_stopped = true;
            return true;
        }
        m_rowNumber = number;
        m_row = &rowAt(number);
        bool customFormat = false;
        static constexpr std::string_view rowAttributes[] = {"ht", "customHeight", "s", "customFormat", "hidden",
                                                             "outlineLevel", "collapsed", "thickTop", "thickBot"};
        unsigned seen = 0;  // a repeated attribute: the first one counts
        for (const auto &[key, v] : scan.attributes()) {
            const auto known = std::find(std::begin(rowAttributes), std::end(rowAttributes), key);
            if (known == std::end(rowAttributes))
                continue;
            const unsigned bit = 1u << (known - std::begin(rowAttributes));
            if (seen & bit)
                continue;
            seen |= bit;
            if (!plainValue(v))
                return false;
            switch (known - std::begin(rowAttributes)) {
            case 0:
                m_row->height = decoding::doubleValue(v, 0.0);
                break;
            case 1:
                m_row->customHeight = truthy(v);
                break;
            case 2: {
                int s = 0;
                viewInt(v, s);
                m_row->style = std::clamp(s, 0, std::max(m_styleCount - 1, 0));
                break;
            }
            case 3:
                customFormat = truthy(v);
                break;
            case 4:
                m_row->hidden = truthy(v);
                break;
            case 5: {
                int level = 0;
                viewInt(v, level);
                m_row->outlineLevel = level;
                break;
            }
            case 6:
                m_row->collapsed = truthy(v);
                break;
            case 7:
                m_row->thickTop = truthy(v);
                break;
            case 8:
                m_row->thickBottom = truthy(v);
                break;
            }
        }
        if (m_row->style && !customFormat)
            m_row->style.reset();
        m_column = 0;
        m_pending.clear();
        m_ordered = true;
        return true;
    }

    bool startCell(const XmlScanner &scan)
    {
        int col = m_column + 1;
        m_cellStyle = 0;
        m_vm = m_cm = 0;
        m_type = {};
        for (const auto &[an, av] : scan.attributes()) {
            if (an.size() > 2)
                continue;
            if (!plainValue(av))
                return false;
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
            return true;  // the cell is skipped (m_inCell stays false)
        m_column = col;
        m_cellColumn = col;
        m_inCell = true;
        m_hasValue = false;
        m_formulaBegin = m_formulaEnd = m_inlineBegin = m_inlineEnd = nullptr;
        return true;
    }

    bool startCellChild(XmlScanner &scan, std::string_view name)
    {
        if (equals(name, "v")) {
            m_inValue = true;
            m_hasValue = true;
            m_valueText.clear();
            // The usual <v> is plain text and its end tag, taken in one step.
            std::string_view raw;
            if (scan.takeText(raw)) {
                m_inValue = false;
                return addValueText(raw, false);
            }
        } else if (equals(name, "f")) {
            m_formulaBegin = scan.tokenBegin();
            m_formulaEnd = nullptr;
        } else if (equals(name, "is")) {
            m_inlineBegin = scan.tokenBegin();
            m_inlineEnd = nullptr;
        }
        return true;
    }

    void endCellChild(const XmlScanner &scan, std::string_view name)
    {
        if (equals(name, "v"))
            m_inValue = false;
        else if (equals(name, "f") && m_formulaBegin)
            m_formulaEnd = scan.position();
        else if (equals(name, "is") && m_inlineBegin)
            m_inlineEnd = scan.position();
    }

    bool endCell()
    {
        m_inCell = false;
        m_inValue = false;
        pugi::xml_node inlineNode;
        if (m_inlineBegin && m_inlineEnd) {
            inlineNode = parsePiece(m_piece, m_inlineBegin, m_inlineEnd);
            if (!inlineNode)
                return false;
        }
        const std::string_view text(m_valueText);
        CellValue value = SheetDataReader::valueOf(m_type, m_hasValue ? &text : nullptr, m_cellStyle, inlineNode, m_context);
        if (m_formulaBegin && m_formulaEnd) {
            const pugi::xml_node f = parsePiece(m_piece, m_formulaBegin, m_formulaEnd);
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

    // The row `number`, made when missing; rows come in order, so it is mostly the last one.
    Row &rowAt(int number)
    {
        if (m_rows.empty() || m_rows.rbegin()->first < number)
            return m_rows.emplace_hint(m_rows.end(), number, Row())->second;
        return m_rows[number];
    }

    std::map<int, Row> &m_rows;
    const SheetDataReader::Context &m_context;
    const int m_styleCount;
    const char *m_dataBegin = nullptr;
    const char *m_dataEnd = nullptr;
    bool m_inData = false, m_stopped = false;
    bool m_pauseAtData = false, m_paused = false;
    std::string_view m_dataName;  // the sheetData element's name as written
    int m_depthOffset = 0;  // elements open around the scanned bytes (2 for a run of rows)
    int m_rowNumber = 0, m_column = 0;
    Row *m_row = nullptr;
    // Cells of the open row, moved into it in one piece when it closes.
    std::vector<Cell> m_pending;
    bool m_ordered = true;
    // The open cell.
    bool m_inCell = false, m_inValue = false, m_hasValue = false;
    int m_cellColumn = 0, m_cellStyle = 0;
    quint32 m_vm = 0, m_cm = 0;
    std::string_view m_type;
    std::string m_valueText;
    QByteArray m_decoded;
    const char *m_formulaBegin = nullptr, *m_formulaEnd = nullptr, *m_inlineBegin = nullptr, *m_inlineEnd = nullptr;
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
