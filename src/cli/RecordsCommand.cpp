#include "cli/CliCommand.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/display/NumberText.h"

#include <QFile>
#include <cmath>

namespace tolvane::cli {

namespace {

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

void appendJsonValue(QByteArray &out, const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        if (std::isfinite(value.numberValue()))
            out += shortestNumberText(value.numberValue()).toLatin1();
        else
            out += "null";
        return;
    case CellValue::Kind::Boolean:
        out += value.booleanValue() ? "true" : "false";
        return;
    case CellValue::Kind::Empty:
        out += "null";
        return;
    default:
        appendJsonString(out, value.plainText());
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
    QByteArray out = "[";
    for (qsizetype r = 0; r < records->size(); ++r) {
        const TableRecord &record = (*records)[r];
        out += r == 0 ? "\n{" : ",\n{";
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                out += ',';
            appendJsonString(out, record.titleAt(i));
            out += ':';
            appendJsonValue(out, record.valueAt(i));
        }
        out += '}';
    }
    out += records->isEmpty() ? "]\n" : "\n]\n";
    writeStdout(out);
    return 0;
}

static CliRegistration registration({QStringLiteral("records"), QStringLiteral("records FILE.xlsx"),
                                     QStringLiteral("print the first sheet's rows as JSON records keyed by its titles"),
                                     runRecords});

} // namespace tolvane::cli
