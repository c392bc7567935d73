#include "DataConverter/JsonToTable.h"

#include "DataConverter/JsonRow.h"
#include "core/text/JsNumber.h"

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

using Json = JsonValue;

// A value that is not a list, as its field text.
void appendScalarField(QString &out, const Json &value)
{
    switch (value.type()) {
    case Json::Type::String: out.append(value.toString()); break;
    case Json::Type::Boolean: out.append(value.toBool() ? u"true" : u"false"); break;
    case Json::Type::Number: {
        char text[jsNumberMaxLength];
        out.append(QLatin1String(text, writeJsNumber(value.toNumber(), text)));
        break;
    }
    case Json::Type::Object: out.append(u"[object Object]"); break;
    default: break; // null: empty
    }
}

// A list's elements' fields joined by commas, nested lists likewise. Walked with an explicit
// stack so that deeply nested lists cannot exhaust the call stack.
void appendListField(QString &out, const Json &list)
{
    struct Frame {
        const Json *list;
        size_t next;
    };
    std::vector<Frame> stack{{&list, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next == top.list->size()) {
            stack.pop_back();
            continue;
        }
        const Json &element = top.list->at(top.next);
        if (top.next > 0)
            out.append(u',');
        ++top.next;
        if (element.isArray())
            stack.push_back({&element, 0});
        else
            appendScalarField(out, element);
    }
}

bool needsQuotes(QStringView field)
{
    if (field.isEmpty())
        return false;
    if (field.front() == u' ' || field.back() == u' ')
        return true;
    for (QChar c : field) {
        switch (c.unicode()) {
        case u'\t':
        case u'\r':
        case u'\n':
        case u'"':
        case 0xFEFF: return true;
        default: break;
        }
    }
    return false;
}

// Appends a field's text, quoted when it must be, its double quotes doubled.
void appendQuotedField(QString &out, QStringView field)
{
    if (!needsQuotes(field)) {
        out.append(field);
        return;
    }
    out.append(u'"');
    for (QChar c : field) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
}

// Appends a field (a value, or nothing for an absent one), quoted when it must be.
void appendField(QString &out, const Json *value, QString &scratch)
{
    if (!value)
        return;
    scratch.resize(0);
    if (value->isArray())
        appendListField(scratch, *value);
    else
        appendScalarField(scratch, *value);
    appendQuotedField(out, scratch);
}

} // namespace

QString jsonToTableText(const JsonData &data)
{
    if (!data.isList() || data.value->empty())
        return {};
    const Json &list = *data.value;
    QString out;
    QString scratch;
    bool firstLine = true;
    auto newLine = [&] {
        if (!firstLine)
            out.append(u"\r\n");
        firstLine = false;
    };

    if (list.at(0).isObject()) {
        const Json &first = list.at(0);
        std::vector<QString> titles;
        titles.reserve(first.size());
        for (size_t i = 0; i < first.size(); ++i)
            titles.push_back(first.nameAt(i));
        newLine();
        for (size_t t = 0; t < titles.size(); ++t) {
            if (t > 0)
                out.append(u'\t');
            appendQuotedField(out, titles[t]);
        }
        for (size_t e = 0; e < list.size(); ++e) {
            const Json &element = list.at(e);
            newLine();
            if (!jsonRowHasMembers(element))
                continue;
            // Elements usually give their members in the order of the titles: a member at the
            // title's own position is taken as it is (names within an object are unique), any
            // other through the lookup.
            const bool object = element.isObject();
            for (size_t t = 0; t < titles.size(); ++t) {
                if (t > 0)
                    out.append(u'\t');
                const bool inPlace = object && t < element.size() && element.nameAt(t) == titles[t];
                appendField(out, inPlace ? &element.valueAt(t) : jsonRowMember(element, titles[t]), scratch);
            }
        }
        return out;
    }

    for (size_t e = 0; e < list.size(); ++e) {
        const Json &element = list.at(e);
        newLine();
        bool firstField = true;
        forEachJsonRowMember(element, [&](QStringView, const Json &value) {
            if (!firstField)
                out.append(u'\t');
            firstField = false;
            appendField(out, &value, scratch);
        });
    }
    return out;
}

QList<RecordSheet> jsonRecordSheets(const JsonData &data, int sheetLimit)
{
    QList<RecordSheet> sheets;
    if (!data.isList() || sheetLimit < 0)
        return sheets;
    const Json &list = *data.value;
    if (sheetLimit == 0)
        sheets.append(RecordSheet{u"Sheet1"_s, {}});
    QStringList lastTitles;
    for (size_t i = 0; i < list.size(); ++i) {
        if (sheetLimit > 0 && i % size_t(sheetLimit) == 0)
            sheets.append(RecordSheet{u"Sheet"_s + QString::number(sheets.size() + 1), {}});
        QStringList titles;
        QList<CellValue> values;
        forEachJsonRowMember(list.at(i), [&](QStringView name, const Json &value) {
            titles.append(name.toString());
            switch (value.type()) {
            case Json::Type::String: values.append(CellValue::text(value.toString())); break;
            case Json::Type::Boolean: values.append(CellValue::boolean(value.toBool())); break;
            case Json::Type::Number:
                // A number beyond the range of a double (1e400) cannot be a number cell: it
                // shows as the overflow error a spreadsheet program gives.
                values.append(std::isfinite(value.toNumber()) ? CellValue::number(value.toNumber())
                                                              : CellValue::error(u"#NUM!"_s));
                break;
            default: values.append(CellValue()); break;
            }
        });
        // Records with the same titles share one list, which the workbook writer walks once.
        if (titles == lastTitles)
            titles = lastTitles;
        else
            lastTitles = titles;
        sheets.last().records.append(TableRecord(std::move(titles), std::move(values)));
    }
    return sheets;
}

Result<QByteArray> jsonToWorkbook(const JsonData &data, int sheetLimit)
{
    return recordsToWorkbook(jsonRecordSheets(data, sheetLimit), false);
}

} // namespace tolvane
