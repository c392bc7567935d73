#pragma once

#include "core/text/Error.h"

#include <QString>

namespace tolvane {

// How the program was laid out when it started: in a folder of its own (an unpacked archive,
// the build folder, a Windows install folder), or installed by the package into the install
// prefix's bin folder, which the user cannot write.
enum class ResourceLayout { Portable, Installed };

// The folder that holds the scan inbox `file-watcher` and the records library
// `electronic-records`, and why it was chosen.
struct ResourceFolder {
    QString path;
    ResourceLayout layout = ResourceLayout::Portable;
};

// Chooses the resource folder of a program whose executable is in `programDir`. When that is
// the folder the package installs the programs into (`installBinDir`; compared after resolving
// symbolic links, "." and ".."), the resource folder is the user's data folder `userDataDir`;
// otherwise it is `programDir` itself. An empty `installBinDir` means the build knows no such
// folder, and every program is portable. Fails when the folder to use has no name.
Result<ResourceFolder> chooseResourceFolder(const QString &programDir, const QString &installBinDir,
                                            const QString &userDataDir);

// The folder the package installs the programs into, as the build configured it; empty on
// platforms without an installed layout.
QString installedBinDir();

// The user's data folder of the program (~/.local/share/Tolvane on Linux): Qt's application
// data location, so the application name must be "Tolvane" when this is called.
QString userDataFolder();

// The resource folder of the running program (QCoreApplication must exist, named "Tolvane").
Result<ResourceFolder> resourceFolderOfThisProgram();

} // namespace tolvane
