#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvane {

// config.json as read: the text elements of its `types` list, in order, and whether the list
// held other elements (numbers, objects...), which are left out.
struct RecordsConfigDocument {
    QStringList types;
    bool leftOut = false;
};

// Parses config.json: a JSON object whose member `types` is a list (possibly empty); its
// elements that are not texts are left out and counted in `leftOut`. Fails on a byte-order
// mark, text that is not JSON, a missing `types` or one that is not a list.
Result<RecordsConfigDocument> parseRecordsConfig(const QByteArray &json);

// The compact config.json document for `types`: {"types":[...]} in UTF-8 without a BOM.
QByteArray serializeRecordsConfig(const QStringList &types);

// Creates the library folder under `resourceDir` (with missing parents) when it is missing.
Result<void> makesureElectronicRecordsFolderExist(const QString &resourceDir);

// Reads and parses the library's config.json under `resourceDir`.
Result<RecordsConfigDocument> readRecordsConfig(const QString &resourceDir);

// Replaces the library's config.json under `resourceDir` with the document for `types`, through
// a temporary file and a rename. Writes the list as given, without checking the names.
Result<void> writeRecordsConfig(const QString &resourceDir, const QStringList &types);

// Saves the scan types edited on the settings screen: refuses the whole list, with the first
// problem's message, when a type is not a usable folder name (see validateRecordName); otherwise
// replaces config.json like writeRecordsConfig.
Result<void> saveScanImageTypes(const QString &resourceDir, const QStringList &types);

// The reload step of the scan types. Returns the list to put in force when config.json holds at
// least one type. Returns nothing when the list in force must stay: `types` is empty (the file is
// left alone), or the file cannot be read or parsed, in which case the default document is written
// over it (a failure of that write is ignored). A list with elements that are not texts keeps its
// texts: the file is written back with them alone. A file that needs no change is not written.
std::optional<QStringList> reloadRecordsConfig(const QString &resourceDir);

// The list the settings screen starts editing with: the file's text `types` (possibly empty,
// written back like reloadRecordsConfig when other elements were left out), or, when the file
// cannot be read or parsed, the default list after writing the default document.
QStringList readRecordsConfigForEditing(const QString &resourceDir);

} // namespace tolvane
