/*
 * Prints the search key of every text argument in argument order, one per line. textArguments lets
 * a text that starts with '-' through as an argument.
 */
#include "cli/CliCommand.h"
#include "core/table/SearchKey.h"

namespace tolvane::cli {

namespace {

int run(const CliArguments &args)
{
    QByteArray out;
    for (const QString &text : args.positional())
        out += buildSearchKey(text).toUtf8() + '\n';
    // All lines are gathered first and written in a single call at the end.
    writeStdout(out);
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("search-key"),
    .summary = QStringLiteral("print the search key (text|full pinyin|initials) of each text, one per line"),
    .arguments = {{QStringLiteral("TEXT"), QStringLiteral("a text (one that starts with '-' too)"),
                   CliArgument::Count::OneOrMore}},
    .run = run,
    .textArguments = true,
});

} // namespace

} // namespace tolvane::cli
