#pragma once

#include "core/text/Error.h"

#include <QString>

namespace tolvane {

// The names a clerk types when filing a scan; each becomes a folder or file name in the library.
enum class RecordNameField {
    FileName, // the page's new name, without extension
    Owner,    // the owner folder
    Type,     // the scan type folder (also checked when the scan types are saved)
};

// Checks a typed name before it is used as a folder or file name in the library. Fails with the
// message to show under the field: the required-field message when the name is empty; a clear
// refusal when it contains "/" or "\", is "." or "..", holds a character that Windows refuses in
// file names (< > : " | ? * and control characters), is a reserved device name (CON, NUL, COM1…),
// or, for a folder name, ends with "." or a space. Anything else is used exactly as typed.
Result<void> validateRecordName(RecordNameField field, const QString &name);

} // namespace tolvane
