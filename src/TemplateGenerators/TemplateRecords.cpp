#include "TemplateGenerators/TemplateRecords.h"

#include "TemplateGenerators/DocumentTemplate.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/RecordBuilder.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipWriter.h"

#include <QHash>
#include <numeric>
#include <QtConcurrent/QtConcurrentMap>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

TemplateValue templateValueOf(const CellValue &cell)
{
    const CellValue value = cell.resolved();
    switch (value.kind()) {
    case CellValue::Kind::Empty:
        return std::monostate{};
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        return value.numberValue();
    case CellValue::Kind::Boolean:
        return value.booleanValue();
    default:
        return value.plainText();
    }
}

// The records of the workbook's first sheet as readRecords reads them, except that a number
// under a date format is the text the sheet shows for it.
QList<TableRecord> recordsShowingDates(const Workbook &workbook)
{
    const QList<Worksheet *> sheets = workbook.sheetsInOrder();
    if (sheets.isEmpty())
        return {};
    const Worksheet &sheet = *sheets.first();
    const std::optional<MergedRange> range = usedRange(sheet);
    if (sheet.otherSheetPart() || !range)
        return {};
    const StyleTable &styles = workbook.styles();
    const bool date1904 = workbook.date1904();
    RecordBuilder builder(range->first.row, range->last.row, range->first.column, range->last.column);
    const auto &rows = sheet.rows();
    for (auto it = rows.lower_bound(range->first.row); it != rows.end() && it->first <= range->last.row; ++it) {
        builder.beginRow(it->first);
        for (const Cell &cell : it->second.cells) {
            CellValue value = cell.value.resolved();
            if (value.kind() == CellValue::Kind::Date || value.kind() == CellValue::Kind::Number) {
                const QString code = styles.style(cell.style).numberFormat;
                if (NumberFormat::isDateCode(code))
                    value = CellValue::text(formatCellText(value, code, date1904));
            }
            builder.cell(cell.column, cell.style, std::move(value), cell.value.kind() == CellValue::Kind::Formula);
        }
        builder.endRow();
    }
    return builder.finish([&styles, date1904](const CellValue &value, int style) {
        return formatCellText(value, styles.style(style).numberFormat, date1904);
    });
}

} // namespace

void setNextFlags(QList<TemplateRecord> &records)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        records[i].insert(kNextFlagName.toString(), i + 1 < records.size());
}

Result<QList<TemplateRecord>> readTemplateRecords(const QByteArray &xlsxBytes, bool datesAsShown)
{
    Result<QList<TableRecord>> table = datesAsShown ? QList<TableRecord>() : readRecords(xlsxBytes);
    if (!table)
        return std::unexpected(table.error());
    LoadOptions options;
    options.firstSheetOnly = true;
    auto workbook = loadWorkbook(xlsxBytes, options);
    if (!workbook)
        return std::unexpected(workbook.error());
    if (datesAsShown)
        table = recordsShowingDates(*workbook);

    QList<TemplateRecord> records;
    records.reserve(table->size());
    for (const TableRecord &row : std::as_const(*table)) {
        QList<TemplateValue> values;
        values.reserve(row.size());
        for (const CellValue &v : row.values())
            values.append(templateValueOf(v));
        records.append(TemplateRecord(row.titles(), std::move(values)));
    }
    setNextFlags(records);

    // Only a text can be a DISPIMG formula's result; a name the workbook lacks stays text.
    for (TemplateRecord &record : records) {
        for (qsizetype i = 0; i < record.size(); ++i) {
            const auto *text = std::get_if<QString>(&record.valueAt(i));
            if (!text || !text->contains(u"DISPIMG"))
                continue;
            if (auto image = readCellImage(*workbook, *text)) {
                PictureValue picture;
                picture.bytes = image->bytes;
                record.insert(record.titles()[i], picture);
            }
        }
    }
    return records;
}

QString archiveEntryName(const QString &name)
{
    QStringList segments;
    for (const QString &s : QString(name).replace(u'\\', u'/').split(u'/')) {
        if (!s.isEmpty() && s != u"." && s != u"..")
            segments.append(s);
    }
    return segments.join(u'/');
}

Result<QByteArray> renderDocumentsPerRecord(const QByteArray &templateBytes, const QList<TemplateRecord> &records,
                                            const QString &namingColumn)
{
    // Names first: a record without one stops the export before any document is made.
    QStringList names;
    names.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TemplateValue *value = records[i].find(namingColumn);
        const QString base = value ? archiveEntryName(templateValueText(*value)) : QString();
        const bool named = value && !std::holds_alternative<PictureValue>(*value) && !base.isEmpty()
                           && !(std::holds_alternative<double>(*value) && std::get<double>(*value) == 0.0)
                           && !(std::holds_alternative<bool>(*value) && !std::get<bool>(*value));
        if (!named)
            return fail(u"第 %1 条数据没有用于文件命名“%2”的数据"_s.arg(i + 1).arg(namingColumn));
        names.append(base + u".docx"_s);
    }

    auto prepared = DocumentTemplate::prepare(templateBytes);
    if (!prepared)
        return std::unexpected(prepared.error());
    // Each record alone, its next flag false; the documents are made on the thread pool.
    QList<qsizetype> indexes(records.size());
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    const DocumentTemplate &tpl = *prepared;
    const QList<Result<QByteArray>> documents = QtConcurrent::blockingMapped(indexes, [&](qsizetype i) {
        TemplateRecord record = records[i];
        record.insert(kNextFlagName.toString(), false);
        return tpl.render({record});
    });

    // A name already used keeps its first place and takes the later document.
    QList<std::pair<QString, QByteArray>> entries;
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (!documents[i])
            return std::unexpected(documents[i].error());
        if (auto it = positions.constFind(names[i]); it != positions.constEnd()) {
            entries[*it].second = *documents[i];
        } else {
            positions.insert(names[i], entries.size());
            entries.append({names[i], *documents[i]});
        }
    }
    ZipWriter writer;
    for (auto &[name, bytes] : entries) {
        if (auto ok = writer.add(name, std::move(bytes), false); !ok)
            return std::unexpected(ok.error());
    }
    return writer.finish();
}

} // namespace tolvane
