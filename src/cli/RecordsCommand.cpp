#include "cli/CliCommand.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/display/NumberText.h"

#include <QFile>
#include <cmath>

namespace tolvane::cli {

namespace {

void writeValue(JsonWriter &out, const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        if (std::isfinite(value.numberValue()))
            out.raw(shortestNumberText(value.numberValue()).toStdString());
        else
            out.raw("null");
        return;
    case CellValue::Kind::Boolean:
        out.raw(value.booleanValue() ? "true" : "false");
        return;
    case CellValue::Kind::Empty:
        out.raw("null");
        return;
    default:
        out.string(value.plainText());
        return;
    }
}

} // namespace

// records FILE.xlsx: prints the first sheet's records as a JSON array, one object a line.
static int runRecords(const QStringList &args)
{
    if (args.size() != 1)
        return failWith(QStringLiteral("usage: records FILE.xlsx"));
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()));
    auto records = readRecords(in.readAll());
    if (!records)
        return failWith(QStringLiteral("%1: %2").arg(args[0], records.error().message));
    JsonWriter out(stdoutSink());
    out.raw('[');
    for (qsizetype r = 0; r < records->size(); ++r) {
        const TableRecord &record = (*records)[r];
        out.raw(r == 0 ? "\n{" : ",\n{");
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                out.raw(',');
            out.string(record.titleAt(i));
            out.raw(':');
            writeValue(out, record.valueAt(i));
        }
        out.raw('}');
    }
    out.raw(records->isEmpty() ? "]\n" : "\n]\n");
    return 0;
}

static CliRegistration registration({QStringLiteral("records"), QStringLiteral("records FILE.xlsx"),
                                     QStringLiteral("print the first sheet's rows as JSON records keyed by its titles"),
                                     runRecords});

} // namespace tolvane::cli
