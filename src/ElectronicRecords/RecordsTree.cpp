/*
 * Lists the records library as owners, then scan-type folders, then image files, without following
 * symbolic links. listFolder reads one folder through std::filesystem, decoding each name and
 * counting the names that are not valid text. listRecordsTree lists the owner folders and lists
 * each owner on worker threads for the given types. It then gathers the per-owner skipped-name
 * counts into one SkippedNames, in owner order. listOwnerNames does only the first level.
 */
#include "ElectronicRecords/RecordsTree.h"

#include "core/text/NaturalCompare.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <filesystem>
#include <optional>

namespace tolvane {

namespace {

namespace fs = std::filesystem;

// What an entry of a folder is, seen without following a symbolic link.
enum class EntryKind { Folder, File, Other };

struct FolderEntry {
    QString name;
    EntryKind kind;
};

// A folder's direct entries, and how many of them had names that are not valid UTF-8.
struct FolderListing {
    QList<FolderEntry> entries;
    qsizetype undecodable = 0;
};

// On Windows the wide string is passed as it is; elsewhere QFile::encodeName gives the bytes the
// file system expects.
fs::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// A name that fails to decode yields nothing, so the caller counts it instead of showing a garbled
// name.
std::optional<QString> decodedName(const fs::path &name)
{
#ifdef Q_OS_WIN
    QString text = QString::fromStdWString(name.native());
    if (!text.isValidUtf16())
        return std::nullopt;
    return text;
#else
    const std::string &bytes = name.native();
    // A stateless decoder handles each name on its own, and hasError reports any invalid byte
    // sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
#endif
}

Result<void> checkListable(const QString &folder)
{
    const QFileInfo info(folder);
    // Checked up front because listFolder turns an unreadable folder into an empty listing, which
    // would otherwise look like an empty library.
    if (!info.isDir() || !info.isReadable())
        return fail(QStringLiteral("无法读取文件夹 %1").arg(QDir::toNativeSeparators(folder)), ErrorKind::Io);
    return {};
}

// The direct entries of `folder`; a folder that cannot be read has none.
FolderListing listFolder(const QString &folder)
{
    FolderListing listing;
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop never runs. An error while advancing
    // ends the loop early, and the entries read so far are kept.
    fs::directory_iterator it(nativePath(folder), fs::directory_options::none, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        // symlink_status does not follow links, so a link to a folder counts as Other and is never
        // descended into.
        const fs::file_type type = it->symlink_status(statusError).type();
        const std::optional<QString> name = decodedName(it->path().filename());
        if (!name) {
            ++listing.undecodable;
            continue;
        }
        EntryKind kind = EntryKind::Other;
        // An entry whose type could not be read stays Other, so it is used neither as an owner, a
        // type nor a page.
        if (!statusError && type == fs::file_type::directory)
            kind = EntryKind::Folder;
        else if (!statusError && type == fs::file_type::regular)
            kind = EntryKind::File;
        listing.entries.append({*name, kind});
    }
    return listing;
}

QStringList namesOf(const FolderListing &listing, EntryKind kind)
{
    QStringList names;
    for (const FolderEntry &entry : listing.entries) {
        if (entry.kind == kind)
            names.append(entry.name);
    }
    return names;
}

// One owner as listed, with what could not be named under it.
struct ListedOwner {
    OwnerRecords record;
    SkippedNames skipped;
};

} // namespace

const QStringList *OwnerRecords::filesOf(const QString &type) const
{
    for (const TypePages &pages : children) {
        if (pages.type == type)
            return &pages.files;
    }
    return nullptr;
}

bool isScanImageName(const QString &name)
{
    // The suffix starts at the last dot, so "scan.png.txt" is refused and "a.b.JPG" is kept; the
    // comparison ignores case.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView suffix = QStringView(name).mid(dot);
    return suffix.compare(u".jpg", Qt::CaseInsensitive) == 0 || suffix.compare(u".jpeg", Qt::CaseInsensitive) == 0
        || suffix.compare(u".png", Qt::CaseInsensitive) == 0;
}

QStringList filterScanImages(const QStringList &entryNames)
{
    QStringList kept;
    for (const QString &name : entryNames) {
        if (isScanImageName(name))
            kept.append(name);
    }
    // Sorting happens after filtering, so only image names are ordered.
    naturalSort(kept);
    return kept;
}

void SkippedNames::add(const QString &folder, qsizetype skippedCount)
{
    // Zero counts are ignored, so `folders` lists only the places where something was skipped.
    if (skippedCount <= 0)
        return;
    count += skippedCount;
    folders.append(folder);
}

QString SkippedNames::warning() const
{
    if (count == 0)
        return {};
    QStringList shown;
    for (const QString &folder : folders)
        shown.append(QDir::toNativeSeparators(folder));
    // The folders are shown with native separators and joined with the Chinese enumeration comma.
    return QStringLiteral("有 %1 个名称不是有效 UTF-8 的文件或文件夹未列出，位于：%2")
        .arg(count)
        .arg(shown.join(QStringLiteral("、")));
}

Result<RecordsIndex> listRecordsTree(const QString &libraryFolder, const QStringList &types, SkippedNames *skipped)
{
    if (auto ok = checkListable(libraryFolder); !ok)
        return std::unexpected(ok.error());
    const QString root = QDir(libraryFolder).absolutePath();
    const FolderListing rootListing = listFolder(root);
    // Only real folders at the root are owners; files at the root are ignored.
    QStringList owners = namesOf(rootListing, EntryKind::Folder);
    naturalSort(owners);

    // Capturing by reference is sound because blockingMapped returns only after every owner has
    // been listed.
    const auto listOwner = [&root, &types](const QString &owner) {
        const QString ownerPath = root + u'/' + owner;
        const FolderListing ownerListing = listFolder(ownerPath);
        // Exact comparison with the listed names, so that letter case matters even where the
        // file system ignores it.
        const QStringList typeFolders = namesOf(ownerListing, EntryKind::Folder);
        ListedOwner listed{{owner, {}}, {}};
        listed.skipped.add(ownerPath, ownerListing.undecodable);
        listed.record.children.reserve(types.size());
        // Each owner gets one TypePages per requested type, in the order of `types`, with an empty
        // list when the folder is absent. A type repeated in `types` appears twice, and
        // writeRecordsIndex merges such repeats.
        for (const QString &type : types) {
            QStringList files;
            if (typeFolders.contains(type)) {
                const QString typePath = ownerPath + u'/' + type;
                const FolderListing pages = listFolder(typePath);
                listed.skipped.add(typePath, pages.undecodable);
                // Only regular files with an image suffix become pages.
                files = filterScanImages(namesOf(pages, EntryKind::File));
            }
            listed.record.children.append(TypePages{type, std::move(files)});
        }
        return listed;
    };
    // Owners are independent: list them on the worker threads, keeping their order.
    const QList<ListedOwner> listed = QtConcurrent::blockingMapped<QList<ListedOwner>>(owners, listOwner);
    RecordsIndex index;
    index.reserve(listed.size());
    SkippedNames found;
    // The root's count comes first, then each owner's in owner order, so the warning lists folders
    // in that order.
    found.add(root, rootListing.undecodable);
    for (const ListedOwner &owner : listed) {
        index.append(owner.record);
        for (const QString &folder : owner.skipped.folders)
            found.folders.append(folder);
        found.count += owner.skipped.count;
    }
    // `skipped` is replaced as a whole, not added to.
    if (skipped)
        *skipped = std::move(found);
    return index;
}

Result<QStringList> listOwnerNames(const QString &libraryFolder, SkippedNames *skipped)
{
    if (auto ok = checkListable(libraryFolder); !ok)
        return std::unexpected(ok.error());
    const QString root = QDir(libraryFolder).absolutePath();
    const FolderListing listing = listFolder(root);
    QStringList owners = namesOf(listing, EntryKind::Folder);
    naturalSort(owners);
    // `skipped` is reset, then only the root's undecodable names are counted, since no type
    // folders are visited.
    if (skipped) {
        *skipped = {};
        skipped->add(root, listing.undecodable);
    }
    return owners;
}

} // namespace tolvane
