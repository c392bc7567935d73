#pragma once

#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecord.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// The column whose values name the documents made one per record, unless the user names another.
inline constexpr QStringView kDefaultNamingColumn = u"序号";

// Reads the first sheet of an .xlsx spreadsheet as the records of a document template: the
// values of readRecords (numbers, dates as serial day numbers, texts, logical values, the
// empty text and the empty value), the flag "next" set on each (true but on the last), and
// every text that shows an in-cell picture of the workbook replaced by that picture. With
// `datesAsShown`, a number under a date format is the text the sheet shows for it instead
// (its number format applied, as the workbook preview shows it). Fails when the bytes are no
// readable workbook.
Result<QList<TemplateRecord>> readTemplateRecords(const QByteArray &xlsxBytes, bool datesAsShown = false);

// Sets "next" on every record: true, except false on the last.
void setNextFlags(QList<TemplateRecord> &records);

// Documents made one per record, packed in a zip archive.
struct RecordDocuments {
    // The archive, its entries stored.
    QByteArray archive;
    // The number of documents in the archive.
    qsizetype count = 0;
    // One line for each record whose document was renamed because its name was taken, or
    // whose document replaced an earlier record's of the very same name.
    QStringList notices;
};

// Fills the template once per record (its "next" false) and packs the documents, stored, in
// a zip archive named by each record's value under `namingColumn` written as text, cleaned by
// archiveEntryName, plus ".docx". A record whose value equals an earlier record's replaces
// that entry in its place; one whose different value gives a name already taken (after
// cleaning, or ignoring letter case as Windows folders do) gets the first free name
// "name (2).docx", "name (3).docx", …; both are told in `notices`. Fails with the message for
// the user when a record has no naming value (missing, empty, 0 or false):
// "第 i 条数据没有用于文件命名“<column>”的数据", when its value gives no usable name (only
// "." or "/", say), or when the template cannot be filled.
Result<RecordDocuments> renderRecordDocuments(const DocumentTemplate &prepared, const QList<TemplateRecord> &records,
                                              const QString &namingColumn);
// The same from the template's bytes; only the archive.
Result<QByteArray> renderDocumentsPerRecord(const QByteArray &templateBytes, const QList<TemplateRecord> &records,
                                            const QString &namingColumn);

// Names of archive entries longer than this many bytes (UTF-8) are cut, ".docx" included.
inline constexpr qsizetype kEntryNameBytes = 200;

// The entry name (without ".docx") a naming value gives inside the archive: "/" makes
// folders, a backslash counts as "/", except in a date written with slashes ("2024/1/1"
// names a file "2024-1-1"); empty, "." and ".." segments (also with trailing dots or spaces)
// and a leading "/" are dropped so that no entry can leave the archive's folder when
// unpacked; control characters and bidirectional formatting marks are dropped; a segment
// named as a Windows device (con, nul, prn, aux, com1-9, lpt1-9, with any extension) gets
// "_" after that name; each segment is cut to kEntryNameBytes. Empty when nothing is left.
QString archiveEntryName(const QString &name);

} // namespace tolvane
