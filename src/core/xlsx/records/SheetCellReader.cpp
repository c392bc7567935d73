#include "core/xlsx/records/SheetCellReader.h"

#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/RowPieces.h"
#include "core/xlsx/package/SheetDataScanner.h"
#include "core/xlsx/records/CellListing.h"
#include "core/xlsx/records/FirstSheetParts.h"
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

// The consumer of a scan of the sheet part that feeds its cells, with their formulas, to a
// CellListing. Each handler gives up when the sheet is left to the full reader.
class CellScan : public SheetDataConsumer {
public:
    // A scan decoding against these shared strings and number of cell formats.
    CellScan(const std::vector<CellValue> &strings, int styleCount, CellListing &listing)
        : m_strings(strings), m_styleCount(styleCount), m_listing(listing)
    {}

    // Feeds the part's cells to the listing, the part read piece by piece; false when the
    // sheet is left to the full reader or the part is damaged (which the archive remembers).
    bool run(RowPieces &pieces)
    {
        SheetDataScanner<CellScan> scanner(*this);
        if (scanner.scanPieces(pieces) != SheetDataScanner<CellScan>::Outcome::End)
            return false;
        return scanner.dataSeen(); // a sheet without sheetData is left to the full reader
    }

    SheetStep startRow(const XmlScanner &scan)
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
            return SheetStep::GiveUp; // rows out of order, or past the last row
        m_rowNumber = number;
        m_column = 0;
        return SheetStep::Read;
    }

    SheetStep startCell(const XmlScanner &scan)
    {
        int col = m_column + 1;
        for (const auto &[an, av] : scan.attributes()) {
            if (av.find('&') != std::string_view::npos)
                return SheetStep::GiveUp; // references in attributes: left to the full reader
            (void)an;
        }
        bool found = false;
        const std::string_view r = scan.attribute("r", &found);
        if (found) {
            int rr = m_rowNumber, cc = col;
            if (xml::parseCellRef(r, rr, cc))
                col = cc;
        }
        if (col < 1 || col > CellAddress::maxColumn)
            return SheetStep::Skip; // a cell past the last column is not stored
        if (col <= m_column)
            return SheetStep::GiveUp; // cells out of order
        m_cellStyle = decoding::intValue(scan.attribute("s"), 0);
        if (m_cellStyle < 0 || m_cellStyle >= m_styleCount)
            m_cellStyle = 0;
        m_cellType = scan.attribute("t");
        m_cellColumn = col;
        m_column = col;
        return SheetStep::Read;
    }

    bool startFormula(const XmlScanner &scan)
    {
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

    bool endCell(ScannedCell &cell)
    {
        if (!m_cellType.empty() && m_cellType[0] == 'd' && cell.value.present())
            return false; // ISO dates: left to the full reader
        const std::string_view text = cell.value.view();
        const CellValue inlineValue = cell.inlinePresent ? CellValue::text(cell.inlineText()) : CellValue();
        CellValue value = decoding::cellValue(m_cellType, cell.value.present() ? &text : nullptr, m_strings,
                                              cell.inlinePresent ? &inlineValue : nullptr, false);
        if (cell.formula) {
            // The model's reader keeps the first text node of a formula: a formula with CDATA
            // sections, which may give several, is left to it.
            if (cell.formulaText.hadCData())
                return false;
            const QString formula = decoding::decodeText(cell.formulaText.view());
            if (m_share == FormulaShare::Shared) {
                if (!formula.isEmpty())
                    m_listing.addSharedMaster(m_sharedIndex, formula, m_rowNumber, m_cellColumn);
                else if (!m_listing.knowsSharedMaster(m_sharedIndex))
                    return false; // a follower before its master: the full reader sees them all first
            }
            value = CellValue::sharedFormula(formula, m_share, m_formulaRef, m_sharedIndex, value);
        }
        m_listing.cell(m_rowNumber, m_cellColumn, m_cellStyle, value);
        return true;
    }

private:
    const std::vector<CellValue> &m_strings;
    const int m_styleCount;
    CellListing &m_listing;
    int m_rowNumber = 0, m_column = 0;
    // The cell being read.
    int m_cellColumn = 0, m_cellStyle = 0;
    std::string_view m_cellType;
    // The formula of the cell being read.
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
    CellListing listing(
        [&entries](const QString &entry) { entries.append(entry); },
        [&](const CellValue &v, int style) { return formatCellText(v, formats.code(style), date1904); });
    if (!CellScan(strings, styleCount, listing).run(pieces))
        return false;
    entries.replay(sink);
    return true;
}

} // namespace tolvane
