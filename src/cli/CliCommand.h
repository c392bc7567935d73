#pragma once

#include "core/text/Error.h"
#include "core/text/JsonWriter.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace tolvane::cli {

// An argument given by position, e.g. "IN.xlsx".
struct CliArgument {
    enum class Count {
        One,       // exactly once
        Optional,  // once or not at all (after the arguments that must be there)
        OneOrMore, // once or more (the last argument)
    };
    QString name;        // as shown in the usage, e.g. "IN.xlsx"
    QString description; // one line for the command's --help
    Count count = Count::One;
};

// An option, given as --name or, with a value, as --name VALUE or --name=VALUE.
struct CliOption {
    QString name;          // without the dashes, e.g. "key-column"
    QString valueName;     // e.g. "T" for an option that takes a value; empty for a switch
    QString description;   // one line for the command's --help
    bool required = false; // must be given (shown without brackets in the usage)
};

class CliArguments;

// One job of tolvane-cli. Its arguments and options are declared here once: the command line
// is checked against them before `run` is called (an unknown option or a wrong number of
// arguments ends the command with exit code 2), and the usage line and the command's --help
// are made from them. `run` returns the process exit code; errors go to standard error as one
// line.
struct CliCommand {
    QString name;
    QString summary; // one line for --help
    QList<CliArgument> arguments;
    QList<CliOption> options;
    std::function<int(const CliArguments &args)> run;
    bool needsFonts = false;    // draws text: runs with a GUI application (offscreen)
    bool textArguments = false; // every argument is text, even one that starts with '-'

    // e.g. "paste-table [--key-column T] [--keep-empty-lines]"
    QString usage() const;
    // The text of `tolvane-cli NAME --help`.
    QString helpText() const;
};

// What a command was given: its arguments by position and the options that were set.
class CliArguments {
public:
    CliArguments(const CliCommand &command, QStringList positional, QHash<QString, QString> options)
        : m_command(&command), m_positional(std::move(positional)), m_options(std::move(options))
    {}

    const QStringList &positional() const { return m_positional; }
    const QString &operator[](qsizetype i) const { return m_positional[i]; }
    qsizetype size() const { return m_positional.size(); }
    bool isSet(const QString &option) const { return m_options.contains(option); }
    // The value of an option that takes one (the last when it is given more than once), or
    // `fallback` when it is not given.
    QString value(const QString &option, const QString &fallback = {}) const
    {
        return m_options.value(option, fallback);
    }
    // "usage: <the command's usage>", for a combination the declaration cannot tell.
    QString usageText() const { return QStringLiteral("usage: ") + m_command->usage(); }

private:
    const CliCommand *m_command;
    QStringList m_positional;
    QHash<QString, QString> m_options;
};

// Adds a command; used through a static CliRegistration in each command's file.
void registerCommand(CliCommand command);

// All registered commands, sorted by name.
QList<CliCommand> commands();

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { registerCommand(std::move(command)); }
};

// Checks `args` (what follows the command's name) against the command's declaration and runs
// it: prints the command's help for --help, "tolvane-cli: <reason>" and exit code 2 for an
// unknown option, an option without its value, a missing required option or a wrong number of
// arguments.
int runCommand(const CliCommand &command, const QStringList &args);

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
