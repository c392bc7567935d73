// The paste parser over arbitrary text, and the JSON made of its rows, which must be JSON.
#include "FuzzMain.h"

#include "DataConverter/TableToJson.h"
#include "core/table/ParsePastedTable.h"

#include <nlohmann/json.hpp>
#include <cstdlib>

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    if (input.isEmpty())
        return;
    // The first byte picks the options, the rest is the pasted text.
    const bool skipEmptyLines = input[0] & 1;
    const bool format = input[0] & 2;
    const QString text = QString::fromUtf8(input.constData() + 1, input.size() - 1);
    const PastedTable table = parsePastedTable(text, kDefaultKeyColumn, skipEmptyLines);
    for (qsizetype r = 0; r < qsizetype(table.rows.size()); ++r)
        (void)table.key(r);
    const QByteArray json = tableToJson(table, format).toUtf8();
    if (!nlohmann::json::accept(json.constBegin(), json.constEnd()))
        std::abort();
    (void)tableRecords(table);
}
