#pragma once

#include "core/text/Error.h"
#include "core/xlsx/model/CellValue.h"
#include "core/zip/ZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace tolvane::decoding {

// How the package's readers turn the texts of a workbook's parts into values: the full
// workbook reader and the fast record reader both decode through these functions, so that a
// file reads the same through either.

// True for the XML Schema boolean true as written in the parts ("1", "true"; "on" from some producers).
bool truthy(std::string_view text);
// A whole number: leading spaces allowed, trailing text ignored; `fallback` when there is none.
int intValue(std::string_view text, int fallback = 0);
// A decimal number: surrounding white space and a leading '+' allowed, nothing else after
// it; `fallback` when the text is no number.
double doubleValue(std::string_view text, double fallback);
// The text with its _xHHHH_ escapes (exactly four hexadecimal digits) decoded.
QString decodeEscapes(QStringView text);
// UTF-8 text of a part with its _xHHHH_ escapes decoded.
QString decodeText(std::string_view utf8);

// Where an XML scan of a part may start (past a UTF-8 byte order mark), or -1 when the part
// is not plain UTF-8 (another encoding is declared or used) and needs a full parser.
qsizetype scanStart(const QByteArray &data);

// A relationship of a part as read from its .rels part.
struct Relation {
    QString id;
    QString type;
    QString target;    // resolved to a part name (internal), or as written (external)
    QString rawTarget; // the Target attribute as written
    bool external = false;
};
// The relationships of a part ("" for the package's own), in the order written; an empty list
// when it has none, an error when its .rels part cannot be parsed or is damaged.
Result<QList<Relation>> readRelations(ZipArchive &zip, const QString &partName);
// The relationship with that id (the first one when a damaged file repeats it), or null.
const Relation *findRelation(const QList<Relation> &relations, const QString &id);

// A color element (rgb, theme, indexed or auto, with tint).
StyleColor parseColor(const pugi::xml_node &node);
// The children of a font or rPr element.
StyleFont parseFont(const pugi::xml_node &node);
// Text or rich text of an <si> or <is> element.
CellValue parseStringItem(const pugi::xml_node &item);

// How much of a rich text the shared strings keep.
enum class RunFormat { Keep, PlainText };
// Scans the shared strings part: each <si> as a text value, or a rich text when it has runs
// with fonts and `runs` is Keep. None when the part is not plain UTF-8 well-formed XML.
std::optional<std::vector<CellValue>> scanSharedStrings(const QByteArray &data, RunFormat runs);
// Scans the shared strings part as scanSharedStrings does with RunFormat::PlainText, without
// keeping the items: `expect` gets the number of items the part declares (when it declares
// one, before the first item), `item` each item's text in order, a view valid during the call.
// False when the part is not plain UTF-8 well-formed XML.
bool scanSharedTexts(const QByteArray &data, const std::function<void(qsizetype declared)> &expect,
                     const std::function<void(QStringView text)> &item);
// The shared strings read from a parsed part (for parts the scan refuses).
std::vector<CellValue> sharedStringsOf(const pugi::xml_document &doc);

// The value of a cell from its type attribute, the text of its <v> element (null when the
// cell has none) and, for an inline string, the value of its <is> element (null when none).
// Shared strings are looked up by index. A plain number gives a number: dates by style are
// the caller's.
CellValue cellValue(std::string_view type, const std::string_view *value, const std::vector<CellValue> &sharedStrings,
                    const CellValue *inlineValue, bool date1904);

} // namespace tolvane::decoding
