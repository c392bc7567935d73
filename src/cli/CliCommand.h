#pragma once

#include "core/text/Error.h"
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
// The exit code of a command that failed with an error of `kind`: 2 for bad input (a record
// that cannot be used included), 3 for a file that cannot be read or written, 4 for memory
// running out, 5 for a failure of the program itself. --help lists them.
int exitCodeFor(ErrorKind kind);
// Prints "tolvane-cli: <message>" on standard error and returns the exit code for `kind`
// (bad input when none is given).
int failWith(const QString &message, ErrorKind kind = ErrorKind::Input);
// The same for an Error: its message, and the exit code of its kind.
int failWith(const Error &error);

} // namespace tolvane::cli
