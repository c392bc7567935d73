/*
 * Reads the .docx named on the command line, builds its table tree and prints that tree as HTML on
 * standard output. A file that cannot be opened fails with the I/O exit code. A document that
 * cannot be read shows unreadableDocxMessage followed by the reader's reason in full-width
 * parentheses, and exits with the code of the reader's error kind.
 */
#include "cli/CliCommand.h"
#include "core/docx/TableTreeHtml.h"
#include "core/docx/TableTreeReader.h"

#include <QFile>

namespace tolvane::cli {

// docx-tree IN.docx: prints the document's table tree as HTML.
static int runDocxTree(const CliArguments &args)
{
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()), ErrorKind::Io);
    // The whole file is read into memory before the tree is built.
    auto tree = readTableTree(in.readAll());
    if (!tree)
        return failWith(QStringLiteral("%1（%2）").arg(unreadableDocxMessage(args[0]), tree.error().message),
                        tree.error().kind);
    writeStdout(tableTreeToHtml(*tree) + '\n');
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("docx-tree"),
    .summary = QStringLiteral("print the tables, paragraphs and pictures of a document as HTML"),
    .arguments = {{QStringLiteral("IN.docx"), QStringLiteral("the document")}},
    .run = runDocxTree,
});

} // namespace tolvane::cli
