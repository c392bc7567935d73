/*
 * Moves waiting page scans from the inbox into the library, and deletes them from the inbox,
 * working by file rename. Every path is built from names that are checked first: inbox names must
 * be plain entry names, and library names pass validateRecordName plus a textual containment test.
 * fileScan resolves the source with waitingScanPath and the target with filingTargetPath, creates
 * the type folder, then either renames the scan into place or, when a page of that name exists and
 * replacing is allowed, swaps it in through replaceByMove. Outcomes that are not errors come back
 * as enum values.
 */
#include "ElectronicRecords/ScanFiling.h"

#include "ElectronicRecords/RecordNames.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tolvane {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Refuses the names that would step out of the inbox: ".", "..", and names holding either
// platform's separator.
bool isPlainEntryName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

// Whether `path` lies strictly inside `folder`, after resolving "." and ".." textually.
bool isInside(const QString &path, const QString &folder)
{
    // The appended "/" rejects "/library2/x" for folder "/lib" and also rejects the folder itself.
    // "/lib/a/../../etc" cleans to "/etc" and fails the test.
    const QString base = QDir::cleanPath(folder) + u'/';
    return QDir::cleanPath(path).startsWith(base);
}

Result<void> checkFilingNames(const FilingRequest &request)
{
    // The fields are checked in this order, and only the first refused field's error is returned.
    if (auto ok = validateRecordName(RecordNameField::FileName, request.fileName); !ok)
        return ok;
    if (auto ok = validateRecordName(RecordNameField::Owner, request.owner); !ok)
        return ok;
    return validateRecordName(RecordNameField::Type, request.type);
}

// Moves `source` onto the existing file `target` so that, whatever fails, neither file is lost:
// the old page is first set aside under a temporary name and put back if the move fails.
Result<void> replaceByMove(const QString &source, const QString &target)
{
    // Id128 gives 32 hex digits without braces or dashes, so the aside name is a plain file name
    // unlikely to clash with an existing page.
    const QString aside = target + QStringLiteral(".replacing-") + QUuid::createUuid().toString(QUuid::Id128);
    QFile old(target);
    // Nothing has moved yet at this point, so failing here leaves both files as they were.
    if (!old.rename(aside))
        return fail(QStringLiteral("无法替换 %1：%2").arg(native(target), old.errorString()), ErrorKind::Io);
    QFile scan(source);
    if (!scan.rename(target)) {
        // The reason is read before the restoring rename.
        const QString reason = scan.errorString();
        QFile::rename(aside, target);
        return fail(QStringLiteral("无法移动 %1 到 %2：%3").arg(native(source), native(target), reason), ErrorKind::Io);
    }
    // The old page is removed only once the new one is in place.
    QFile::remove(aside);
    return {};
}

} // namespace

Result<QStringList> listWaitingScans(const QString &resourceDir)
{
    const QString inbox = scanInboxPath(resourceDir);
    const QFileInfo info(inbox);
    // A missing or unreadable inbox is an error rather than an empty list.
    if (!info.isDir() || !info.isReadable())
        return fail(QStringLiteral("无法读取文件夹 %1").arg(native(inbox)), ErrorKind::Io);
    QStringList names;
    // The iterator is not recursive, so only direct entries are named; filterScanImages then keeps
    // names by extension alone.
    QDirIterator it(inbox, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return filterScanImages(names);
}

Result<QString> waitingScanPath(const QString &resourceDir, const QString &scanName)
{
    if (!isPlainEntryName(scanName))
        return fail(QStringLiteral("无效的文件名：%1").arg(scanName));
    return QDir(scanInboxPath(resourceDir)).filePath(scanName);
}

QString scanExtension(const QString &scanName)
{
    // "a.b.JPG" gives "JPG", ".png" gives "png", and "x." gives an empty string, so that scan is
    // filed without an extension.
    const qsizetype dot = scanName.lastIndexOf(u'.');
    return dot < 0 ? QString() : scanName.mid(dot + 1);
}

Result<QString> libraryPagePath(const QString &resourceDir, const QString &owner, const QString &type,
                                const QString &fileName)
{
    if (auto ok = validateRecordName(RecordNameField::Owner, owner); !ok)
        return std::unexpected(ok.error());
    if (auto ok = validateRecordName(RecordNameField::Type, type); !ok)
        return std::unexpected(ok.error());
    if (auto ok = validateRecordName(RecordNameField::FileName, fileName); !ok)
        return std::unexpected(ok.error());
    const QString library = recordsLibraryPath(resourceDir);
    // The parts are joined as text and then checked again with isInside, on top of
    // validateRecordName.
    const QString path = library + u'/' + owner + u'/' + type + u'/' + fileName;
    if (!isInside(path, library))
        return fail(QStringLiteral("路径不在档案库内：%1").arg(native(path)));
    return path;
}

Result<QString> filingTargetPath(const QString &resourceDir, const FilingRequest &request)
{
    if (auto ok = checkFilingNames(request); !ok)
        return std::unexpected(ok.error());
    const QString extension = scanExtension(request.scanName);
    // With fileName "contract" and scan "IMG_3.JPG" the page is named "contract.JPG".
    const QString name = extension.isEmpty() ? request.fileName : request.fileName + u'.' + extension;
    return libraryPagePath(resourceDir, request.owner, request.type, name);
}

Result<FilingOutcome> fileScan(const QString &resourceDir, const FilingRequest &request, bool replaceExisting)
{
    // The scan name is checked before the filing names, so its error is reported first.
    Result<QString> source = waitingScanPath(resourceDir, request.scanName);
    if (!source)
        return std::unexpected(source.error());
    Result<QString> target = filingTargetPath(resourceDir, request);
    if (!target)
        return std::unexpected(target.error());

    const QFileInfo sourceInfo(*source);
    // The scan may have been removed or replaced since it was listed; a folder of that name fails
    // here too.
    if (!sourceInfo.isFile())
        return fail(QStringLiteral("待归类的文件已不存在：%1").arg(native(*source)), ErrorKind::Io);

    const QString typeFolder = QFileInfo(*target).path();
    // mkpath creates the owner and type folders together when needed.
    if (!QFileInfo(typeFolder).isDir() && !QDir().mkpath(typeFolder))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(native(typeFolder)), ErrorKind::Io);

    const QFileInfo targetInfo(*target);
    // exists() follows links and reports false for a link whose target is gone; isSymLink catches
    // that case, so rename never runs over such an entry unasked.
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (!targetInfo.isFile())
            return fail(QStringLiteral("已存在同名的文件夹：%1").arg(native(*target)));
        // Returned before anything is touched, so the caller can ask the user and call again.
        if (!replaceExisting)
            return FilingOutcome::TargetExists;
        if (auto moved = replaceByMove(*source, *target); !moved)
            return std::unexpected(moved.error());
        return FilingOutcome::Filed;
    }

    QFile scan(*source);
    if (!scan.rename(*target))
        return fail(QStringLiteral("无法移动 %1 到 %2：%3").arg(native(*source), native(*target), scan.errorString()),
                    ErrorKind::Io);
    return FilingOutcome::Filed;
}

Result<DeleteOutcome> deleteScan(const QString &resourceDir, const QString &scanName)
{
    Result<QString> path = waitingScanPath(resourceDir, scanName);
    if (!path)
        return std::unexpected(path.error());
    const QFileInfo info(*path);
    // A dangling link reports false from exists(), so isSymLink lets it still be removed instead
    // of counting as gone.
    if (!info.exists() && !info.isSymLink())
        return DeleteOutcome::AlreadyGone;
    // isDir follows links, so a link to a folder is refused as well.
    if (info.isDir())
        return fail(QStringLiteral("无法删除 %1：这是一个文件夹").arg(native(*path)));
    QFile file(*path);
    if (!file.remove())
        return fail(QStringLiteral("无法删除 %1：%2").arg(native(*path), file.errorString()), ErrorKind::Io);
    return DeleteOutcome::Deleted;
}

} // namespace tolvane
