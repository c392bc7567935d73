/*
 * Implements the host's file operations on Qt, and each one passes its path through checkedPath
 * first. checkedPath refuses any ".." component, resolves Resource paths against m_resourceDir,
 * rejects empty or relative results and cleans the path. Failures come back through fail, with
 * system failures tagged ErrorKind::Io and worded as the native path followed by the reason.
 * Whole-file writes go through QSaveFile, appends write in place, and renames move an existing
 * target aside and put it back if the move fails.
 */
#include "host/FileService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace tolvane {

namespace {

bool hasParentComponent(const QString &path)
{
    // Both separators count, whatever the system, so "a\..\b" is refused everywhere.
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    // "a/../b" splits into "a", ".." and "b" and is refused, while "a..b" or "..x" is a single
    // component and passes.
    return normalized.split(u'/').contains(QStringLiteral(".."));
}

QString systemReason(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QList<DirEntry> listFolder(const QString &folder, bool recursive)
{
    QList<DirEntry> entries;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &info : infos) {
        DirEntry entry{QDir::toNativeSeparators(info.absoluteFilePath()), info.fileName(), std::nullopt};
        // Symbolic links to folders are not followed, so a link that loops cannot recurse without
        // end; such links still get an empty children list.
        if (recursive && info.isDir() && !info.isSymLink())
            entry.children = listFolder(info.absoluteFilePath(), true);
        else if (info.isDir())
            entry.children = QList<DirEntry>{};
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace

FileService::FileService(QString resourceDir) : m_resourceDir(std::move(resourceDir)) {}

QString FileService::traversalError()
{
    return QStringLiteral("cannot traverse directory, rewrite the path without the use of `../`");
}

QString FileService::scopeErrorPrefix()
{
    return QStringLiteral("path not allowed on the configured scope: ");
}

Result<QString> FileService::checkedPath(const QString &path, BaseDir base) const
{
    if (hasParentComponent(path))
        return fail(traversalError());
    // A None path is used as given, so a relative None path fails the absolute check below.
    const QString resolved = base == BaseDir::Resource ? resolvePath(path) : path;
    if (resolved.isEmpty() || !QDir::isAbsolutePath(resolved))
        return fail(scopeErrorPrefix() + resolved);
    // cleanPath collapses "." and doubled separators and uses "/" in the result.
    return QDir::cleanPath(resolved);
}

Result<QByteArray> FileService::readFile(const QString &path, BaseDir base) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    QFile file(*resolved);
    if (!file.open(QIODevice::ReadOnly))
        return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
    return file.readAll();
}

Result<QString> FileService::readTextFile(const QString &path, BaseDir base) const
{
    auto bytes = readFile(path, base);
    if (!bytes)
        return std::unexpected(bytes.error());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    // The decoder sees the whole buffer at once, so any invalid sequence anywhere fails the read.
    if (decoder.hasError())
        return fail(systemReason(path, QStringLiteral("stream did not contain valid UTF-8")));
    return text;
}

Result<void> FileService::writeFile(const QString &path, const QByteArray &contents, BaseDir base, bool append) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    if (append) {
        QFile file(*resolved);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
        // A write that takes fewer bytes than given counts as a failure.
        if (file.write(contents) != contents.size())
            return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
        return {};
    }
    QSaveFile file(*resolved);
    if (!file.open(QIODevice::WriteOnly))
        return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so on any
    // failure here the existing file stays as it was.
    if (file.write(contents) != contents.size() || !file.commit())
        return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
    return {};
}

Result<QList<DirEntry>> FileService::readDir(const QString &path, BaseDir base, bool recursive) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    QFileInfo info(*resolved);
    // The three checks run in order so that each failure gets its own reason.
    if (!info.exists())
        return fail(systemReason(*resolved, QStringLiteral("No such file or directory")), ErrorKind::Io);
    if (!info.isDir())
        return fail(systemReason(*resolved, QStringLiteral("Not a directory")), ErrorKind::Io);
    if (!info.isReadable())
        return fail(systemReason(*resolved, QStringLiteral("Permission denied")), ErrorKind::Io);
    return listFolder(*resolved, recursive);
}

Result<void> FileService::createDir(const QString &path, BaseDir base, bool recursive) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    QDir dir;
    // mkpath also creates missing parents and succeeds when the folder already exists.
    if (recursive) {
        if (!dir.mkpath(*resolved))
            return fail(systemReason(*resolved, QStringLiteral("cannot create the folder")), ErrorKind::Io);
        return {};
    }
    QFileInfo info(*resolved);
    if (info.exists())
        return fail(systemReason(*resolved, QStringLiteral("File exists")), ErrorKind::Io);
    // Without recursion, the parent must already be a folder.
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(systemReason(*resolved, QStringLiteral("No such file or directory")), ErrorKind::Io);
    if (!dir.mkdir(*resolved))
        return fail(systemReason(*resolved, QStringLiteral("cannot create the folder")), ErrorKind::Io);
    return {};
}

Result<void> FileService::removeFile(const QString &path, BaseDir base) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    QFile file(*resolved);
    // Only a regular file, or a link to one, is removed; a folder gives "No such file".
    if (!QFileInfo(*resolved).isFile())
        return fail(systemReason(*resolved, QStringLiteral("No such file")), ErrorKind::Io);
    if (!file.remove())
        return fail(systemReason(*resolved, file.errorString()), ErrorKind::Io);
    return {};
}

Result<void> FileService::renameFile(const QString &from, const QString &to, BaseDir base) const
{
    auto source = checkedPath(from, base);
    if (!source)
        return std::unexpected(source.error());
    auto target = checkedPath(to, base);
    if (!target)
        return std::unexpected(target.error());
    if (!QFileInfo(*source).isFile())
        return fail(systemReason(*source, QStringLiteral("No such file")), ErrorKind::Io);
    // Renaming a path onto itself succeeds without doing anything; otherwise the code below would
    // move the source aside as if it were an existing target.
    if (QDir::cleanPath(*source) == QDir::cleanPath(*target))
        return {};
    // Only a file is replaced: a folder (or a link to one) at the new path stays as it is.
    if (QFileInfo(*target).isDir())
        return fail(systemReason(*target, QStringLiteral("a folder exists at the new path")), ErrorKind::Io);
    // Replace an existing target without a window in which neither file exists: move the
    // old target aside first and put it back if the rename fails.
    QString aside;
    if (QFileInfo::exists(*target)) {
        aside = *target + QStringLiteral(".tolvane-old");
        // Any leftover aside file is removed first, since QFile::rename will not overwrite an
        // existing file.
        QFile::remove(aside);
        if (!QFile::rename(*target, aside))
            return fail(systemReason(*target, QStringLiteral("cannot replace the existing file")), ErrorKind::Io);
    }
    QFile file(*source);
    if (!file.rename(*target)) {
        const QString reason = file.errorString();
        // Puts the old target back under its name before reporting the failure.
        if (!aside.isEmpty())
            QFile::rename(aside, *target);
        return fail(systemReason(*source, reason), ErrorKind::Io);
    }
    // The old target is deleted only after the source is in place.
    if (!aside.isEmpty())
        QFile::remove(aside);
    return {};
}

Result<bool> FileService::exists(const QString &path, BaseDir base) const
{
    auto resolved = checkedPath(path, base);
    if (!resolved)
        return std::unexpected(resolved.error());
    return QFileInfo::exists(*resolved);
}

QString FileService::resolvePath(const QString &path) const
{
    // An empty path stands for the resource folder itself.
    if (path.isEmpty())
        return QDir::toNativeSeparators(m_resourceDir);
    // QDir::filePath returns an absolute path unchanged, so a Resource path that is already
    // absolute is kept as it is.
    return QDir::toNativeSeparators(QDir(m_resourceDir).filePath(path));
}

QString FileService::join(const QStringList &segments)
{
    QString joined;
    for (const QString &segment : segments) {
        if (segment.isEmpty())
            continue;
        // Adds "/" only when the previous part does not already end in a separator. ["root/",
        // "sub", "", "f.txt"] gives "root/sub/f.txt", with the empty part skipped.
        if (!joined.isEmpty() && !joined.endsWith(u'/') && !joined.endsWith(u'\\'))
            joined += u'/';
        joined += segment;
    }
    return QDir::toNativeSeparators(joined);
}

} // namespace tolvane
