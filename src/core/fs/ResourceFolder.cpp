/*
 * Chooses the folder the program keeps its resources in: the executable's folder, unless that is
 * the build's install bin folder, in which case it is the user's data folder. chooseResourceFolder
 * takes the three paths as arguments, and resourceFolderOfThisProgram fills them in from Qt and
 * the build.
 */
#include "core/fs/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The folder's path with symbolic links resolved when it exists, otherwise made absolute and
// cleaned, so that two names of one folder compare equal.
QString comparablePath(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder still
    // compares by its cleaned absolute form, e.g. "a/../b" as "<cwd>/b".
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool sameFolder(const QString &a, const QString &b)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Case is ignored on Windows and macOS, whose usual file systems treat "Bin" and "bin" as one
    // folder.
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return comparablePath(a).compare(comparablePath(b), sensitivity) == 0;
}

} // namespace

Result<ResourceFolder> chooseResourceFolder(const QString &programDir, const QString &installBinDir,
                                            const QString &userDataDir)
{
    if (programDir.isEmpty())
        return fail(u"Cannot determine the program's folder."_s, ErrorKind::Internal);
    // An empty or different install folder gives Portable even when userDataDir is empty; the data
    // folder is required only for the Installed layout.
    if (installBinDir.isEmpty() || !sameFolder(programDir, installBinDir))
        return ResourceFolder{programDir, ResourceLayout::Portable};
    if (userDataDir.isEmpty())
        return fail(u"Cannot determine the user's data folder."_s, ErrorKind::Io);
    return ResourceFolder{QDir::cleanPath(userDataDir), ResourceLayout::Installed};
}

QString installedBinDir()
{
#ifdef TOLVANE_INSTALL_BINDIR
    // The build defines this macro as a string literal; without it every program is portable.
    return QStringLiteral(TOLVANE_INSTALL_BINDIR);
#else
    return {};
#endif
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Result<ResourceFolder> resourceFolderOfThisProgram()
{
    return chooseResourceFolder(QCoreApplication::applicationDirPath(), installedBinDir(), userDataFolder());
}

} // namespace tolvane
