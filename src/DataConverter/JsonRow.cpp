#include "DataConverter/JsonRow.h"

#include <QStringDecoder>
#include <charconv>

namespace tolvane {

QString jsonText(const std::string &utf8)
{
    if (utf8.starts_with("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool jsonRowHasMembers(const nlohmann::ordered_json &element)
{
    if (element.is_object() || element.is_array())
        return !element.empty();
    return !element.is_null();
}

const nlohmann::ordered_json *jsonRowMember(const nlohmann::ordered_json &element, const std::string &name)
{
    if (element.is_object()) {
        const auto it = element.find(name);
        return it == element.end() ? nullptr : &*it;
    }
    // A position: decimal digits without a leading zero (except "0" itself).
    if (name.empty() || (name.size() > 1 && name[0] == '0'))
        return nullptr;
    size_t index = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (ec != std::errc() || end != name.data() + name.size())
        return nullptr;
    if (element.is_array())
        return index < element.size() ? &element[index] : nullptr;
    if (!element.is_null() && index == 0)
        return &element;
    return nullptr;
}

} // namespace tolvane
