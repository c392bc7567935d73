#pragma once

#include "DataConverter/JsonValue.h"

#include <QString>
#include <QStringView>

namespace tolvane {

// How one element of a JSON data list is read as a row of named cells: an object by its
// members in the order of the JSON text, a list by its positions "0", "1", ..., and any other
// value as the single cell "0".

// True when the element gives at least one cell.
bool jsonRowHasMembers(const JsonValue &element);

// The element's cell named `name`, or null when it has none.
const JsonValue *jsonRowMember(const JsonValue &element, QStringView name);

// Calls fn(name, value) for each of the element's cells in order.
template <class Fn>
void forEachJsonRowMember(const JsonValue &element, Fn &&fn)
{
    if (element.isObject()) {
        for (size_t i = 0; i < element.size(); ++i)
            fn(QStringView(element.nameAt(i)), element.valueAt(i));
    } else if (element.isArray()) {
        for (size_t i = 0; i < element.size(); ++i)
            fn(QStringView(QString::number(i)), element.at(i));
    } else if (!element.isNull()) {
        fn(QStringView(u"0"), element);
    }
}

} // namespace tolvane
