#include "core/xlsx/records/SheetRecordReader.h"

#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/model/MergedRange.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xlsx/package/RowPieces.h"
#include "core/xlsx/package/SheetDataScanner.h"
#include "core/xlsx/package/StrictNamespaces.h"
#include "core/xlsx/records/FirstSheetParts.h"
#include "core/xlsx/records/RecordBuilder.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipArchive.h"

#include <QHash>
#include <QMap>
#include <QUrl>
#include <charconv>
#include <cstring>
#include <limits>

namespace tolvane {

namespace {

using xml::attr;
using xml::is;
using xml::localName;

// The texts of a shared strings part back to back in one buffer, for a scan that needs only
// their text: no string and no value per item.
class SharedTexts {
public:
    // Reads the part; false when it is not plain UTF-8 well-formed XML.
    bool read(const QByteArray &data)
    {
        // Never more UTF-16 units than the part has bytes; what is not used is given back
        // once the texts are read (the records kept next need the room).
        m_text.reserve(data.size());
        const bool read = decoding::scanSharedTexts(
            data, [this](qsizetype declared) { m_ends.reserve(size_t(declared)); },
            [this](QStringView text) {
                m_text.append(text);
                m_ends.push_back(quint32(m_text.size()));
            });
        if (m_text.size() > std::numeric_limits<quint32>::max())
            return false; // ends kept in 32 bits: left to the full reader
        m_text.squeeze();
        m_ends.shrink_to_fit();
        return read;
    }
    // Number of items.
    qsizetype size() const { return qsizetype(m_ends.size()); }
    // The text of item `index` (0 <= index < size()).
    QStringView at(qsizetype index) const
    {
        const qsizetype start = index == 0 ? 0 : qsizetype(m_ends[size_t(index - 1)]);
        return QStringView(m_text).mid(start, qsizetype(m_ends[size_t(index)]) - start);
    }

private:
    QString m_text;
    std::vector<quint32> m_ends; // where each text ends in m_text
};

// The consumer of a scan of the sheet part that feeds its dimension, rows and cells to a
// RecordBuilder. Each handler gives up when the sheet is left to the full reader.
class RecordScan : public SheetDataConsumer {
public:
    // The shared strings come as values, or for a builder that keeps JSON as their texts only.
    RecordScan(const std::vector<CellValue> &strings, const SharedTexts *texts, int styleCount,
               RecordBuilder::Keep keep)
        : m_strings(strings), m_texts(texts), m_styleCount(styleCount), m_keep(keep)
    {}

    // The builder fed with the sheet's cells, the part read piece by piece; none when the
    // sheet is left to the full reader or the part is damaged (which the archive remembers).
    std::optional<RecordBuilder> run(RowPieces &pieces)
    {
        SheetDataScanner<RecordScan> scanner(*this);
        if (scanner.scanPieces(pieces) != SheetDataScanner<RecordScan>::Outcome::End)
            return std::nullopt;
        // None for a sheet without sheetData: left to the full reader.
        return std::move(m_builder);
    }

    bool sheetChild(const XmlScanner &scan, std::string_view name)
    {
        if (name == "dimension") {
            if (m_builder)
                return false; // out of place: left to the full reader
            const std::string_view ref = scan.attribute("ref");
            m_dimension = QString::fromUtf8(ref.data(), qsizetype(ref.size()));
        }
        return true;
    }

    bool startData(const XmlScanner &)
    {
        m_declared = m_dimension.isEmpty() ? std::nullopt : MergedRange::parse(m_dimension);
        if (m_declared)
            m_builder.emplace(m_declared->first.row, m_declared->last.row, m_declared->first.column,
                              m_declared->last.column, m_keep);
        else
            m_builder.emplace(1, CellAddress::maxRow, 0, CellAddress::maxColumn, m_keep);
        return true;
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
            return SheetStep::GiveUp; // rows out of order
        m_rowNumber = number;
        m_column = 0;
        m_rowInRange = m_builder->beginRow(number);
        return SheetStep::Read;
    }

    SheetStep startCell(const XmlScanner &scan)
    {
        int col = m_column + 1;
        // One pass over the attributes (the first of each name counts, as with attribute()).
        const std::string_view *r = nullptr, *s = nullptr, *t = nullptr;
        for (const auto &[name, value] : scan.attributes()) {
            if (name.size() != 1)
                continue;
            const std::string_view **slot = name[0] == 'r' ? &r : name[0] == 's' ? &s : name[0] == 't' ? &t : nullptr;
            if (slot && !*slot)
                *slot = &value;
        }
        if (r) {
            int rr = m_rowNumber, cc = col;
            if (xml::parseCellRef(*r, rr, cc))
                col = cc;
        }
        if (col <= m_column)
            return SheetStep::GiveUp; // cells out of order
        if (col < 1 || col > CellAddress::maxColumn)
            return SheetStep::Skip; // a cell past the last column is not stored
        m_cellColumn = col;
        m_cellStyle = s ? decoding::intValue(*s, 0) : 0;
        if (m_cellStyle < 0 || m_cellStyle >= m_styleCount)
            m_cellStyle = 0;
        m_cellType = t ? *t : std::string_view();
        return SheetStep::Read;
    }

    void endRow()
    {
        if (m_rowInRange)
            m_builder->endRow();
        m_rowInRange = false;
    }

    bool endCell(ScannedCell &cell)
    {
        m_column = m_cellColumn;
        if (!m_cellType.empty() && m_cellType[0] == 'd' && cell.value.present())
            return false; // ISO dates: left to the full reader
        const std::string_view text = cell.value.view();
        if (m_texts && m_cellType == "s" && cell.value.present()) {
            // A shared string given by its text alone; an index out of range is read below as
            // the empty value, as the full reader reads it.
            const int index = decoding::intValue(text, -1);
            if (index >= 0 && index < m_texts->size()) {
                if (m_declared && !m_declared->contains(m_rowNumber, m_cellColumn))
                    return false; // a text (even empty) outside the dimension: see below
                if (m_rowInRange)
                    m_builder->cellText(m_cellColumn, m_cellStyle, m_texts->at(index), cell.formula);
                return true;
            }
        }
        const CellValue inlineValue = cell.inlinePresent ? CellValue::text(cell.inlineText()) : CellValue();
        CellValue v = decoding::cellValue(m_cellType, cell.value.present() ? &text : nullptr, m_strings,
                                          cell.inlinePresent ? &inlineValue : nullptr, false);
        // A value outside the recorded dimension means the dimension is wrong: the full
        // reader then takes the span of the cells.
        if (m_declared && (cell.formula || !v.isEmpty()) && !m_declared->contains(m_rowNumber, m_cellColumn))
            return false;
        if (m_rowInRange)
            m_builder->cell(m_cellColumn, m_cellStyle, std::move(v), cell.formula);
        return true;
    }

private:
    const std::vector<CellValue> &m_strings;
    const SharedTexts *m_texts;
    const int m_styleCount;
    const RecordBuilder::Keep m_keep;
    std::optional<RecordBuilder> m_builder;
    int m_rowNumber = 0, m_column = 0;
    bool m_rowInRange = false;
    // The cell being read.
    int m_cellColumn = 0, m_cellStyle = 0;
    std::string_view m_cellType;
    QString m_dimension;
    std::optional<MergedRange> m_declared;
};

// The first sheet's cells fed to a builder, with what its titles are displayed by; none when
// the package is left to the full reader.
std::optional<std::pair<RecordBuilder, RecordBuilder::Display>> scanFirstSheet(ZipArchive &zip,
                                                                               RecordBuilder::Keep keep)
{
    const auto located = FirstSheetParts::locate(zip);
    if (!located)
        return std::nullopt;
    SheetFormats formats;
    if (!formats.read(zip, located->stylesPart))
        return std::nullopt;
    // Records made of values need the strings as values; JSON needs only their texts.
    std::vector<CellValue> strings;
    std::optional<SharedTexts> texts;
    if (keep == RecordBuilder::Keep::Json)
        texts.emplace();
    // The parts are inflated for the scan and not kept: what is kept is what the scan makes.
    // Damage leaves the package to the full reader, which reports it at once (the archive
    // remembers it).
    if (!located->sharedStringsPart.isEmpty() && zip.find(located->sharedStringsPart)) {
        auto data = zip.dataOf(located->sharedStringsPart);
        if (!data)
            return std::nullopt;
        if (texts) {
            if (!texts->read(*data))
                return std::nullopt;
        } else {
            auto scanned = decoding::scanSharedStrings(*data, decoding::RunFormat::PlainText);
            if (!scanned)
                return std::nullopt;
            strings = std::move(*scanned);
        }
    }
    auto sheetStream = zip.stream(located->sheetPart);
    if (!sheetStream || !*sheetStream)
        return std::nullopt;
    const int styleCount = std::max(int(formats.numberFormatOf.size()), 1);
    RowPieces pieces(**sheetStream);
    auto builder = RecordScan(strings, texts ? &*texts : nullptr, styleCount, keep).run(pieces);
    if (!builder)
        return std::nullopt;
    const bool date1904 = located->date1904;
    RecordBuilder::Display display = [formats = std::move(formats), date1904](const CellValue &v, int style) {
        return formatCellText(v, formats.code(style), date1904);
    };
    return std::pair(std::move(*builder), std::move(display));
}

} // namespace

std::optional<QList<TableRecord>> SheetRecordReader::read(ZipArchive &archive)
{
    auto scanned = scanFirstSheet(archive, RecordBuilder::Keep::Values);
    if (!scanned)
        return std::nullopt;
    return scanned->first.finish(scanned->second);
}

bool SheetRecordReader::writeJson(ZipArchive &archive, JsonWriter &out)
{
    auto scanned = scanFirstSheet(archive, RecordBuilder::Keep::Json);
    if (!scanned)
        return false;
    scanned->first.finishJson(scanned->second, out);
    return true;
}

} // namespace tolvane
