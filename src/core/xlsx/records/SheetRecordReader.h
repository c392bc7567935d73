#pragma once

#include "core/xlsx/records/TableRecord.h"

#include <optional>

namespace tolvane {

class JsonWriter;
class ZipArchive;

// Reads the records of a package's first sheet straight from its parts, without loading
// the workbook model: the sheet and the shared strings are scanned rather than parsed into
// trees, so a sheet of a hundred thousand rows is read in a fraction of a second. It gives
// the same records as readRecords over the loaded sheet.
class SheetRecordReader {
public:
    // The records, or none when the package has something this reader leaves to the full
    // reader (it then also gives the error of a package that cannot be read).
    static std::optional<QList<TableRecord>> read(ZipArchive &zip);
    // Writes the records as writeRecordsJson writes them, without making them; false, writing
    // nothing, when the package is left to the full reader.
    static bool writeJson(ZipArchive &zip, JsonWriter &out);
};

} // namespace tolvane
