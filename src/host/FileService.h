#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tolvane {

// Which folder a relative path is taken from: none (the path is used as given) or the
// program's resource folder.
enum class BaseDir { None, Resource };

// One entry of a folder listing. `children` is set only for folders of a recursive listing.
struct DirEntry {
    QString path;
    QString name;
    std::optional<QList<DirEntry>> children;
};

// File access for the screens, with the host's path rules: a path with a ".." component is
// refused, a path is resolved against the base folder, and one that is still not absolute is
// outside the allowed scope. System failures come back as the error's text.
class FileService {
public:
    // `resourceDir` is the folder that BaseDir::Resource paths are taken from.
    explicit FileService(QString resourceDir);

    // The folder that BaseDir::Resource paths are relative to.
    QString resourceDir() const { return m_resourceDir; }

    // The whole file as bytes.
    Result<QByteArray> readFile(const QString &path, BaseDir base = BaseDir::None) const;
    // The whole file decoded as UTF-8; invalid UTF-8 is an error.
    Result<QString> readTextFile(const QString &path, BaseDir base = BaseDir::None) const;
    // Replaces the file with `contents` (through a temporary file and a rename), or appends
    // to it, creating it when missing.
    Result<void> writeFile(const QString &path, const QByteArray &contents, BaseDir base = BaseDir::None,
                           bool append = false) const;
    // The folder's entries; with `recursive` every sub-folder's entries as children.
    Result<QList<DirEntry>> readDir(const QString &path, BaseDir base = BaseDir::None, bool recursive = false) const;
    // Creates the folder; `recursive` also creates parents and accepts an existing folder.
    Result<void> createDir(const QString &path, BaseDir base = BaseDir::None, bool recursive = false) const;
    // Deletes one file.
    Result<void> removeFile(const QString &path, BaseDir base = BaseDir::None) const;
    // Moves or renames a file; an existing file at `to` is replaced. Fails, changing nothing,
    // when a folder is at `to`.
    Result<void> renameFile(const QString &from, const QString &to, BaseDir base = BaseDir::None) const;
    // Whether a file or folder exists at the path.
    Result<bool> exists(const QString &path, BaseDir base = BaseDir::None) const;

    // The path applied to the base folder and checked against the rules.
    Result<QString> checkedPath(const QString &path, BaseDir base) const;

    // The resource folder joined with `path`.
    QString resolvePath(const QString &path) const;
    // The segments joined with the system's separator.
    static QString join(const QStringList &segments);

    // Error text for a path that climbs out with "..".
    static QString traversalError();
    // Error text prefix for a path outside the allowed scope.
    static QString scopeErrorPrefix();

private:
    QString m_resourceDir;
};

} // namespace tolvane
