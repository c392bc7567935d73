#pragma once

#include "ExcelFileTools/ExtractedRecord.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace tolvane {

// Text written in place of a picture that cannot be placed in a cell because its pixel size
// cannot be read (vector pictures such as EMF or WMF).
QString unplaceablePictureText();

// True for the titles of the columns the extraction tools add beside the rules' columns:
// "序号", "表名", "文件名", "表格内第一张图片".
bool isFixedColumnTitle(const QString &title);

// The number of columns of a result with these rule titles and added columns: a title met
// twice is one column.
qsizetype extractionColumnCount(const QStringList &ruleTitles, const QStringList &fixedTitles);

// Builds the result workbook of the extraction tools from a fresh blank workbook: row 1 holds
// the titles of the first record, each record fills the next row under its titles. Pictures
// become in-cell pictures (stored as jpeg, bytes unchanged); dates get the short date format.
// Fails when there is no record, or when the titles are more than a sheet's columns
// (tooManyColumnsText).
Result<QByteArray> extractedRecordsToWorkbook(const QList<ExtractedRecord> &records);

} // namespace tolvane
