#include "cli/CliCommand.h"
#include "core/table/SearchKey.h"

namespace tolvane::cli {

namespace {

int run(const QStringList &args)
{
    if (args.isEmpty())
        return failWith(QStringLiteral("search-key: give at least one text"));
    QByteArray out;
    for (const QString &text : args)
        out += buildSearchKey(text).toUtf8() + '\n';
    writeStdout(out);
    return 0;
}

const CliRegistration registration({
    QStringLiteral("search-key"),
    QStringLiteral("search-key TEXT..."),
    QStringLiteral("print the search key (text|full pinyin|initials) of each text, one per line"),
    run,
});

} // namespace

} // namespace tolvane::cli
