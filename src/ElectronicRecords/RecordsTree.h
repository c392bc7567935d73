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

// Entries of the library that a listing could not name: their names on disk are not valid
// UTF-8 (written by an older tool in another encoding), so they are left out and reported.
struct SkippedNames {
    // How many entries were left out.
    qsizetype count = 0;
    // The folders that hold them (absolute paths, in the order met).
    QStringList folders;
    // Adds `count` entries left out in `folder`.
    void add(const QString &folder, qsizetype count);
    // The warning for the user: how many entries were left out and where; empty when none.
    QString warning() const;
};

// Lists the library at `libraryFolder` (an absolute path) for the scan types `types`: every
// real folder directly in it is an owner; for each type, the owner's real sub-folder of exactly
// that name gives its page images, the regular files among its entries that pass
// isScanImageName (an empty list when there is no such folder). Symbolic links are never
// followed nor listed, whatever they point to; FIFOs, sockets and devices are left out too, as
// are files in the library root, files in owner folders, folders of other types and anything
// deeper. Entries whose names are not valid UTF-8 are counted in `skipped` when given.
// Fails when the library folder cannot be listed.
Result<RecordsIndex> listRecordsTree(const QString &libraryFolder, const QStringList &types,
                                     SkippedNames *skipped = nullptr);

// The owner folder names directly in `libraryFolder` (real folders only, as listRecordsTree
// finds them), sorted by naturalCompare. Names that are not valid UTF-8 are counted in
// `skipped` when given. Fails when the folder cannot be listed.
Result<QStringList> listOwnerNames(const QString &libraryFolder, SkippedNames *skipped = nullptr);

} // namespace tolvane
