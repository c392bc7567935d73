#pragma once

#include "ExcelFileTools/ExtractedRecord.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>

namespace tolvane {

// Text written in place of a picture that cannot be placed in a cell because its pixel size
// cannot be read (vector pictures such as EMF or WMF).
QString unplaceablePictureText();

// Builds the result workbook of the extraction tools from a fresh blank workbook: row 1 holds
// the titles of the first record, each record fills the next row under its titles. Pictures
// become in-cell pictures (stored as jpeg, bytes unchanged); dates get the short date format.
// Fails when there is no record.
Result<QByteArray> extractedRecordsToWorkbook(const QList<ExtractedRecord> &records);

} // namespace tolvane
