/*
 * Detects a workbook package in Strict form and installs a load-time transform on the archive. The
 * transform rewrites Strict namespace and relationship-type names in XML-like parts to their
 * transitional equivalents. Detection looks only at the root relationships part, checking for the
 * Strict officeDocument relationship type. After that, each part is rewritten the first time it is
 * loaded, by plain byte replacement through the pairs in strictNames, taken in table order.
 */
#include "core/xlsx/package/StrictNamespaces.h"

#include <QByteArray>

namespace tolvane::package {

namespace {

// Strict names and their transitional counterparts; the longer names that share a beginning
// with a shorter one come first.
constexpr std::pair<const char *, const char *> strictNames[] = {
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/customProperties",
     "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"},
    {"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes",
     "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"},
    {"http://purl.oclc.org/ooxml/officeDocument/sharedTypes",
     "http://schemas.openxmlformats.org/officeDocument/2006/sharedTypes"},
    {"http://purl.oclc.org/ooxml/officeDocument/customXml",
     "http://schemas.openxmlformats.org/officeDocument/2006/customXml"},
    {"http://purl.oclc.org/ooxml/officeDocument/bibliography",
     "http://schemas.openxmlformats.org/officeDocument/2006/bibliography"},
    {"http://purl.oclc.org/ooxml/officeDocument/math", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing",
     "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
    {"http://purl.oclc.org/ooxml/drawingml/chartDrawing",
     "http://schemas.openxmlformats.org/drawingml/2006/chartDrawing"},
    {"http://purl.oclc.org/ooxml/drawingml/chart", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"http://purl.oclc.org/ooxml/drawingml/picture", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"http://purl.oclc.org/ooxml/drawingml/diagram", "http://schemas.openxmlformats.org/drawingml/2006/diagram"},
    {"http://purl.oclc.org/ooxml/drawingml/lockedCanvas",
     "http://schemas.openxmlformats.org/drawingml/2006/lockedCanvas"},
    {"http://purl.oclc.org/ooxml/drawingml/compatibility",
     "http://schemas.openxmlformats.org/drawingml/2006/compatibility"},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing",
     "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"http://purl.oclc.org/ooxml/schemaLibrary/main", "http://schemas.openxmlformats.org/schemaLibrary/2006/main"},
};

// Case-insensitive suffix test. Only .xml, .rels and .vml parts are rewritten, so media and other
// binary parts are left as stored.
bool isXmlPart(const QString &name)
{
    return name.endsWith(u".xml", Qt::CaseInsensitive) || name.endsWith(u".rels", Qt::CaseInsensitive)
        || name.endsWith(u".vml", Qt::CaseInsensitive);
}

} // namespace

bool mapStrictToTransitional(ZipArchive &zip)
{
    // A damaged relationships part is not looked into here: reading it gives the error.
    auto rootRels = zip.load(QStringLiteral("_rels/.rels"));
    // A root relationships part that is absent, fails to load, or lacks the Strict officeDocument
    // type leaves the archive untouched and returns false.
    if (!rootRels || !*rootRels
        || !(*rootRels)->data.contains("http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"))
        return false;
    // The parts are mapped as they are loaded, so that parts never read are never inflated.
    zip.setLoadedTransform([](ZipEntry &e) {
        // A part without the Strict prefix anywhere skips the replacement loop entirely.
        if (!isXmlPart(e.name) || !e.data.contains("http://purl.oclc.org/ooxml/"))
            return;
        // Replacement runs in table order, which is why longer names come first. If the bare
        // relationships prefix were replaced first, the extendedProperties type would become the
        // transitional prefix followed by /extendedProperties. Its own entry, which maps to a
        // hyphenated name, would then no longer match.
        for (const auto &[strict, transitional] : strictNames)
            e.data.replace(strict, transitional);
    });
    return true;
}

} // namespace tolvane::package
