/*
 * Resolves a cell name against one row element: by member lookup for an object, and by a decimal
 * position for a list or a single value.
 */
#include "DataConverter/JsonRow.h"

namespace tolvane {

bool jsonRowHasMembers(const JsonValue &element)
{
    if (element.isObject() || element.isArray())
        return !element.empty();
    return !element.isNull();
}

const JsonValue *jsonRowMember(const JsonValue &element, QStringView name)
{
    if (element.isObject())
        return element.member(name);
    // A position: decimal digits without a leading zero (except "0" itself).
    if (name.isEmpty() || (name.size() > 1 && name[0] == u'0') || name.size() > 18)
        return nullptr;
    size_t index = 0;
    for (QChar c : name) {
        if (c < u'0' || c > u'9')
            return nullptr;
        index = index * 10 + size_t(c.unicode() - u'0');
    }
    if (element.isArray())
        return index < element.size() ? &element.at(index) : nullptr;
    // A value that is neither an object nor a list has exactly one cell, the one at "0".
    if (!element.isNull() && index == 0)
        return &element;
    return nullptr;
}

} // namespace tolvane
