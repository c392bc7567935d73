#pragma once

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

// Fills the template once per record (its "next" false) and packs the documents, stored, in
// a zip archive named by each record's value under `namingColumn` written as text, plus
// ".docx"; a later record with a name already used replaces that entry in its place. Fails
// with the message for the user when a record has no naming value (missing, empty, 0 or
// false): "第 i 条数据没有用于文件命名“<column>”的数据", or when the template cannot be filled.
Result<QByteArray> renderDocumentsPerRecord(const QByteArray &templateBytes, const QList<TemplateRecord> &records,
                                            const QString &namingColumn);

// The entry name a naming value gives inside the archive: "/" makes folders; empty, "." and
// ".." segments and a leading "/" are dropped so that no entry can leave the archive's folder
// when unpacked; a backslash counts as "/".
QString archiveEntryName(const QString &name);

} // namespace tolvane
