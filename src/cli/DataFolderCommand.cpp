#include "cli/CliCommand.h"

#include "core/fs/ResourceFolder.h"

#include <QDir>

namespace tolvane::cli {

namespace {

// Prints the folder that holds the scan inbox and the records library, chosen as the window
// program chooses it, so scripts can reach the library of the program beside them.
int run(const CliArguments &)
{
    Result<ResourceFolder> folder = resourceFolderOfThisProgram();
    if (!folder)
        return failWith(folder.error());
    writeStdout((QDir::toNativeSeparators(folder->path) + u'\n').toUtf8());
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("data-folder"),
    .summary = QStringLiteral("print the folder of the scan inbox and the records library (the user's data "
                              "folder when installed)"),
    .run = run,
});

} // namespace

} // namespace tolvane::cli
