/*
 * Writes a whole file through QSaveFile, which renames its temporary file over the target only on
 * commit. Each failure becomes an Io error naming the native path and the reason.
 */
#include "core/fs/ReplaceFile.h"

#include <QDir>
#include <QSaveFile>

namespace tolvane {

Result<void> replaceFileContents(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                    ErrorKind::Io);
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting so the message keeps the write's own error.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reason), ErrorKind::Io);
    }
    if (!file.commit())
        return fail(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                    ErrorKind::Io);
    return {};
}

} // namespace tolvane
