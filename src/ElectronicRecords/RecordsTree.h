#pragma once

#include "core/text/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// The page image names filed for one owner under one scan type.
struct TypePages {
    QString type;
    QStringList files;
    bool operator==(const TypePages &) const = default;
};

// One owner in the listing of the library: its folder name and, for every scan type in force
// (in that list's order), the page images in its folder of that type, in naturalCompare order.
struct OwnerRecords {
    QString name;
    QList<TypePages> children;
    // The files listed for `type`, or nullptr when this owner has no entry for it (an index built
    // before the type existed).
    const QStringList *filesOf(const QString &type) const;
    bool operator==(const OwnerRecords &) const = default;
};

// The listing of the whole library, owners in naturalCompare order; stored in resource.map.json.
using RecordsIndex = QList<OwnerRecords>;

// Whether `name` ends, after its last ".", in .jpg, .jpeg or .png, in any letter case.
bool isScanImageName(const QString &name);

// Keeps the names that are page images (isScanImageName) and sorts them by naturalCompare,
// keeping the listing order of names that compare equal. The kind of entry is not looked at.
QStringList filterScanImages(const QStringList &entryNames);

// Lists the library at `libraryFolder` (an absolute path) for the scan types `types`: every
// folder directly in it is an owner; for each type, the owner's sub-folder of exactly that name
// gives its page images (an empty list when there is no such folder). Files in the library root,
// files in owner folders, folders of other types and anything deeper are left out.
// Fails when the library folder cannot be listed.
Result<RecordsIndex> listRecordsTree(const QString &libraryFolder, const QStringList &types);

// The owner folder names directly in `libraryFolder`, sorted by naturalCompare (files such as
// config.json are not owners). Fails when the folder cannot be listed.
Result<QStringList> listOwnerNames(const QString &libraryFolder);

} // namespace tolvane
