#include "TemplateGenerators/TemplateRecords.h"

#include "TemplateGenerators/DocumentTemplate.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/RecordBuilder.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipWriter.h"

#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <QtConcurrent/QtConcurrentMap>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

TemplateValue templateValueOf(const CellValue &cell)
{
    const CellValue value = cell.resolved();
    switch (value.kind()) {
    case CellValue::Kind::Empty: return std::monostate{};
    case CellValue::Kind::Number:
    case CellValue::Kind::Date: return value.numberValue();
    case CellValue::Kind::Boolean: return value.booleanValue();
    default: return value.plainText();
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

namespace {

// Bidirectional formatting marks: they make a name read otherwise than it is stored.
bool isFormatMark(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A date written with slashes, perhaps with a time, as a date cell shows: 2024/1/1, 1/15/2024 8:30.
bool isSlashedDate(const QString &text)
{
    static const QRegularExpression date(u"^\\s*\\d{1,4}/\\d{1,2}/\\d{1,4}(\\s+\\d{1,2}:\\d{2}(:\\d{2})?)?\\s*$"_s);
    return date.match(text).hasMatch();
}

// Windows opens a device for these names, whatever the extension after them.
bool isDeviceName(const QString &segment)
{
    QString stem = segment.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toLower();
    if (stem == u"con" || stem == u"prn" || stem == u"aux" || stem == u"nul")
        return true;
    return stem.size() == 4 && (stem.startsWith(u"com") || stem.startsWith(u"lpt")) && stem[3] >= u'1'
        && stem[3] <= u'9';
}

// The text cut to at most `bytes` bytes of UTF-8, never inside a character.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char16_t c = text[i].unicode();
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (used + size > bytes)
            break;
        used += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

// A folder name that Windows, which drops trailing dots and spaces, reads as nothing, "." or "..".
bool isEmptyFolderName(const QString &segment)
{
    return std::all_of(segment.begin(), segment.end(), [](QChar c) { return c == u'.' || c == u' '; });
}

// What two entry names are compared by: letter case ignored, and folder names as Windows
// reads them (without trailing dots and spaces).
QString entryKey(const QString &entryName)
{
    QStringList segments = entryName.toLower().split(u'/');
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        while (segments[i].endsWith(u'.') || segments[i].endsWith(u' '))
            segments[i].chop(1);
    }
    return segments.join(u'/');
}

// "folder/name (n).docx" for the cleaned name "folder/name", the name cut to leave room.
QString numberedEntryName(const QString &base, int n)
{
    const qsizetype slash = base.lastIndexOf(u'/');
    const QString suffix = u" (%1).docx"_s.arg(n);
    return base.left(slash + 1) + cutToBytes(base.mid(slash + 1), kEntryNameBytes - suffix.toUtf8().size()) + suffix;
}

} // namespace

QString archiveEntryName(const QString &name)
{
    QString text = name;
    text.replace(u'\\', u'/');
    if (isSlashedDate(text))
        text.replace(u'/', u'-');
    QStringList raw = text.split(u'/');
    QStringList segments;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString segment;
        segment.reserve(raw[i].size());
        for (QChar c : std::as_const(raw[i])) {
            if (c.category() != QChar::Other_Control && !isFormatMark(c.unicode()))
                segment.append(c);
        }
        const bool last = i + 1 == raw.size();
        if (segment.isEmpty() || segment == u"." || segment == u".." || (!last && isEmptyFolderName(segment)))
            continue;
        if (isDeviceName(segment)) {
            const qsizetype dot = segment.indexOf(u'.');
            segment.insert(dot < 0 ? segment.size() : dot, u'_');
        }
        segments.append(cutToBytes(segment, kEntryNameBytes - 5)); // room for ".docx"
    }
    return segments.join(u'/');
}

Result<RecordDocuments> renderRecordDocuments(const DocumentTemplate &prepared, const QList<TemplateRecord> &records,
                                              const QString &namingColumn)
{
    // Names first: a record without one stops the export before any document is made.
    RecordDocuments result;
    QStringList entryNames;                 // in archive order
    QList<qsizetype> lastRecordOf;          // per entry, the record whose document it holds
    QHash<QString, qsizetype> entryOfValue; // naming text → entry
    QHash<QString, qsizetype> entryOfKey;   // entryKey → entry
    QHash<QString, int> nextNumber;         // entryKey of a taken name → the number to try next
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TemplateValue *value = records[i].find(namingColumn);
        const bool named = value && !std::holds_alternative<PictureValue>(*value)
            && !templateValueText(*value).isEmpty()
            && !(std::holds_alternative<double>(*value) && std::get<double>(*value) == 0.0)
            && !(std::holds_alternative<bool>(*value) && !std::get<bool>(*value));
        if (!named)
            return fail(u"第 %1 条数据没有用于文件命名“%2”的数据"_s.arg(i + 1).arg(namingColumn), ErrorKind::Record);
        const QString text = templateValueText(*value);
        const QString base = archiveEntryName(text);
        if (base.isEmpty()) {
            QString shown = text;
            shown.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
            return fail(
                u"第 %1 条数据用于文件命名“%2”的值“%3”不能用作文件名"_s.arg(i + 1).arg(namingColumn, shown.left(40)),
                ErrorKind::Record);
        }
        if (auto same = entryOfValue.constFind(text); same != entryOfValue.constEnd()) {
            result.notices << u"第 %1 条数据与第 %2 条数据的文件名同为“%3”，文件中是第 %1 条数据的文档"_s.arg(i + 1)
                                  .arg(lastRecordOf[*same] + 1)
                                  .arg(entryNames[*same]);
            lastRecordOf[*same] = i;
            continue;
        }
        QString name = base + u".docx"_s;
        QString key = entryKey(name);
        if (entryOfKey.contains(key)) {
            const QString taken = name;
            int &n = nextNumber[key];
            n = std::max(n, 2);
            do {
                name = numberedEntryName(base, n++);
            } while (entryOfKey.contains(entryKey(name)));
            key = entryKey(name);
            result.notices << u"第 %1 条数据的文件名“%2”已被占用，改为“%3”"_s.arg(i + 1).arg(taken, name);
        }
        entryOfValue.insert(text, entryNames.size());
        entryOfKey.insert(key, entryNames.size());
        entryNames.append(name);
        lastRecordOf.append(i);
    }

    // Each entry holds the document of its last record, alone, its next flag false. The
    // documents are made on the thread pool a batch at a time and written in order, so that
    // memory holds one batch of documents, not all of them.
    const qsizetype batch = std::max(16, QThread::idealThreadCount() * 8);
    ZipWriter writer;
    for (qsizetype from = 0; from < entryNames.size(); from += batch) {
        const QList<qsizetype> part = lastRecordOf.mid(from, batch);
        QList<Result<QByteArray>> documents = QtConcurrent::blockingMapped(part, [&](qsizetype i) {
            TemplateRecord record = records[i];
            record.insert(kNextFlagName.toString(), false);
            return prepared.render({record});
        });
        for (qsizetype k = 0; k < documents.size(); ++k) {
            if (!documents[k])
                return std::unexpected(documents[k].error());
            if (auto ok = writer.add(entryNames[from + k], std::move(*documents[k]), false); !ok)
                return std::unexpected(ok.error());
        }
    }
    auto archive = writer.finish();
    if (!archive)
        return std::unexpected(archive.error());
    result.archive = std::move(*archive);
    result.count = entryNames.size();
    return result;
}

Result<QByteArray> renderDocumentsPerRecord(const QByteArray &templateBytes, const QList<TemplateRecord> &records,
                                            const QString &namingColumn)
{
    auto prepared = DocumentTemplate::prepare(templateBytes);
    if (!prepared)
        return std::unexpected(prepared.error());
    auto documents = renderRecordDocuments(*prepared, records, namingColumn);
    if (!documents)
        return std::unexpected(documents.error());
    return std::move(documents->archive);
}

} // namespace tolvane
