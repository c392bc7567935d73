/*
 * Reads the parts of a package that a scan of its first sheet needs. SheetFormats takes the number
 * format id of each xf under cellXfs (a style index is the xf's position) and the custom codes
 * under numFmts, and code() maps a style to its format code. locate() follows the package
 * relations to the single office document, reads date1904 and the first sheet's id from the
 * workbook, and resolves that id through the workbook's relations. Any layout it does not handle
 * makes locate() return none.
 */
#include "core/xlsx/records/FirstSheetParts.h"

#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipArchive.h"

#include <cstring>

namespace tolvane {

using xml::attr;
using xml::is;
using xml::localName;

QString SheetFormats::code(int style) const
{
    // A style outside the list uses style 0's format, or id 0 when there are no xfs. With {0, 14},
    // style 5 gives id 0.
    const int id = numberFormatOf.value(style, numberFormatOf.value(0, 0));
    // A custom code takes precedence over the built-in code with the same id.
    auto it = custom.constFind(id);
    if (it != custom.constEnd())
        return *it;
    const QString builtin = NumberFormat::builtinCode(id);
    return builtin.isEmpty() ? QStringLiteral("General") : builtin;
}

bool SheetFormats::read(ZipArchive &zip, const QString &partName)
{
    // An empty name means there is no styles part, which counts as success with nothing read.
    if (partName.isEmpty())
        return true;
    // An empty result is a failed load; a null entry means the part is missing, which is not an
    // error.
    auto loaded = zip.load(partName);
    if (!loaded)
        return false;
    const ZipEntry *entry = *loaded;
    if (!entry)
        return true;
    pugi::xml_document doc;
    if (!xml::parse(doc, entry->data, partName))
        return false;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (is(n, "numFmts")) {
            for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
                // With duplicate numFmtIds, QMap::insert keeps the last code.
                if (is(f, "numFmt"))
                    custom.insert(attr(f, "numFmtId").as_int(), QString::fromUtf8(attr(f, "formatCode").value()));
            }
        } else if (is(n, "cellXfs")) {
            for (pugi::xml_node x = n.first_child(); x; x = x.next_sibling()) {
                // An xf without numFmtId gets the default 0 that is passed to intValue.
                if (is(x, "xf"))
                    numberFormatOf.append(decoding::intValue(attr(x, "numFmtId").value(), 0));
            }
        }
    }
    return true;
}

std::optional<FirstSheetParts> FirstSheetParts::locate(ZipArchive &zip)
{
    auto packageRelations = decoding::readRelations(zip, QString());
    if (!packageRelations)
        return std::nullopt;
    QString workbookPart;
    int officeDocuments = 0;
    for (const decoding::Relation &r : std::as_const(*packageRelations)) {
        if (package::relationKind(r.type) != u"officeDocument")
            continue;
        // External office documents are counted too, so an external one beside an internal one
        // also makes two.
        ++officeDocuments;
        if (!r.external)
            workbookPart = r.target;
    }
    // Several office documents or none: leave the choice to the full reader.
    if (officeDocuments != 1)
        return std::nullopt;
    auto loaded = zip.load(workbookPart);
    if (!loaded || !*loaded)
        return std::nullopt;
    const ZipEntry *workbookEntry = *loaded;
    // From here on, the archive's own name for the workbook entry is used, including when its
    // relations are read.
    workbookPart = workbookEntry->name;
    pugi::xml_document workbookDoc;
    if (!xml::parse(workbookDoc, workbookEntry->data, workbookPart))
        return std::nullopt;
    const pugi::xml_node root = workbookDoc.document_element();
    // Only the root's local name is compared, so any namespace prefix is accepted.
    if (std::strcmp(localName(root.name()), "workbook") != 0)
        return std::nullopt;
    FirstSheetParts found;
    QString firstSheetId;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (is(n, "workbookPr"))
            found.date1904 = decoding::truthy(attr(n, "date1904").value());
        else if (is(n, "sheets") && firstSheetId.isEmpty()) {
            for (pugi::xml_node s = n.first_child(); s; s = s.next_sibling()) {
                if (is(s, "sheet")) {
                    firstSheetId = QString::fromUtf8(attr(s, "id").value());
                    break;
                }
            }
        }
    }
    auto workbookRelations = decoding::readRelations(zip, workbookPart);
    if (!workbookRelations || firstSheetId.isEmpty())
        return std::nullopt;
    const decoding::Relation *sheetRelation = decoding::findRelation(*workbookRelations, firstSheetId);
    // The first sheet must be an internal worksheet; anything else is left to the full reader.
    if (!sheetRelation || sheetRelation->external || package::relationKind(sheetRelation->type) != u"worksheet")
        return std::nullopt;
    found.sheetPart = sheetRelation->target;
    // When several styles or sharedStrings relations exist, the last one wins.
    for (const decoding::Relation &r : std::as_const(*workbookRelations)) {
        if (r.external)
            continue;
        const QString kind = package::relationKind(r.type);
        if (kind == u"styles")
            found.stylesPart = r.target;
        else if (kind == u"sharedStrings")
            found.sharedStringsPart = r.target;
    }
    return found;
}

} // namespace tolvane
