/*
 * Checks that parsed JSON has a table form and wraps it in a shared read-only value. isList and
 * rowCount only read that value, so a default JsonData with no value counts as no list and has 0
 * rows.
 */
#include "DataConverter/JsonData.h"

using namespace Qt::StringLiterals;

namespace tolvane {

bool JsonData::isList() const
{
    return value && value->isArray();
}

size_t JsonData::rowCount() const
{
    return isList() ? value->size() : 0;
}

Result<JsonData> parseJsonData(QStringView text)
{
    Result<JsonValue> parsed = parseJson(text);
    if (!parsed)
        return std::unexpected(parsed.error());

    const QString noTable = u"JSON数据没有表格的形式：应为对象的列表或列表的列表"_s;
    if (parsed->isArray()) {
        // An empty list is accepted as it stands; only a non-empty list has its elements checked.
        if (!parsed->empty()) {
            const JsonValue &first = parsed->at(0);
            // Only the first element must be an object or a list; later elements may be strings,
            // numbers or booleans, so a list such as [{"a":1},"x"] passes.
            if (!first.isObject() && !first.isArray())
                return fail(noTable);
            // This loop starts at 0 again, but the first element has already passed the check
            // above; it is the later nulls that fail here.
            for (size_t i = 0; i < parsed->size(); ++i) {
                if (parsed->at(i).isNull())
                    return fail(noTable);
            }
        }
    } else if (!parsed->isObject()) {
        return fail(noTable);
    }
    return JsonData{std::make_shared<const JsonValue>(std::move(*parsed))};
}

} // namespace tolvane
