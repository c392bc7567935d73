/*
 * Keeps the list of CLI commands and the shared input, output and exit-code helpers, and holds
 * main. Main first looks at the raw argv for the command name, because that decides whether a GUI
 * or core application is built. Only then does it read the Qt argument list for help, version or a
 * command. The command's result or a formatted error becomes the process exit code.
 */
#include "cli/CliCommand.h"
#include "cli/CliFiles.h"
#include "core/text/Version.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace tolvane::cli {

// A function-local static is built on first use, so registering works even when it is called while
// other files' globals are being initialized.
static QList<CliCommand> &registry()
{
    static QList<CliCommand> list;
    return list;
}

void registerCommand(CliCommand command)
{
    registry().append(std::move(command));
}

QList<CliCommand> commands()
{
    QList<CliCommand> list = registry();
    // Sorting a copy by name makes help list commands alphabetically, whatever order they
    // registered in.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return list;
}

QByteArray readAllStdin()
{
    QFile in;
    // A stdin that cannot be opened reads as empty input.
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return readRest(in);
}

void writeStdout(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushing right away keeps this output ahead of any later message on stderr.
    std::fflush(stdout);
}

JsonWriter::Sink stdoutSink()
{
    // Each chunk is written without a flush, so output is buffered until stdout is flushed or the
    // process exits.
    return [](QByteArrayView chunk) { std::fwrite(chunk.data(), 1, size_t(chunk.size()), stdout); };
}

int exitCodeFor(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Input:
    // Input and record errors share exit code 2, the one that help documents as bad input.
    case ErrorKind::Record: return 2;
    case ErrorKind::Io: return 3;
    case ErrorKind::OutOfMemory: return 4;
    case ErrorKind::Internal: return 5;
    }
    // This covers a value outside the listed kinds, which is treated as an internal failure.
    return 5;
}

int failWith(const QString &message, ErrorKind kind)
{
    std::fprintf(stderr, "tolvane-cli: %s\n", message.toUtf8().constData());
    return exitCodeFor(kind);
}

int failWith(const Error &error)
{
    return failWith(error.message, error.kind);
}

static void printHelp()
{
    QByteArray text = "Usage: tolvane-cli <command> [args]\n\n"
                      "  --help       show this text\n"
                      "  --version    show the version\n\n"
                      "Each command shows its arguments and options with: tolvane-cli <command> --help\n\n"
                      "Commands:\n";
    for (const CliCommand &c : commands())
        text += "  " + c.usage().toUtf8() + "\n      " + c.summary.toUtf8() + "\n";
    text += "\nExit codes:\n"
            "  0  done\n"
            "  2  bad input: a wrong or missing argument, a file or data the command cannot use\n"
            "  3  a file or folder could not be opened, read or written, or the recognition service\n"
            "     did not answer\n"
            "  4  out of memory: the input is too large for the memory at hand\n"
            "  5  the program itself failed\n";
    writeStdout(text);
}

} // namespace tolvane::cli

int main(int argc, char **argv)
{
    using namespace tolvane::cli;
    // Commands that draw text need fonts, which come with a GUI application; without a display
    // it runs on the offscreen platform.
    bool needsFonts = false;
    for (const CliCommand &c : commands())
        needsFonts = needsFonts || (argc > 1 && c.needsFonts && c.name == QLatin1StringView(argv[1]));
    // A platform the user already set is kept; offscreen only fills in when none is given.
    if (needsFonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application;
    if (needsFonts)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    // The name under which an installed program keeps its data (the window program's too).
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h") {
        printHelp();
        // With no arguments, help is printed but the exit code is 2, since no command was named;
        // an explicit --help exits with 0.
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == u"--version") {
        writeStdout((tolvane::productName() + u' ' + tolvane::productVersion() + u'\n').toUtf8());
        return 0;
    }
    for (const CliCommand &c : commands()) {
        if (c.name != args[0])
            continue;
        // Input too large for the memory at hand ends the command with a message, not an abort;
        // commands compute their result before they print or save it.
        try {
            return runCommand(c, args.mid(1));
        } catch (const std::bad_alloc &) {
            // Output printed before the failure is flushed first, so it is not lost or mixed with
            // the message.
            std::fflush(stdout);
            try {
                return failWith(tolvane::outOfMemoryError());
            } catch (const std::bad_alloc &) {
                // If building the message runs out of memory too, the process still exits with the
                // out-of-memory code, without printing anything.
                return exitCodeFor(tolvane::ErrorKind::OutOfMemory);
            }
        }
    }
    return failWith(QStringLiteral("unknown command '%1'; see --help").arg(args[0]));
}
