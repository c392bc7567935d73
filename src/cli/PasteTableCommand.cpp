#include "cli/CliCommand.h"
#include "core/table/ParsePastedTable.h"

#include <nlohmann/json.hpp>

namespace tolvane::cli {

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

nlohmann::ordered_json stringArray(const QStringList &list)
{
    auto out = nlohmann::ordered_json::array();
    for (const QString &s : list)
        out.push_back(utf8(s));
    return out;
}

// A row as an object: its entries in column order, then "__parsed_extra" when it has surplus
// cells, then "关键词" unless the header has that column.
nlohmann::ordered_json rowObject(const PastedTable &table, qsizetype row)
{
    auto out = nlohmann::ordered_json::object();
    const PastedRow &r = table.rows[size_t(row)];
    bool extraWritten = false;
    bool keyWritten = false;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const QString &title = table.columns[c];
        if (title == kExtraEntry && !r.extra.isEmpty()) {
            out[utf8(title)] = stringArray(r.extra);
            extraWritten = true;
        } else if (title == kKeyEntry) {
            out[utf8(title)] = utf8(table.key(row).toString());
            keyWritten = true;
        } else if (const auto entry = table.entry(row, c)) {
            out[utf8(title)] = utf8(*entry);
        }
    }
    if (!r.extra.isEmpty() && !extraWritten)
        out[utf8(kExtraEntry.toString())] = stringArray(r.extra);
    if (!keyWritten)
        out[utf8(kKeyEntry.toString())] = utf8(table.key(row).toString());
    return out;
}

int run(const QStringList &args)
{
    QString keyColumn = kDefaultKeyColumn.toString();
    bool skipEmptyLines = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--keep-empty-lines") {
            skipEmptyLines = false;
        } else if (a == u"--key-column" && i + 1 < args.size()) {
            keyColumn = args[++i];
        } else if (a.startsWith(u"--key-column=")) {
            keyColumn = a.mid(13);
        } else {
            return failWith(QStringLiteral("paste-table: unexpected argument '%1'").arg(a));
        }
    }
    if (keyColumn.isEmpty())
        keyColumn = kDefaultKeyColumn.toString();

    QByteArray input = readAllStdin();
    if (input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    const PastedTable table = parsePastedTable(QString::fromUtf8(input), keyColumn, skipEmptyLines);

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["columns"] = stringArray(table.columns);
    auto rows = nlohmann::ordered_json::array();
    for (qsizetype i = 0; i < qsizetype(table.rows.size()); ++i)
        rows.push_back(rowObject(table, i));
    out["rows"] = std::move(rows);
    const std::string text =
        out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    writeStdout(QByteArray(text.data(), qsizetype(text.size())));
    return 0;
}

const CliRegistration registration({
    QStringLiteral("paste-table"),
    QStringLiteral("paste-table [--key-column T] [--keep-empty-lines]"),
    QStringLiteral("parse tab-separated text pasted from a spreadsheet (standard input) into JSON"),
    run,
});

} // namespace

} // namespace tolvane::cli
