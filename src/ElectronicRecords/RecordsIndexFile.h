#pragma once

#include "ElectronicRecords/RecordsTree.h"
#include "core/text/Error.h"
#include "core/text/JsonWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolvane {

// The compact JSON of resource.map.json: a list of {"name":…,"children":{type:[files…],…}}, in
// UTF-8 without a BOM. Two scan types of the same name share one member.
QByteArray serializeRecordsIndex(const RecordsIndex &index);
// The same text written through `out`.
void writeRecordsIndex(JsonWriter &out, const RecordsIndex &index);

// Reads the JSON of resource.map.json back. Fails when the text is not JSON or is not a list of
// owners each with a text `name` and an object `children` of lists of texts.
Result<RecordsIndex> parseRecordsIndex(const QByteArray &json);

// What loading resource.map.json found.
struct RecordsIndexLoad {
    enum class Status {
        Loaded,     // `index` holds the stored index
        Unreadable, // the file is missing or cannot be read: rebuild the index
        Invalid,    // the file was read but is not an index: show nothing until a rebuild
    };
    Status status = Status::Unreadable;
    RecordsIndex index;
    QString message; // why it was not loaded
};

// Reads and parses resource.map.json under `resourceDir`.
RecordsIndexLoad loadRecordsIndex(const QString &resourceDir);

// Replaces resource.map.json under `resourceDir` with `index`, through a temporary file and a
// rename.
Result<void> saveRecordsIndex(const QString &resourceDir, const RecordsIndex &index);

// Lists the library under `resourceDir` for the scan types `types` and saves the result as
// resource.map.json; returns the new index. Entries whose names could not be read are counted
// in `skipped` when given (see listRecordsTree).
Result<RecordsIndex> rebuildRecordsIndex(const QString &resourceDir, const QStringList &types,
                                         SkippedNames *skipped = nullptr);

} // namespace tolvane
