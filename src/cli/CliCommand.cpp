/*
 * Builds a command's usage line and --help text from its declared arguments and options, and
 * checks a command line against the same declaration before running it. runCommand registers the
 * declared options with a QCommandLineParser and parses the words. It answers --help with the help
 * text. It then enforces required options and the number of positional arguments. Only then does
 * it gather the set options into a hash and call the command's run with them. Parse and count
 * failures go through failWith without an explicit kind, so they end with the bad-input exit code
 * 2.
 */
#include "cli/CliCommand.h"

#include <QCommandLineParser>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane::cli {

namespace {

QString optionSyntax(const CliOption &option)
{
    // A switch shows as "--name"; an option that takes a value shows its value name after it, e.g.
    // "--key-column T".
    return option.valueName.isEmpty() ? u"--"_s + option.name : u"--%1 %2"_s.arg(option.name, option.valueName);
}

QString argumentSyntax(const CliArgument &argument)
{
    switch (argument.count) {
    case CliArgument::Count::One: return argument.name;
    case CliArgument::Count::Optional: return u"[%1]"_s.arg(argument.name);
    case CliArgument::Count::OneOrMore: return argument.name + u"..."_s;
    }
    // Reached only for a count outside the three enumerators; the bare name is shown then.
    return argument.name;
}

// Lines of "  <term>  <description>", the descriptions in column `width` + 4.
QString table(const QList<std::pair<QString, QString>> &rows, qsizetype width)
{
    QString text;
    // Each term is padded to width + 2, never cut, since width is the longest term. With the two
    // leading spaces, a description starts at column width + 4. For example, with width 7,
    // "IN.xlsx" takes columns 2–8 and its description starts at column 11.
    for (const auto &[term, description] : rows)
        text += u"  "_s + term.leftJustified(width + 2) + description + u'\n';
    return text;
}

// The error of a parse, as one line: "unknown option 'x'", "missing value after '--port'", ….
QString parseError(const QCommandLineParser &parser)
{
    // The trailing period is dropped and the first letter lowered so the text reads inside
    // "tolvane-cli: <error>; usage: ...".
    QString text = parser.errorText();
    if (text.endsWith(u'.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

QString CliCommand::usage() const
{
    QString text = name;
    for (const CliArgument &argument : arguments)
        text += u' ' + argumentSyntax(argument);
    for (const CliOption &option : options)
        text += option.required ? u' ' + optionSyntax(option) : u" ["_s + optionSyntax(option) + u']';
    return text;
}

QString CliCommand::helpText() const
{
    QList<std::pair<QString, QString>> argumentRows;
    for (const CliArgument &argument : arguments)
        argumentRows.append({argumentSyntax(argument), argument.description});
    QList<std::pair<QString, QString>> optionRows;
    for (const CliOption &option : options)
        optionRows.append({optionSyntax(option), option.description});
    // --help is listed after the declared options, though it is not one of them.
    optionRows.append({u"--help"_s, u"show this text"_s});
    // One width over both tables, so argument and option descriptions line up in the same column.
    qsizetype width = 0;
    for (const auto &rows : {argumentRows, optionRows}) {
        for (const auto &row : rows)
            width = std::max(width, row.first.size());
    }
    QString text = u"Usage: tolvane-cli "_s + usage() + u'\n' + summary + u'\n';
    // The Arguments section is left out for a command without arguments; Options is always printed
    // because it holds --help.
    if (!argumentRows.isEmpty())
        text += u"\nArguments:\n"_s + table(argumentRows, width);
    return text + u"\nOptions:\n"_s + table(optionRows, width);
}

int runCommand(const CliCommand &command, const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    parser.addOption(help);
    for (const CliOption &option : command.options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
    // The parser reads the program's name first; the arguments of a command of texts all
    // follow "--", so that none of them is taken for an option.
    QStringList line{u"tolvane-cli"_s};
    // A lone "--help" is kept before any "--" so text commands still show help. Anything else,
    // even "--help x", goes after "--" and becomes positional.
    if (command.textArguments && args != QStringList{u"--help"_s})
        line.append(u"--"_s);
    line += args;
    if (!parser.parse(line))
        return failWith(u"%1; usage: %2"_s.arg(parseError(parser), command.usage()));
    if (parser.isSet(help)) {
        writeStdout(command.helpText().toUtf8());
        return 0;
    }

    // least counts every argument except Optional ones. most grows by one per argument until a
    // OneOrMore makes it unbounded, and then stays there so it cannot overflow. For RULES, OUT,
    // IN... this gives least 3 and an unlimited most.
    qsizetype least = 0;
    qsizetype most = 0;
    for (const CliArgument &argument : command.arguments) {
        least += argument.count == CliArgument::Count::Optional ? 0 : 1;
        if (most != std::numeric_limits<qsizetype>::max())
            most = argument.count == CliArgument::Count::OneOrMore ? std::numeric_limits<qsizetype>::max() : most + 1;
    }
    const QStringList positional = parser.positionalArguments();
    const bool missing =
        std::ranges::any_of(command.options, [&](const CliOption &o) { return o.required && !parser.isSet(o.name); });
    if (missing || positional.size() < least || positional.size() > most)
        return failWith(u"usage: "_s + command.usage());

    QHash<QString, QString> options;
    for (const CliOption &option : command.options) {
        // A switch is stored with an empty value so CliArguments::isSet sees it. A valued option
        // keeps only its last value, e.g. "--dpi 72 --dpi 150" gives "150".
        if (parser.isSet(option.name))
            options.insert(option.name,
                           option.valueName.isEmpty() ? QString() : parser.values(option.name).constLast());
    }
    // CliArguments keeps a pointer to command, which stays valid while run executes here.
    return command.run(CliArguments(command, positional, std::move(options)));
}

} // namespace tolvane::cli
