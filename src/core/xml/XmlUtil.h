#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <pugixml.hpp>
#include <string_view>

namespace tolvane::xml {

// Parses XML safely (no DTD, no entity expansion): a document with a DOCTYPE is refused.
// `bytes` must stay alive while the document is used (it is parsed in place from a copy).
Result<void> parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &partName);
// Same as parse, but parses inside `bytes` itself (no copy); `bytes` must outlive `doc`.
Result<void> parseInPlace(pugi::xml_document &doc, QByteArray &bytes, const QString &partName);
// The name of an element or attribute without its prefix.
inline const char *localName(const char *name)
{
    const char *colon = nullptr;
    for (const char *p = name; *p; ++p) {
        if (*p == ':')
            colon = p;
    }
    return colon ? colon + 1 : name;
}
// True when the node's local name equals `name`.
inline bool is(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(localName(node.name()), name) == 0;
}
// The first child element with that local name.
pugi::xml_node child(const pugi::xml_node &node, const char *name);
// The attribute with that local name (any prefix).
pugi::xml_attribute attr(const pugi::xml_node &node, const char *name);
// A node written out as XML without declaration or indentation.
QByteArray print(const pugi::xml_node &node);
// Text as UTF-16.
inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
// The namespace declarations (and mc:Ignorable) of an element, as (name, value) pairs.
QList<std::pair<QString, QString>> namespaceAttributes(const pugi::xml_node &node);
// Appends `text` to `out` with the XML special characters escaped (for text and attributes).
void appendEscaped(QByteArray &out, const QString &text);
// Same for UTF-8 input.
void appendEscaped(QByteArray &out, const QByteArray &utf8);
// Appends a number in the shortest form that reads back to the same double.
void appendNumber(QByteArray &out, double value);
// Writes the same form at `out` (room for 32 characters needed); returns the end.
char *writeNumber(char *out, double value);

// Reads a cell reference such as "B12" or "$B$12" (letters, digits, or both) into `row` and
// `column`; a part that is absent leaves its value as it was. False when it is no reference.
bool parseCellRef(std::string_view text, int &row, int &column);

} // namespace tolvane::xml
