#pragma once

#include "core/text/JsonWriter.h"

#include <QStringList>
#include <functional>

namespace tolvane::cli {

// One job of tolvane-cli. `run` gets the arguments after the command name and returns
// the process exit code; errors go to standard error as one line.
struct CliCommand {
    QString name;
    QString usage;   // e.g. "paste-table [--key-column T] [--keep-empty-lines]"
    QString summary; // one line for --help
    std::function<int(const QStringList &args)> run;
    bool needsFonts = false; // draws text: runs with a GUI application (offscreen)
};

// Adds a command; used through a static CliRegistration in each command's file.
void registerCommand(CliCommand command);

// All registered commands, sorted by name.
QList<CliCommand> commands();

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { registerCommand(std::move(command)); }
};

// Helpers shared by the commands.
QByteArray readAllStdin();
void writeStdout(const QByteArray &bytes);
// A sink that writes JSON text to standard output as it is made.
JsonWriter::Sink stdoutSink();
// Prints "tolvane-cli: <message>" on standard error and returns 2.
int failWith(const QString &message);

} // namespace tolvane::cli
