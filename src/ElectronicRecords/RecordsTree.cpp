#include "ElectronicRecords/RecordsTree.h"

#include "core/text/NaturalCompare.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

namespace tolvane {

namespace {

constexpr QDir::Filters everyEntry =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
constexpr QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

QStringList entryNames(const QString &folder, QDir::Filters filters)
{
    QStringList names;
    QDirIterator it(folder, filters);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

Result<void> checkListable(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return fail(QStringLiteral("无法读取文件夹 %1").arg(QDir::toNativeSeparators(folder)));
    return {};
}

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
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView suffix = QStringView(name).mid(dot);
    return suffix.compare(u".jpg", Qt::CaseInsensitive) == 0
        || suffix.compare(u".jpeg", Qt::CaseInsensitive) == 0
        || suffix.compare(u".png", Qt::CaseInsensitive) == 0;
}

QStringList filterScanImages(const QStringList &entryNames)
{
    QStringList kept;
    for (const QString &name : entryNames) {
        if (isScanImageName(name))
            kept.append(name);
    }
    naturalSort(kept);
    return kept;
}

Result<RecordsIndex> listRecordsTree(const QString &libraryFolder, const QStringList &types)
{
    if (auto ok = checkListable(libraryFolder); !ok)
        return std::unexpected(ok.error());
    QStringList owners = entryNames(libraryFolder, folders);
    naturalSort(owners);

    const QString root = QDir(libraryFolder).absolutePath() + u'/';
    const auto listOwner = [&root, &types](const QString &owner) {
        const QString ownerPath = root + owner;
        // Exact comparison with the listed names, so that letter case matters even where the
        // file system ignores it.
        const QStringList typeFolders = entryNames(ownerPath, folders);
        OwnerRecords record{owner, {}};
        record.children.reserve(types.size());
        for (const QString &type : types) {
            QStringList files;
            if (typeFolders.contains(type))
                files = filterScanImages(entryNames(ownerPath + u'/' + type, everyEntry));
            record.children.append(TypePages{type, std::move(files)});
        }
        return record;
    };
    // Owners are independent: list them on the worker threads, keeping their order.
    return QtConcurrent::blockingMapped<RecordsIndex>(owners, listOwner);
}

Result<QStringList> listOwnerNames(const QString &libraryFolder)
{
    if (auto ok = checkListable(libraryFolder); !ok)
        return std::unexpected(ok.error());
    QStringList owners = entryNames(libraryFolder, folders);
    naturalSort(owners);
    return owners;
}

} // namespace tolvane
