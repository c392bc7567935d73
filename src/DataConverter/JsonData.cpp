#include "DataConverter/JsonData.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tolvane {

bool JsonData::isList() const
{
    return value && value->is_array();
}

size_t JsonData::rowCount() const
{
    return isList() ? value->size() : 0;
}

Result<JsonData> parseJsonData(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    auto parsed = std::make_shared<nlohmann::ordered_json>();
    try {
        *parsed = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::parse_error &e) {
        return fail(u"不是有效的JSON：第%1个字节附近有误"_s.arg(e.byte));
    } catch (const std::exception &) {
        return fail(u"不是有效的JSON"_s);
    }

    const QString noTable = u"JSON数据没有表格的形式：应为对象的列表或列表的列表"_s;
    if (parsed->is_array()) {
        if (!parsed->empty()) {
            const auto &first = parsed->front();
            if (!first.is_object() && !first.is_array())
                return fail(noTable);
            for (const auto &element : *parsed) {
                if (element.is_null())
                    return fail(noTable);
            }
        }
    } else if (!parsed->is_object()) {
        return fail(noTable);
    }
    return JsonData{std::move(parsed)};
}

} // namespace tolvane
