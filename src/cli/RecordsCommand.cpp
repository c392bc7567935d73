#include "cli/CliCommand.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/text/JsNumber.h"

#include <QFile>
#include <cmath>

namespace tolvane::cli {

namespace {

void writeValue(JsonWriter &out, const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Date:
        if (std::isfinite(value.numberValue())) {
            char text[jsNumberMaxLength];
            out.raw(std::string_view(text, size_t(writeJsNumber(value.numberValue(), text))));
        } else
            out.raw("null");
        return;
    case CellValue::Kind::Boolean:
        out.raw(value.booleanValue() ? "true" : "false");
        return;
    case CellValue::Kind::Empty:
        out.raw("null");
        return;
    case CellValue::Kind::Text:
        if (value.plainText().isEmpty()) {
            out.raw("\"\"");  // the filler of a sheet's missing cells
            return;
        }
        out.string(value.plainText());
        return;
    default:
        out.string(value.plainText());
        return;
    }
}

// The keys of records that share one list of titles, each written once as `"title":`.
class RecordKeys {
public:
    const QList<QByteArray> &of(const TableRecord &record)
    {
        if (record.titles().constData() != m_titles || record.size() != m_keys.size()) {
            m_titles = record.titles().constData();
            m_keys.clear();
            m_keys.reserve(record.size());
            for (const QString &title : record.titles()) {
                JsonWriter key;
                key.string(title);
                key.raw(':');
                m_keys.append(key.take());
            }
        }
        return m_keys;
    }

private:
    const QString *m_titles = nullptr;
    QList<QByteArray> m_keys;
};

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
    RecordKeys keys;
    out.raw('[');
    for (qsizetype r = 0; r < records->size(); ++r) {
        const TableRecord &record = (*records)[r];
        const QList<QByteArray> &keyTexts = keys.of(record);
        out.raw(r == 0 ? "\n{" : ",\n{");
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                out.raw(',');
            out.raw(std::string_view(keyTexts[i].constData(), size_t(keyTexts[i].size())));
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
