#pragma once

#include <QString>
#include <QStringView>
#include <nlohmann/json.hpp>
#include <string>

namespace tolvane {

// How one element of a JSON data list is read as a row of named cells: an object by its
// members in the order of the JSON text, a list by its positions "0", "1", ..., and any other
// value as the single cell "0".

// A JSON string's text. Unlike QString::fromUtf8, keeps a U+FEFF at the start.
QString jsonText(const std::string &utf8);

// True when the element gives at least one cell.
bool jsonRowHasMembers(const nlohmann::ordered_json &element);

// The element's cell named `name`, or null when it has none.
const nlohmann::ordered_json *jsonRowMember(const nlohmann::ordered_json &element, const std::string &name);

// Calls fn(name, value) for each of the element's cells in order.
template <class Fn>
void forEachJsonRowMember(const nlohmann::ordered_json &element, Fn &&fn)
{
    if (element.is_object()) {
        for (const auto &[name, value] : element.items())
            fn(QStringView(jsonText(name)), value);
    } else if (element.is_array()) {
        for (size_t i = 0; i < element.size(); ++i)
            fn(QStringView(QString::number(i)), element[i]);
    } else if (!element.is_null()) {
        fn(QStringView(u"0"), element);
    }
}

} // namespace tolvane
