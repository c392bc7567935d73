#pragma once

#include "core/text/Error.h"

#include <QString>
#include <QStringList>

namespace tolvane {

// Lists the waiting scans: the page images directly in the inbox under `resourceDir`, in
// naturalCompare order (files in sub-folders of the inbox are not waiting). Fails when the inbox
// cannot be listed (for example when it is missing).
Result<QStringList> listWaitingScans(const QString &resourceDir);

// The absolute path of the waiting scan `scanName` in the inbox. Fails when `scanName` is not a
// plain entry name (empty, ".", "..", or holding "/" or "\").
Result<QString> waitingScanPath(const QString &resourceDir, const QString &scanName);

// The part of `scanName` after its last ".", letter case kept (empty without a ".").
QString scanExtension(const QString &scanName);

// The absolute path of a filed page: library/owner/type/fileName. Fails when a part could lead
// elsewhere (see validateRecordName; `fileName` here includes its extension).
Result<QString> libraryPagePath(const QString &resourceDir, const QString &owner, const QString &type,
                                const QString &fileName);

// One scan to file: the inbox entry and the three names the clerk typed.
struct FilingRequest {
    QString scanName; // the waiting scan's name in the inbox
    QString fileName; // the new name, without extension (the scan's extension is kept)
    QString owner;
    QString type;
};

// The absolute path the scan of `request` would be filed to:
// library/owner/type/fileName.extension. Fails with the field's message when a name is refused.
Result<QString> filingTargetPath(const QString &resourceDir, const FilingRequest &request);

// How fileScan ended.
enum class FilingOutcome {
    Filed,        // the scan was moved into the library
    TargetExists, // a page of that name is already there; nothing was changed
};

// Moves the waiting scan into library/owner/type/ under its new name, creating the owner and type
// folders when needed. When a page of that name exists and `replaceExisting` is false, nothing
// changes and the result is TargetExists (ask the user, then call again with true). A failure
// leaves the scan in the inbox untouched, and a replaced page stays in place unless the new one
// took its place.
Result<FilingOutcome> fileScan(const QString &resourceDir, const FilingRequest &request, bool replaceExisting);

// How deleteScan ended.
enum class DeleteOutcome {
    Deleted,     // the scan was removed
    AlreadyGone, // there was no such scan in the inbox any more
};

// Removes the waiting scan `scanName` from the inbox. Fails when the removal is refused.
Result<DeleteOutcome> deleteScan(const QString &resourceDir, const QString &scanName);

} // namespace tolvane
