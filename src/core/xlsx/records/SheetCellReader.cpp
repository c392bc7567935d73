#include "core/xlsx/records/SheetCellReader.h"

#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/RowPieces.h"
#include "core/xlsx/records/CellListing.h"
#include "core/xlsx/records/FirstSheetParts.h"
#include "core/xlsx/records/TextCollector.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipArchive.h"

#include <algorithm>

namespace tolvane {

namespace {

// Entries kept one after another as UTF-8, each after its length (7 bits a byte, the high bit
// set on all bytes but the last): a listed cell costs its text and a byte or two.
class EntryBuffer {
public:
    // Keeps an entry after the others.
    void append(const QString &entry)
    {
        const QByteArray utf8 = entry.toUtf8();
        quint64 n = quint64(utf8.size());
        while (n >= 0x80) {
            m_bytes.append(char(0x80 | (n & 0x7F)));
            n >>= 7;
        }
        m_bytes.append(char(n));
        m_bytes.append(utf8);
    }

    // Hands every entry kept, in order, to `sink`.
    void replay(const std::function<void(QByteArrayView)> &sink) const
    {
        const char *p = m_bytes.constData();
        const char *const end = p + m_bytes.size();
        while (p < end) {
            quint64 n = 0;
            int shift = 0;
            unsigned char b;
            do {
                b = static_cast<unsigned char>(*p++);
                n |= quint64(b & 0x7F) << shift;
                shift += 7;
            } while (b & 0x80);
            sink(QByteArrayView(p, qsizetype(n)));
            p += n;
        }
    }

private:
    QByteArray m_bytes;
};

// A scan of the sheet part that feeds its cells, with their formulas, to a CellListing. Each
// handler returns false when the sheet is left to the full reader.
class CellScan {
public:
    // A scan decoding against these shared strings and number of cell formats.
    CellScan(const std::vector<CellValue> &strings, int styleCount, CellListing &listing)
        : m_strings(strings), m_styleCount(styleCount), m_listing(listing)
    {
    }

    // Feeds the part's cells to the listing, the part read piece by piece; false when the
    // sheet is left to the full reader or the part is damaged (which the archive remembers).
    bool run(RowPieces &pieces)
    {
        auto first = pieces.next();
        if (!first)
            return false;
        const qsizetype offset = decoding::scanStart(pieces.bytes());
        if (offset < 0)
            return false;
        XmlScanner scan(pieces.begin() + offset, pieces.end());
        scan.setMore(pieces.more());
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Token::More) {
                if (!pieces.next())
                    return false;
                scan.resume(pieces.begin(), pieces.end(), pieces.more());
                continue;
            }
            if (token == XmlScanner::Token::Error)
                return false;
            if (token == XmlScanner::Token::End)
                return m_dataSeen;  // a sheet without sheetData is left to the full reader
            const int depth = scan.depth();
            if (token == XmlScanner::Token::Text) {
                if (m_inValue && !m_value.add(scan.text(), scan.isCData()))
                    return false;
                if (m_inFormula && !m_formulaText.add(scan.text(), scan.isCData()))
                    return false;
                if (m_inInlineText && !m_inlineText.add(scan.text(), scan.isCData()))
                    return false;
                continue;
            }
            const bool ok = token == XmlScanner::Token::StartElement ? startElement(scan, depth) : endElement(scan.localName(), depth);
            if (!ok)
                return false;
        }
    }

private:
    bool startElement(const XmlScanner &scan, int depth)
    {
        const std::string_view name = scan.localName();
        if (depth == 2 && name == "sheetData") {
            if (m_dataSeen)
                return false;  // a second sheetData
            m_dataSeen = true;
            m_inData = true;
        } else if (depth == 3 && m_inData && name == "row") {
            return startRow(scan);
        } else if (depth == 4 && m_inData && m_rowNumber > 0 && name == "c") {
            return startCell(scan);
        } else if (depth == 5 && m_inCell) {
            if (name == "v") {
                m_value.clear();
                m_value.open();
                m_inValue = true;
            } else if (name == "f") {
                return startFormula(scan);
            } else if (name == "is") {
                m_inInline = true;
                m_inlinePresent = true;
                m_inlinePlain.clear();
                m_inlineRuns.clear();
            }
        } else if (m_inInline && depth == 6 && name == "r") {
            m_inRun = true;
        } else if (m_inInline && (depth == 6 || (depth == 7 && m_inRun)) && name == "t") {
            m_inInlineText = true;
            m_inlineText.clear();
        }
        return true;
    }

    bool startRow(const XmlScanner &scan)
    {
        bool found = false;
        const std::string_view r = scan.attribute("r", &found);
        int number = m_rowNumber + 1;
        if (found) {
            const int parsed = decoding::intValue(r, 0);
            if (parsed >= 1 && parsed <= CellAddress::maxRow)
                number = parsed;
        }
        if (number <= m_rowNumber || number > CellAddress::maxRow)
            return false;  // rows out of order, or past the last row
        m_rowNumber = number;
        m_column = 0;
        return true;
    }

    bool startCell(const XmlScanner &scan)
    {
        int col = m_column + 1;
        for (const auto &[an, av] : scan.attributes()) {
            if (av.find('&') != std::string_view::npos)
                return false;  // references in attributes: left to the full reader
            (void)an;
        }
        bool found = false;
        const std::string_view r = scan.attribute("r", &found);
        if (found) {
            int rr = m_rowNumber, cc = col;
            if (xml::parseCellRef(r, rr, cc))
                col = cc;
        }
        m_cellStyle = decoding::intValue(scan.attribute("s"), 0);
        if (m_cellStyle < 0 || m_cellStyle >= m_styleCount)
            m_cellStyle = 0;
        m_cellType = scan.attribute("t");
        m_inCell = true;
        m_cellColumn = col;
        m_value.clear();
        m_formulaText.clear();
        m_formula = false;
        m_inlinePresent = false;
        if (col < 1 || col > CellAddress::maxColumn) {
            m_skipCell = true;  // a cell past the last column is not stored
            return true;
        }
        m_skipCell = false;
        if (col <= m_column)
            return false;  // cells out of order
        m_column = col;
        return true;
    }

    bool startFormula(const XmlScanner &scan)
    {
        m_formula = true;
        m_inFormula = true;
        m_formulaText.clear();
        m_formulaText.open();
        m_share = FormulaShare::None;
        m_formulaRef.clear();
        m_sharedIndex = -1;
        for (const auto &[an, av] : scan.attributes()) {
            if (av.find('&') != std::string_view::npos)
                return false;
            const std::string_view local = an.substr(an.find(':') == std::string_view::npos ? 0 : an.find(':') + 1);
            if (local == "t") {
                if (av == "shared")
                    m_share = FormulaShare::Shared;
                else if (av == "array")
                    m_share = FormulaShare::Array;
                else if (av == "dataTable")
                    m_share = FormulaShare::DataTable;
            } else if (local == "ref") {
                m_formulaRef = QString::fromUtf8(av.data(), qsizetype(av.size()));
            } else if (local == "si") {
                m_sharedIndex = decoding::intValue(av, -1);
            }
        }
        if (m_share == FormulaShare::Shared && m_sharedIndex < 0)
            m_share = FormulaShare::None;
        return true;
    }

    bool endElement(std::string_view name, int depth)
    {
        if (m_inInlineText && name == "t") {
            m_inInlineText = false;
            (m_inRun ? m_inlineRuns : m_inlinePlain) += decoding::decodeText(m_inlineText.view());
        } else if (m_inInline && depth == 5 && name == "r") {
            m_inRun = false;
        } else if (m_inValue && depth == 4 && name == "v") {
            m_inValue = false;
        } else if (m_inFormula && depth == 4 && name == "f") {
            m_inFormula = false;
        } else if (m_inInline && depth == 4 && name == "is") {
            m_inInline = false;
        } else if (m_inCell && depth == 3 && name == "c") {
            return endCell();
        } else if (m_inData && depth == 1 && name == "sheetData") {
            m_inData = false;
        }
        return true;
    }

    bool endCell()
    {
        m_inCell = false;
        if (m_skipCell)
            return true;
        if (!m_cellType.empty() && m_cellType[0] == 'd' && m_value.present())
            return false;  // ISO dates: left to the full reader
        const std::string_view text = m_value.view();
        const CellValue inlineValue = m_inlinePresent ? CellValue::text(m_inlineRuns.isEmpty() ? m_inlinePlain : m_inlinePlain + m_inlineRuns)
                                                      : CellValue();
        CellValue value = decoding::cellValue(m_cellType, m_value.present() ? &text : nullptr, m_strings,
                                              m_inlinePresent ? &inlineValue : nullptr, false);
        if (m_formula) {
            // The model's reader keeps the first text node of a formula: a formula with CDATA
            // sections, which may give several, is left to it.
            if (m_formulaText.hadCData())
                return false;
            const QString formula = decoding::decodeText(m_formulaText.view());
            if (m_share == FormulaShare::Shared) {
                if (!formula.isEmpty())
                    m_listing.addSharedMaster(m_sharedIndex, formula, m_rowNumber, m_cellColumn);
                else if (!m_listing.knowsSharedMaster(m_sharedIndex))
                    return false;  // a follower before its master: the full reader sees them all first
            }
            value = CellValue::sharedFormula(formula, m_share, m_formulaRef, m_sharedIndex, value);
        }
        m_listing.cell(m_rowNumber, m_cellColumn, m_cellStyle, value);
        return true;
    }

    const std::vector<CellValue> &m_strings;
    const int m_styleCount;
    CellListing &m_listing;
    bool m_dataSeen = false, m_inData = false;
    int m_rowNumber = 0, m_column = 0;
    // The cell being read.
    int m_cellColumn = 0, m_cellStyle = 0;
    std::string_view m_cellType;
    bool m_inCell = false, m_skipCell = false, m_inInline = false, m_inRun = false;
    TextCollector m_value, m_inlineText, m_formulaText;
    bool m_inValue = false, m_inInlineText = false, m_inFormula = false;
    QString m_inlinePlain, m_inlineRuns;
    bool m_inlinePresent = false;
    // The formula of the cell being read.
    bool m_formula = false;
    FormulaShare m_share = FormulaShare::None;
    QString m_formulaRef;
    int m_sharedIndex = -1;
};

} // namespace

bool SheetCellReader::read(ZipArchive &zip, const std::function<void(QByteArrayView entry)> &sink)
{
    const auto located = FirstSheetParts::locate(zip);
    if (!located)
        return false;
    SheetFormats formats;
    if (!formats.read(zip, located->stylesPart))
        return false;
    std::vector<CellValue> strings;
    // The parts are inflated for the scan and not kept; damage leaves the package to the full
    // reader, which reports it at once (the archive remembers it).
    if (!located->sharedStringsPart.isEmpty() && zip.find(located->sharedStringsPart)) {
        auto data = zip.dataOf(located->sharedStringsPart);
        if (!data)
            return false;
        auto scanned = decoding::scanSharedStrings(*data, decoding::RunFormat::PlainText);
        if (!scanned)
            return false;
        strings = std::move(*scanned);
    }
    auto sheetStream = zip.stream(located->sheetPart);
    if (!sheetStream || !*sheetStream)
        return false;
    RowPieces pieces(**sheetStream);
    const int styleCount = std::max(int(formats.numberFormatOf.size()), 1);
    const bool date1904 = located->date1904;
    EntryBuffer entries;
    CellListing listing([&entries](const QString &entry) { entries.append(entry); },
                        [&](const CellValue &v, int style) { return formatCellText(v, formats.code(style), date1904); });
    if (!CellScan(strings, styleCount, listing).run(pieces))
        return false;
    entries.replay(sink);
    return true;
}

} // namespace tolvane
