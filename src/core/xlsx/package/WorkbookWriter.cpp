/*
 * Serializes an in-memory workbook into a zipped spreadsheet package and returns the archive bytes
 * or an error. A file-local WorkbookWriter drives one save. It reserves the fixed part names, then
 * writes each sheet with its drawing and relationships, the workbook part, styles and shared
 * strings, cell images, media, carried parts, properties, package relationships and, last, the
 * content-types list. The free helpers build single XML pieces and rank element names, so that
 * generated and carried fragments come out in schema order. The package builder, the shared string
 * table and the relationship id sets are filled by earlier steps and read by later ones, so the
 * call order in run() matters.
 */
#include "core/xlsx/package/AppProperties.h"
#include "core/xlsx/package/PackageBuilder.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xlsx/package/SheetAnnotations.h"
#include "core/xlsx/package/SheetDataWriter.h"
#include "core/zip/ZipWriter.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipArchive.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <charconv>
#include <functional>

namespace tolvane {

namespace {

// Fixed XML declaration and content-type strings; the worksheet, workbook, styles and other
// constants are written into [Content_Types].xml overrides through PackageBuilder::add/open.
const char *const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const ctWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const ctWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char *const ctStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char *const ctSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char *const ctDrawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char *const ctCore = "application/vnd.openxmlformats-package.core-properties+xml";
const char *const ctApp = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
const char *const ctRels = "application/vnd.openxmlformats-package.relationships+xml";

// Builds a relationship type URI by appending the kind to the shared base, e.g. "worksheet" or
// "drawing".
QString relType(const char *kind)
{
    return QString::fromLatin1(package::relBase) + QString::fromLatin1(kind);
}

// Maps a media file extension to its MIME type, case-insensitively. For example "JPG" gives
// "image/jpeg", and an extension not listed, such as "png", falls through to "image/" plus the
// lowered extension, giving "image/png".
QString mediaContentType(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == u"jpg" || e == u"jpeg" || e == u"jpe")
        return QStringLiteral("image/jpeg");
    if (e == u"tif" || e == u"tiff")
        return QStringLiteral("image/tiff");
    if (e == u"emf")
        return QStringLiteral("image/x-emf");
    if (e == u"wmf")
        return QStringLiteral("image/x-wmf");
    if (e == u"svg")
        return QStringLiteral("image/svg+xml");
    if (e == u"ico")
        return QStringLiteral("image/x-icon");
    return QStringLiteral("image/") + e;
}

// Appends ` name="value"` with the value XML-escaped; the name is written raw, so callers pass
// plain attribute names.
void appendAttr(QByteArray &out, const char *name, const QString &value)
{
    out += ' ';
    out += name;
    out += "=\"";
    xml::appendEscaped(out, value);
    out += '"';
}

// Writes carried namespace declarations, skipping any name already present. `written` is taken by
// value, so the names inserted here stay local to this call. A duplicate in `carried` is written
// once, and a name the caller already emitted, such as "xmlns", is not repeated.
void appendNamespaces(QByteArray &out, const QList<std::pair<QString, QString>> &carried, QSet<QString> written)
{
    for (const auto &[name, value] : carried) {
        if (written.contains(name))
            continue;
        written.insert(name);
        appendAttr(out, name.toUtf8().constData(), value);
    }
}

// Sheet names in formulas: quoted unless plain letters, digits, '_' and '.', not starting
// with a digit and not reading as a cell reference.
QString quoteSheetName(const QString &name)
{
    // The plain pattern also admits one block of CJK ideographs besides ASCII letters. For example
    // "Sheet1" stays bare, "AB12" reads as a cell and becomes 'AB12', and O'Brien becomes
    // 'O''Brien' with the quote doubled.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_\\x{4E00}-\\x{9FFF}][A-Za-z0-9_.\\x{4E00}-\\x{9FFF}]*$"));
    static const QRegularExpression cellLike(
        QStringLiteral("^(?:[A-Za-z]{1,3}[0-9]+|[Rr][0-9]*[Cc][0-9]*|[Rr]|[Cc])$"));
    if (plain.match(name).hasMatch() && !cellLike.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Gives the position of a worksheet child element in schema order. A name not in the list gets
// extLst's rank minus one, the same rank as tableParts (36), so unknown fragments sort just before
// extLst. Stable sorting keeps them in their carried order relative to tableParts.
int worksheetRank(const QString &name)
{
    static const QHash<QString, int> ranks = [] {
        const char *order[] = {"sheetPr",
                               "dimension",
                               "sheetViews",
                               "sheetFormatPr",
                               "cols",
                               "sheetData",
                               "sheetCalcPr",
                               "sheetProtection",
                               "protectedRanges",
                               "scenarios",
                               "autoFilter",
                               "sortState",
                               "dataConsolidate",
                               "customSheetViews",
                               "mergeCells",
                               "phoneticPr",
                               "conditionalFormatting",
                               "dataValidations",
                               "hyperlinks",
                               "printOptions",
                               "pageMargins",
                               "pageSetup",
                               "headerFooter",
                               "rowBreaks",
                               "colBreaks",
                               "customProperties",
                               "cellWatches",
                               "ignoredErrors",
                               "smartTags",
                               "drawing",
                               "legacyDrawing",
                               "legacyDrawingHF",
                               "picture",
                               "oleObjects",
                               "controls",
                               "webPublishItems",
                               "tableParts",
                               "extLst"};
        QHash<QString, int> h;
        int i = 0;
        for (const char *n : order)
            h.insert(QString::fromLatin1(n), i++);
        return h;
    }();
    // Falls back to extLst's rank minus one for names the table does not hold.
    return ranks.value(name, ranks.value(QStringLiteral("extLst")) - 1);
}

// Gives the schema position of a workbook child element. Unknown names get -1, which lies outside
// every range writeWorkbookPart emits, so such fragments are not written.
int workbookRank(const QString &name)
{
    static const QHash<QString, int> ranks = [] {
        const char *order[] = {"fileVersion",    "fileSharing",
                               "workbookPr",     "workbookProtection",
                               "bookViews",      "sheets",
                               "functionGroups", "externalReferences",
                               "definedNames",   "calcPr",
                               "oleSize",        "customWorkbookViews",
                               "pivotCaches",    "smartTagPr",
                               "smartTagTypes",  "webPublishing",
                               "fileRecoveryPr", "webPublishObjects",
                               "extLst"};
        QHash<QString, int> h;
        int i = 0;
        for (const char *n : order)
            h.insert(QString::fromLatin1(n), i++);
        return h;
    }();
    return ranks.value(name, -1);
}

// Writes one colour element and nothing when the colour is unset. For RGB the value is hex-padded
// to eight upper-case digits: argb 0xFF0000 gives "ff0000", then "00ff0000", then "00FF0000". A
// tint is added only when it is non-zero.
void appendColor(QByteArray &out, const char *element, const StyleColor &c)
{
    if (!c.isSet())
        return;
    out += '<';
    out += element;
    switch (c.kind) {
    case StyleColor::Kind::Auto: out += " auto=\"1\""; break;
    case StyleColor::Kind::Rgb:
        out += " rgb=\"" + QByteArray::number(c.argb, 16).rightJustified(8, '0').toUpper() + '"';
        break;
    case StyleColor::Kind::Theme: out += " theme=\"" + QByteArray::number(c.index) + '"'; break;
    case StyleColor::Kind::Indexed: out += " indexed=\"" + QByteArray::number(c.index) + '"'; break;
    default: break;
    }
    if (c.tint != 0.0) {
        out += " tint=\"";
        xml::appendNumber(out, c.tint);
        out += '"';
    }
    out += "/>";
}

// Writes one border side. With `always` set the element is emitted even when empty, which the
// styles writer uses for left, right, top, bottom and diagonal. A style of "none" emits no style
// attribute, and a colour turns the element into an open/close pair with a nested color.
void appendSide(QByteArray &out, const char *name, const StyleBorderSide &s, bool always)
{
    if (!s.present && !always && s.style.isEmpty())
        return;
    out += '<';
    out += name;
    if (!s.style.isEmpty() && s.style != u"none")
        appendAttr(out, "style", s.style);
    if (s.color.isSet()) {
        out += '>';
        appendColor(out, "color", s.color);
        out += "</";
        out += name;
        out += '>';
    } else {
        out += "/>";
    }
}

// Writes one xf record. `withParent` adds xfId, which cellXfs entries carry and cellStyleXfs
// entries do not. Each apply* attribute is written only when its bit is set in applyGiven, with
// the value taken from the same bit of applyValues. The element is self-closed unless it has
// alignment or protection children.
void appendXf(QByteArray &out, const CellFormatRecord &r, bool withParent)
{
    out += "<xf numFmtId=\"" + QByteArray::number(r.numberFormatId) + "\" fontId=\"" + QByteArray::number(r.fontId)
        + "\" fillId=\"" + QByteArray::number(r.fillId) + "\" borderId=\"" + QByteArray::number(r.borderId) + '"';
    if (withParent)
        out += " xfId=\"" + QByteArray::number(r.parentId) + '"';
    if (r.quotePrefix)
        out += " quotePrefix=\"1\"";
    if (r.pivotButton)
        out += " pivotButton=\"1\"";
    static const std::pair<const char *, quint8> applies[] = {
        {"applyNumberFormat", CellFormatRecord::ApplyNumberFormat},
        {"applyFont", CellFormatRecord::ApplyFont},
        {"applyFill", CellFormatRecord::ApplyFill},
        {"applyBorder", CellFormatRecord::ApplyBorder},
        {"applyAlignment", CellFormatRecord::ApplyAlignment},
        {"applyProtection", CellFormatRecord::ApplyProtection}};
    for (const auto &[name, bit] : applies) {
        if (r.applyGiven & bit) {
            out += ' ';
            out += name;
            out += (r.applyValues & bit) ? "=\"1\"" : "=\"0\"";
        }
    }
    if (!r.hasAlignment && !r.hasProtection) {
        out += "/>";
        return;
    }
    out += '>';
    if (r.hasAlignment) {
        const StyleAlignment &a = r.alignment;
        out += "<alignment";
        if (!a.horizontal.isEmpty())
            appendAttr(out, "horizontal", a.horizontal);
        if (!a.vertical.isEmpty())
            appendAttr(out, "vertical", a.vertical);
        if (a.textRotation)
            out += " textRotation=\"" + QByteArray::number(a.textRotation) + '"';
        if (a.wrapText)
            out += " wrapText=\"1\"";
        if (a.indent)
            out += " indent=\"" + QByteArray::number(a.indent) + '"';
        if (a.relativeIndent)
            out += " relativeIndent=\"" + QByteArray::number(a.relativeIndent) + '"';
        if (a.justifyLastLine)
            out += " justifyLastLine=\"1\"";
        if (a.shrinkToFit)
            out += " shrinkToFit=\"1\"";
        if (a.readingOrder)
            out += " readingOrder=\"" + QByteArray::number(a.readingOrder) + '"';
        out += "/>";
    }
    if (r.hasProtection) {
        out += "<protection";
        if (!r.protection.locked)
            out += " locked=\"0\"";
        if (r.protection.hidden)
            out += " hidden=\"1\"";
        out += "/>";
    }
    out += "</xf>";
}

// Rebuilds the whole styles part from the style table in its schema order: number formats, fonts,
// fills, borders, style xfs, cell xfs, then carried cellStyles, dxfs, table styles, colours and
// extension XML. The count attributes are the list sizes, so they match the children written.
QByteArray stylesXml(const StyleTable &t)
{
    QByteArray out = xmlHeader;
    out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // "xmlns" is marked as already written so a carried default namespace does not duplicate the
    // one above.
    appendNamespaces(out, t.namespaces, {QStringLiteral("xmlns")});
    out += '>';
    if (!t.numberFormats.isEmpty()) {
        out += "<numFmts count=\"" + QByteArray::number(t.numberFormats.size()) + "\">";
        for (auto it = t.numberFormats.constBegin(); it != t.numberFormats.constEnd(); ++it) {
            out += "<numFmt numFmtId=\"" + QByteArray::number(it.key()) + '"';
            appendAttr(out, "formatCode", it.value());
            out += "/>";
        }
        out += "</numFmts>";
    }
    out += "<fonts count=\"" + QByteArray::number(t.fonts.size()) + "\">";
    for (const StyleFont &f : t.fonts) {
        out += "<font>";
        appendFontChildren(out, f, "name");
        out += "</font>";
    }
    out += "</fonts><fills count=\"" + QByteArray::number(t.fills.size()) + "\">";
    for (const StyleFill &f : t.fills) {
        out += "<fill>";
        // A fill with carried gradient XML is written verbatim in place of a patternFill.
        if (!f.gradientXml.isEmpty()) {
            out += f.gradientXml;
        } else {
            out += "<patternFill";
            if (!f.patternType.isEmpty())
                appendAttr(out, "patternType", f.patternType);
            if (f.foreground.isSet() || f.background.isSet()) {
                out += '>';
                appendColor(out, "fgColor", f.foreground);
                appendColor(out, "bgColor", f.background);
                out += "</patternFill>";
            } else {
                out += "/>";
            }
        }
        out += "</fill>";
    }
    out += "</fills><borders count=\"" + QByteArray::number(t.borders.size()) + "\">";
    for (const StyleBorder &b : t.borders) {
        out += "<border";
        if (b.diagonalUp)
            out += " diagonalUp=\"1\"";
        if (b.diagonalDown)
            out += " diagonalDown=\"1\"";
        if (!b.outline)
            out += " outline=\"0\"";
        out += '>';
        appendSide(out, "left", b.left, true);
        appendSide(out, "right", b.right, true);
        appendSide(out, "top", b.top, true);
        appendSide(out, "bottom", b.bottom, true);
        appendSide(out, "diagonal", b.diagonal, true);
        // Vertical and horizontal sides are optional and appear only when present or styled.
        appendSide(out, "vertical", b.vertical, false);
        appendSide(out, "horizontal", b.horizontal, false);
        out += "</border>";
    }
    out += "</borders><cellStyleXfs count=\"" + QByteArray::number(t.styleFormats.size()) + "\">";
    for (const CellFormatRecord &r : t.styleFormats)
        appendXf(out, r, false);
    out += "</cellStyleXfs><cellXfs count=\"" + QByteArray::number(t.cellFormats.size()) + "\">";
    for (const CellFormatRecord &r : t.cellFormats)
        appendXf(out, r, true);
    out += "</cellXfs>";
    out += t.cellStylesXml;
    if (!t.dxfs.isEmpty()) {
        out += "<dxfs count=\"" + QByteArray::number(t.dxfs.size()) + "\">";
        for (const QByteArray &d : t.dxfs)
            out += d;
        out += "</dxfs>";
    }
    out += t.tableStylesXml;
    out += t.colorsXml;
    out += t.extLstXml;
    out += "</styleSheet>";
    return out;
}

// Builds core properties. Empty text fields and invalid dates are left out, and dates are written
// in UTC ISO form with the W3CDTF type.
QByteArray coreXml(const DocumentProperties &p)
{
    QByteArray out = xmlHeader;
    out += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    auto element = [&](const char *name, const QString &value) {
        if (value.isEmpty())
            return;
        out += '<';
        out += name;
        out += '>';
        xml::appendEscaped(out, value);
        out += "</";
        out += name;
        out += '>';
    };
    element("dc:title", p.title);
    element("dc:subject", p.subject);
    element("dc:creator", p.creator);
    element("cp:keywords", p.keywords);
    element("dc:description", p.description);
    element("cp:lastModifiedBy", p.lastModifiedBy);
    element("cp:category", p.category);
    auto date = [&](const char *name, const QDateTime &d) {
        if (!d.isValid())
            return;
        out += '<';
        out += name;
        out += " xsi:type=\"dcterms:W3CDTF\">";
        out += d.toUTC().toString(Qt::ISODate).toUtf8();
        out += "</";
        out += name;
        out += '>';
    };
    date("dcterms:created", p.created);
    date("dcterms:modified", p.modified);
    out += "</cp:coreProperties>";
    return out;
}

// The bookViews element with tab indices that no longer name a sheet reset.
QByteArray bookViewsFixed(const QByteArray &fragment, int sheetCount, int firstVisible)
{
    // Parses the carried bookViews and resets any activeTab or firstSheet outside 0..sheetCount-1
    // to the first visible sheet. For example, with 3 sheets an activeTab of "5" or "-1" becomes
    // firstVisible. A fragment that fails to parse is replaced by a bare single workbookView.
    pugi::xml_document doc;
    if (!doc.load_buffer(fragment.constData(), size_t(fragment.size())))
        return QByteArrayLiteral("<bookViews><workbookView/></bookViews>");
    for (pugi::xml_node v = doc.document_element().first_child(); v; v = v.next_sibling()) {
        for (const char *name : {"activeTab", "firstSheet"}) {
            pugi::xml_attribute a = v.attribute(name);
            if (a && (a.as_int() >= sheetCount || a.as_int() < 0))
                a.set_value(firstVisible);
        }
    }
    return xml::print(doc.document_element());
}

// Writes one workbook as a package, part by part, in the order the sections below follow:
// names, worksheets (with their drawings), the workbook part, cell images, media and carried
// parts, properties, package relationships and content types.
class WorkbookWriter {
public:
    // The sheet list is taken once in order, and its positions serve as sheet indices for r:id
    // pairing, localSheetId and activeTab. m_styleCount bounds every style index written.
    WorkbookWriter(const Workbook &workbook, const SaveOptions &options)
        : m_workbook(workbook), m_options(options), m_sheets(workbook.sheetsInOrder()),
          m_pkg(workbook, options.level, options.compressed), m_styleCount(int(workbook.styles().cellFormats.size()))
    {}

    // Runs the save once, in the order the steps depend on. Names are reserved before any part is
    // named. Carried workbook relation ids go into the id set before sheets draw fresh ids. Sheets
    // are written before the workbook part because they fill m_sheetRelIds and the shared string
    // table. Content types come last because they gather every part added before them.
    Result<QByteArray> run()
    {
        // A workbook with no sheets fails before anything is written.
        if (m_sheets.isEmpty())
            return fail(QStringLiteral("工作簿中至少要有一张工作表"));
        reserveNames();
        findFirstVisible();
        for (const PartRelation &r : m_workbook.carried().relations)
            m_workbookRelIds.insert(r.id);
        for (Worksheet *sheet : m_sheets)
            writeSheet(*sheet);
        addWorkbookRelations();
        writeWorkbookPart();
        writeCellImages();
        writeMedia();
        m_pkg.writeCarried();
        writeProperties();
        writePackageRelations();
        writeContentTypes();
        // Any failure recorded by the package builder during the writes wins over finishing the
        // archive.
        if (m_pkg.failure)
            return std::unexpected(*m_pkg.failure);
        return m_pkg.zip.finish();
    }

private:
    // Maps a style index outside the cell format table to 0. With five formats, 7 and -1 both
    // become 0, and 3 stays 3.
    int safeStyle(int s) const { return s >= 0 && s < m_styleCount ? s : 0; }

    // ---- names: fixed names first, so that carried parts never take them
    void reserveNames()
    {
        // These fixed names are reserved before carried parts are named, so a carried part can
        // never claim one of them.
        for (const char *n : {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
                              "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml",
                              "xl/cellimages.xml", "xl/_rels/cellimages.xml.rels"})
            m_pkg.reserve(QString::fromLatin1(n));
        for (Worksheet *s : m_sheets) {
            // Chart, dialog and macro sheets keep their carried part name, so only ordinary
            // worksheets reserve sheetN.xml.
            if (!s->otherSheetPart())
                m_pkg.reserve(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s->sheetNumber()));
        }
        for (qsizetype i = 0; i < m_workbook.media().size(); ++i)
            m_pkg.reserve(m_pkg.mediaName(int(i)));
        if (m_workbook.theme())
            m_pkg.nameCarried(m_workbook.theme());
        // Link cells and notes join the hyperlinks, comments and VML that a sheet carries.
        for (Worksheet *s : m_sheets)
            m_annotated.insert(s, package::annotateSheet(*s));
        // Annotation must run before this loop, since the names given to carried targets include
        // the relations that annotateSheet adds.
        for (Worksheet *s : m_sheets) {
            m_pkg.nameCarried(s->otherSheetPart());
            m_pkg.nameCarried(m_annotated[s].relations);
            for (const AnchoredPicture &p : s->pictures())
                m_pkg.nameCarried(p.relations);
        }
        m_pkg.nameCarried(m_workbook.carried().relations);
        m_pkg.nameCarried(m_workbook.carried().packageRelations);
    }

    // At least one sheet must be visible.
    void findFirstVisible()
    {
        // Leaves m_firstVisible at -1 when every sheet is hidden. Later steps then force sheet 0
        // visible and use 0 as the active tab.
        for (int i = 0; i < m_sheets.size(); ++i) {
            if (m_sheets[i]->state() == SheetState::Visible) {
                m_firstVisible = i;
                break;
            }
        }
    }

    // ---- worksheets
    void writeSheet(Worksheet &sheet)
    {
        // Every sheet takes a workbook relationship id, in sheet order, so m_sheetRelIds[i] pairs
        // with m_sheets[i] in appendSheets.
        const QString id = uniqueId(m_workbookRelIds, &m_nextWorkbookRelId);
        m_sheetRelIds.append(id);
        // A non-worksheet sheet only gets a relationship here. Its type is chosen from a substring
        // of its content type, and anything that is neither chartsheet nor dialogsheet is treated
        // as a macrosheet.
        if (sheet.otherSheetPart()) {
            const QString &contentType = sheet.otherSheetPart()->contentType;
            const QString type = contentType.contains(u"chartsheet") ? relType("chartsheet")
                : contentType.contains(u"dialogsheet")               ? relType("dialogsheet")
                                                                     : relType("macrosheet");
            m_workbookRels.append(
                {id, type,
                 package::relativePath(QStringLiteral("xl"), m_pkg.carriedNames.value(sheet.otherSheetPart().get()))});
            return;
        }
        const QString partName = QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet.sheetNumber());
        m_workbookRels.append(
            {id, relType("worksheet"), QStringLiteral("worksheets/sheet%1.xml").arg(sheet.sheetNumber())});

        const package::SheetAnnotations &annotated = m_annotated[&sheet];
        QList<SheetFragment> fragments = annotated.fragments;
        // Ids already used by the sheet's relations are collected so that a drawing id added later
        // cannot collide with them.
        QSet<QString> sheetIds;
        for (const PartRelation &r : annotated.relations)
            sheetIds.insert(r.id);
        QList<RelEntry> sheetRels;
        for (const PartRelation &r : annotated.relations) {
            // Relations that the package builder rejects are dropped from the sheet's rels part.
            if (m_pkg.valid(r))
                sheetRels.append(m_pkg.relEntry(r, QStringLiteral("xl/worksheets")));
        }
        if (!sheet.pictures().isEmpty())
            writeDrawing(sheet, sheetIds, sheetRels, fragments);
        // Sorting by schema rank puts the appended drawing fragment among the carried ones; a
        // stable sort keeps equal ranks in their original order.
        std::stable_sort(fragments.begin(), fragments.end(), [](const SheetFragment &a, const SheetFragment &b) {
            return worksheetRank(a.name) < worksheetRank(b.name);
        });
        writeSheetPart(sheet, partName, fragments);
        // A rels part is only added when at least one relationship survived.
        if (!sheetRels.isEmpty())
            m_pkg.add(package::relsPathOf(partName), relsXml(sheetRels), QString());
    }

    // The drawing of pictures and other drawn objects, with the sheet's reference to it.
    void writeDrawing(const Worksheet &sheet, QSet<QString> &sheetIds, QList<RelEntry> &sheetRels,
                      QList<SheetFragment> &fragments)
    {
        // Reserving the free name at once means the next sheet's freeName call picks a different
        // drawing file.
        QString drawingName = m_pkg.freeName(QStringLiteral("xl/drawings/drawing1.xml"));
        m_pkg.reserve(drawingName);
        QString drawingId;
        // An id the sheet's carried relations already use cannot be taken again.
        QString wanted = sheet.drawingRelationId();
        // The sheet's recorded drawing id is reused when no carried relation already holds it;
        // otherwise a fresh id is taken from the same set, which is then updated.
        if (!wanted.isEmpty() && !sheetIds.contains(wanted)) {
            drawingId = wanted;
            sheetIds.insert(wanted);
        } else {
            drawingId = uniqueId(sheetIds);
        }
        sheetRels.append(
            {drawingId, relType("drawing"), package::relativePath(QStringLiteral("xl/worksheets"), drawingName)});
        fragments.append({QStringLiteral("drawing"), "<drawing r:id=\"" + drawingId.toUtf8() + "\"/>"});

        QByteArray d = xmlHeader;
        d += "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
        appendNamespaces(d, sheet.drawingNamespaces(), {QStringLiteral("xmlns:xdr"), QStringLiteral("xmlns:a")});
        d += '>';
        QList<RelEntry> drawingRels;
        QSet<QString> drawingRelIds;
        for (const AnchoredPicture &p : sheet.pictures()) {
            d += p.xml;
            for (const PartRelation &r : p.relations) {
                // Pictures that share a relation id contribute one rels entry, and invalid
                // relations are skipped.
                if (drawingRelIds.contains(r.id) || !m_pkg.valid(r))
                    continue;
                drawingRelIds.insert(r.id);
                drawingRels.append(m_pkg.relEntry(r, QStringLiteral("xl/drawings")));
            }
        }
        d += "</xdr:wsDr>";
        m_pkg.add(drawingName, d, QString::fromLatin1(ctDrawing));
        if (!drawingRels.isEmpty())
            m_pkg.add(package::relsPathOf(drawingName), relsXml(drawingRels), QString());
    }

    // The worksheet part; it goes to the zip writer in pieces of about `flushSize` bytes, so
    // that a large sheet is never held whole.
    void writeSheetPart(const Worksheet &sheet, const QString &partName, const QList<SheetFragment> &fragments)
    {
        // The buffer estimate is 32 bytes per row plus 48 per cell, capped near one flush. For
        // example, 1000 rows of 10 cells give 512000 + 4096 = 516096 bytes, below the cap of
        // 1048576 + 65536.
        qsizetype estimate = 0;
        for (const auto &[n, row] : sheet.rows())
            estimate += 32 + qsizetype(row.cells.size()) * 48;
        QByteArray out;
        out.reserve(std::min(estimate + 4096, flushSize + (64 << 10)));
        // The part is opened before any bytes are written, since writeSheetData may flush to it in
        // the middle of the sheet.
        m_pkg.open(partName, QString::fromLatin1(ctWorksheet));
        out += xmlHeader;
        out += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        appendNamespaces(out, sheet.namespaces(), {QStringLiteral("xmlns"), QStringLiteral("xmlns:r")});
        out += '>';
        auto writeFragments = [&](int fromRank, int toRank) {
            for (const SheetFragment &f : fragments) {
                int rank = worksheetRank(f.name);
                if (rank >= fromRank && rank < toRank)
                    out += f.xml;
            }
        };
        const int rankDimension = worksheetRank(QStringLiteral("dimension"));
        const int rankFormat = worksheetRank(QStringLiteral("sheetFormatPr"));
        const int rankColumns = worksheetRank(QStringLiteral("cols"));
        const int rankData = worksheetRank(QStringLiteral("sheetData"));
        const int rankMerge = worksheetRank(QStringLiteral("mergeCells"));
        // Carried fragments are written in rank bands around the generated elements. Ranks equal
        // to dimension, sheetFormatPr, cols, sheetData and mergeCells are skipped, so carried
        // copies of those elements are replaced by the generated ones.
        writeFragments(0, rankDimension);
        appendDimension(out, sheet);
        writeFragments(rankDimension + 1, rankFormat);
        appendSheetFormat(out, sheet.format());
        writeFragments(rankFormat + 1, rankColumns);
        appendColumns(out, sheet);
        writeFragments(rankColumns + 1, rankData);
        writeSheetData(out, sheet);
        writeFragments(rankData + 1, rankMerge);
        appendMergeCells(out, sheet);
        // 1000 is above every rank, so this band takes everything after mergeCells, unknown names
        // included.
        writeFragments(rankMerge + 1, 1000);
        out += "</worksheet>";
        m_pkg.write(out);
        m_pkg.close();
    }

    // The used range: readers take it as the sheet's extent (title row included), so the range
    // that was read is written again while it still covers every cell, else its union with the
    // cells; a sheet read without one gets the span of its cells.
    static void appendDimension(QByteArray &out, const Worksheet &sheet)
    {
        // For example, a read range of A1:D10 with cells spanning B2:F5 gives A1:F10. A one-cell
        // span is written as "C3" rather than "C3:C3", and no range and no cells give "A1".
        std::optional<MergedRange> used = sheet.cellSpan();
        if (auto read = MergedRange::parse(sheet.dimensionAsRead())) {
            if (used) {
                read->first.row = std::min(read->first.row, used->first.row);
                read->first.column = std::min(read->first.column, used->first.column);
                read->last.row = std::max(read->last.row, used->last.row);
                read->last.column = std::max(read->last.column, used->last.column);
            }
            used = read;
        }
        out += "<dimension ref=\"";
        out += used ? (used->first == used->last ? used->first.toString() : used->toString()).toLatin1()
                    : QByteArray("A1");
        out += "\"/>";
    }

    // The default row height falls back to 15 when it is not positive, and outline levels are
    // capped at 7.
    static void appendSheetFormat(QByteArray &out, const SheetFormat &f)
    {
        out += "<sheetFormatPr";
        if (f.baseColumnWidth)
            out += " baseColWidth=\"" + QByteArray::number(*f.baseColumnWidth) + '"';
        if (f.defaultColumnWidth) {
            out += " defaultColWidth=\"";
            xml::appendNumber(out, *f.defaultColumnWidth);
            out += '"';
        }
        out += " defaultRowHeight=\"";
        xml::appendNumber(out, f.defaultRowHeight > 0 ? f.defaultRowHeight : 15.0);
        out += '"';
        if (f.customHeight)
            out += " customHeight=\"1\"";
        if (f.zeroHeight)
            out += " zeroHeight=\"1\"";
        if (f.thickTop)
            out += " thickTop=\"1\"";
        if (f.thickBottom)
            out += " thickBottom=\"1\"";
        if (f.outlineLevelRow)
            out += " outlineLevelRow=\"" + QByteArray::number(std::min(f.outlineLevelRow, 7)) + '"';
        if (f.outlineLevelColumn)
            out += " outlineLevelCol=\"" + QByteArray::number(std::min(f.outlineLevelColumn, 7)) + '"';
        out += "/>";
    }

    // Columns: each run of equal neighbouring columns is one <col>.
    void appendColumns(QByteArray &out, const Worksheet &sheet) const
    {
        const std::map<int, ColumnRun> &runs = sheet.columnRuns();
        if (runs.empty())
            return;
        const SheetFormat &f = sheet.format();
        QByteArray cols;
        auto it = runs.begin();
        while (it != runs.end()) {
            // Neighbouring runs merge while each starts at max+1 with an equal Column. Runs
            // [1..2], [3..5] and [7] with the same settings give <col min=1 max=5> and <col min=7
            // max=7>, because 7 is not 6.
            int min = it->first, max = it->second.last;
            const Column c = it->second.column;
            auto next = std::next(it);
            while (next != runs.end() && next->first == max + 1 && next->second.column == c) {
                max = next->second.last;
                ++next;
            }
            it = next;
            // A run equal to a default Column carries nothing, so it is consumed but not written.
            if (c == Column())
                continue;
            cols += "<col min=\"" + QByteArray::number(min) + "\" max=\"" + QByteArray::number(max) + '"';
            // Width falls back to the sheet default, then to 9.140625, and is clamped to 0..255.
            double width = c.width ? *c.width : (f.defaultColumnWidth ? *f.defaultColumnWidth : 9.140625);
            cols += " width=\"";
            xml::appendNumber(cols, std::clamp(width, 0.0, 255.0));
            cols += '"';
            if (c.style)
                cols += " style=\"" + QByteArray::number(safeStyle(*c.style)) + '"';
            if (c.hidden)
                cols += " hidden=\"1\"";
            if (c.bestFit)
                cols += " bestFit=\"1\"";
            // An explicit width marks the column custom even when the flag itself was not set.
            if (c.customWidth || c.width)
                cols += " customWidth=\"1\"";
            if (c.outlineLevel)
                cols += " outlineLevel=\"" + QByteArray::number(std::min(c.outlineLevel, 7)) + '"';
            if (c.collapsed)
                cols += " collapsed=\"1\"";
            cols += "/>";
        }
        if (!cols.isEmpty())
            out += "<cols>" + cols + "</cols>";
    }

    void writeSheetData(QByteArray &out, const Worksheet &sheet)
    {
        out += "<sheetData>";
        // The data writer adds cell strings to m_strings, which writeWorkbookPart later writes out
        // as the shared strings part.
        SheetDataWriter data(out, m_strings);
        for (const auto &[number, row] : sheet.rows()) {
            Row attributes;
            attributes.height = row.height;
            attributes.customHeight = row.customHeight;
            // Row and cell styles pass through safeStyle so that no index points past cellXfs.
            attributes.style = row.style ? std::optional<int>(safeStyle(*row.style)) : std::nullopt;
            attributes.hidden = row.hidden;
            attributes.outlineLevel = row.outlineLevel;
            attributes.collapsed = row.collapsed;
            attributes.thickTop = row.thickTop;
            attributes.thickBottom = row.thickBottom;
            data.beginRow(number, &attributes);
            for (const Cell &cell : row.cells)
                data.writeCell(cell.column, cell.value, safeStyle(cell.style), cell.valueMetadata, cell.cellMetadata);
            data.endRow();
            // Once the buffer reaches flushSize (1 MiB) after a whole row, it is handed to the
            // open part and emptied. Rows are never split across flushes.
            if (out.size() >= flushSize) {
                m_pkg.write(out);
                out.resize(0);
            }
        }
        out += "</sheetData>";
    }

    static void appendMergeCells(QByteArray &out, const Worksheet &sheet)
    {
        if (sheet.mergedRanges().isEmpty())
            return;
        out += "<mergeCells count=\"" + QByteArray::number(sheet.mergedRanges().size()) + "\">";
        for (const MergedRange &m : sheet.mergedRanges())
            out += "<mergeCell ref=\"" + m.toString().toLatin1() + "\"/>";
        out += "</mergeCells>";
    }

    // ---- workbook-level relationships: sheets, theme, styles, cell images, strings, carried
    void addWorkbookRelations()
    {
        // These ids are drawn after the sheets' ids, so sheet relationships come first. Theme,
        // styles, cell images and shared strings each get a fresh id that avoids the carried ids
        // reserved in run().
        if (m_workbook.theme())
            m_workbookRels.append(
                {uniqueId(m_workbookRelIds, &m_nextWorkbookRelId), relType("theme"),
                 package::relativePath(QStringLiteral("xl"), m_pkg.carriedNames.value(m_workbook.theme().get()))});
        m_workbookRels.append(
            {uniqueId(m_workbookRelIds, &m_nextWorkbookRelId), relType("styles"), QStringLiteral("styles.xml")});
        m_workbookRels.append({uniqueId(m_workbookRelIds, &m_nextWorkbookRelId),
                               QString::fromLatin1(package::relCellImage), QStringLiteral("cellimages.xml")});
        m_workbookRels.append({uniqueId(m_workbookRelIds, &m_nextWorkbookRelId), relType("sharedStrings"),
                               QStringLiteral("sharedStrings.xml")});
        // Carried workbook relations keep the ids reserved in run(); invalid ones are dropped.
        for (const PartRelation &r : m_workbook.carried().relations) {
            if (m_pkg.valid(r))
                m_workbookRels.append(m_pkg.relEntry(r, QStringLiteral("xl")));
        }
    }

    // ---- workbook.xml, with its relationships, the styles and the shared strings
    void writeWorkbookPart()
    {
        QByteArray wb = xmlHeader;
        wb += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        appendNamespaces(wb, m_workbook.carried().namespaces, {QStringLiteral("xmlns"), QStringLiteral("xmlns:r")});
        wb += '>';
        QList<SheetFragment> wbFragments = m_workbook.carried().fragments;
        std::stable_sort(wbFragments.begin(), wbFragments.end(), [](const SheetFragment &a, const SheetFragment &b) {
            return workbookRank(a.name) < workbookRank(b.name);
        });
        auto writeWbFragments = [&](int from, int to) {
            for (const SheetFragment &f : wbFragments) {
                int rank = workbookRank(f.name);
                if (rank >= from && rank < to)
                    wb += f.name == u"bookViews"
                        ? bookViewsFixed(f.xml, int(m_sheets.size()), std::max(m_firstVisible, 0))
                        : f.xml;
            }
        };
        // fileVersion and fileSharing come before the generated workbookPr. Carried workbookPr,
        // sheets and definedNames fragments fall outside every band, so only the generated
        // versions appear.
        writeWbFragments(0, workbookRank(QStringLiteral("workbookPr")));
        wb += "<workbookPr";
        if (m_workbook.date1904())
            wb += " date1904=\"1\"";
        for (const auto &[name, value] : m_workbook.carried().workbookPrAttributes)
            appendAttr(wb, name.toUtf8().constData(), value);
        wb += "/>";
        writeWbFragments(workbookRank(QStringLiteral("workbookPr")) + 1, workbookRank(QStringLiteral("bookViews")));
        // A carried bookViews is written with its tab indices checked against the current sheet
        // count; without one, a single view opens on the first visible sheet, or 0 if none is
        // visible.
        bool hasBookViews = std::any_of(wbFragments.begin(), wbFragments.end(),
                                        [](const SheetFragment &f) { return f.name == u"bookViews"; });
        if (hasBookViews)
            writeWbFragments(workbookRank(QStringLiteral("bookViews")), workbookRank(QStringLiteral("sheets")));
        else
            wb += "<bookViews><workbookView activeTab=\"" + QByteArray::number(std::max(m_firstVisible, 0))
                + "\"/></bookViews>";
        appendSheets(wb);
        writeWbFragments(workbookRank(QStringLiteral("sheets")) + 1, workbookRank(QStringLiteral("definedNames")));
        appendDefinedNames(wb);
        writeWbFragments(workbookRank(QStringLiteral("definedNames")) + 1, 1000);
        wb += "</workbook>";
        m_pkg.add(QStringLiteral("xl/workbook.xml"), wb, QString::fromLatin1(ctWorkbook));
        m_pkg.add(QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml(m_workbookRels), QString());
        m_pkg.add(QStringLiteral("xl/styles.xml"), stylesXml(m_workbook.styles()), QString::fromLatin1(ctStyles));
        // Shared strings are streamed piece by piece into the open part and are complete only
        // because every sheet has been written first.
        m_pkg.open(QStringLiteral("xl/sharedStrings.xml"), QString::fromLatin1(ctSharedStrings));
        m_strings.writeXml([this](QByteArrayView piece) { m_pkg.write(piece); });
        m_pkg.close();
    }

    void appendSheets(QByteArray &wb) const
    {
        wb += "<sheets>";
        for (int i = 0; i < m_sheets.size(); ++i) {
            Worksheet *s = m_sheets[i];
            wb += "<sheet";
            appendAttr(wb, "name", s->name());
            wb += " sheetId=\"" + QByteArray::number(s->sheetNumber()) + '"';
            SheetState state = s->state();
            // When no sheet is visible, the first one is written visible so that the file still
            // opens.
            if (m_firstVisible < 0 && i == 0)
                state = SheetState::Visible;
            if (state == SheetState::Hidden)
                wb += " state=\"hidden\"";
            else if (state == SheetState::VeryHidden)
                wb += " state=\"veryHidden\"";
            wb += " r:id=\"" + m_sheetRelIds[i].toUtf8() + "\"/>";
        }
        wb += "</sheets>";
    }

    // Print areas (one per sheet that has one), then the other defined names.
    void appendDefinedNames(QByteArray &wb) const
    {
        QByteArray names;
        for (int i = 0; i < m_sheets.size(); ++i) {
            if (m_sheets[i]->printArea().isEmpty())
                continue;
            QStringList ranges;
            for (const QString &r : m_sheets[i]->printArea().split(u',', Qt::SkipEmptyParts))
                ranges.append(quoteSheetName(m_sheets[i]->name()) + u'!' + r.trimmed());
            names += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" + QByteArray::number(i) + "\">";
            xml::appendEscaped(names, ranges.join(u','));
            names += "</definedName>";
        }
        for (const DefinedName &d : m_workbook.definedNames()) {
            int local = -1;
            if (d.localSheet) {
                // A name scoped to a sheet that is not in the written list is dropped instead of
                // being given a wrong index.
                local = int(m_sheets.indexOf(d.localSheet));
                if (local < 0)
                    continue;
            }
            names += "<definedName";
            appendAttr(names, "name", d.name);
            for (const auto &[name, value] : d.attributes)
                appendAttr(names, name.toUtf8().constData(), value);
            if (local >= 0)
                names += " localSheetId=\"" + QByteArray::number(local) + '"';
            names += '>';
            xml::appendEscaped(names, d.formula);
            names += "</definedName>";
        }
        // The definedNames element is left out when there is nothing to write.
        if (!names.isEmpty())
            wb += "<definedNames>" + names + "</definedNames>";
    }

    // ---- cell images (always written)
    void writeCellImages()
    {
        // The cell-images part and its rels are always added, even when empty, since
        // addWorkbookRelations always points at cellimages.xml.
        QByteArray ci = xmlHeader;
        ci += "<etc:cellImages xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
              "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
              "xmlns:etc=\"http://www.wps.cn/officeDocument/2017/etCustomData\">";
        int i = 0;
        for (const CellImage &image : m_workbook.cellImages()) {
            // Picture ids count from 1 in list order.
            ++i;
            ci += "<etc:cellImage><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + QByteArray::number(i) + "\"";
            appendAttr(ci, "name", image.name);
            if (!image.description.isEmpty())
                appendAttr(ci, "descr", image.description);
            ci += "/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
                  "<xdr:blipFill><a:blip";
            appendAttr(ci, "r:embed", image.relationshipId);
            ci += " cstate=\"print\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
                  "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\""
                + QByteArray::number(image.extentCx) + "\" cy=\"" + QByteArray::number(image.extentCy)
                + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic></etc:cellImage>";
        }
        ci += "</etc:cellImages>";
        m_pkg.add(QStringLiteral("xl/cellimages.xml"), ci, QString::fromLatin1(package::ctCellImages));
        QList<RelEntry> rels;
        for (const auto &[id, target] : m_workbook.cellImageRelations())
            rels.append({id, relType("image"), target});
        m_pkg.add(QStringLiteral("xl/_rels/cellimages.xml.rels"), relsXml(rels), QString());
    }

    // ---- media: pictures already compressed are stored
    void writeMedia()
    {
        // Media names were reserved in reserveNames; they are also recorded in lower case in
        // usedNames. PNG, JPEG, GIF and WebP are stored without deflate even when compression is
        // on, and other media follow the compressed option.
        for (qsizetype i = 0; i < m_workbook.media().size(); ++i) {
            const MediaImage &m = m_workbook.media()[i];
            const QString e = m.extension.toLower();
            bool alreadyCompressed = e == u"png" || e == u"jpeg" || e == u"jpg" || e == u"gif" || e == u"webp";
            m_pkg.usedNames.insert(m_pkg.mediaName(int(i)).toLower());
            m_pkg.keep(m_pkg.zip.add(m_pkg.mediaName(int(i)), m.bytes, m_options.compressed && !alreadyCompressed));
            // Each extension gets one Default content type, and the first one registered is kept.
            if (!m_pkg.defaults.contains(e))
                m_pkg.defaults.insert(e, mediaContentType(e));
        }
    }

    // ---- document properties
    void writeProperties()
    {
        DocumentProperties props = m_workbook.properties();
        // A workbook with no creation time gets the current UTC time with milliseconds dropped, so
        // the ISO string has no fraction. Only in that case are an unset modified time and an
        // empty creator filled, the creator with a fixed name.
        if (!props.created.isValid()) {
            QDateTime now = QDateTime::currentDateTimeUtc();
            now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
            props.created = now;
            if (!props.modified.isValid())
                props.modified = now;
            if (props.creator.isEmpty())
                props.creator = QStringLiteral("Tolvane");
        }
        m_pkg.add(QStringLiteral("docProps/core.xml"), coreXml(props), QString::fromLatin1(ctCore));
        QList<SheetTitle> titles;
        // Each sheet title is passed with a flag telling whether the sheet is a chartsheet, judged
        // by its carried content type.
        for (const Worksheet *s : m_sheets)
            titles.append({s->name(), s->otherSheetPart() && s->otherSheetPart()->contentType.contains(u"chartsheet")});
        m_pkg.add(QStringLiteral("docProps/app.xml"), appPropertiesXml(m_workbook.carried().appProperties, titles),
                  QString::fromLatin1(ctApp));
    }

    // ---- package relationships
    void writePackageRelations()
    {
        // Carried package relation ids are gathered first, so the three generated relationships
        // get ids that do not clash with them.
        QList<RelEntry> rels;
        QSet<QString> ids;
        for (const PartRelation &r : m_workbook.carried().packageRelations)
            ids.insert(r.id);
        rels.append({uniqueId(ids), relType("officeDocument"), QStringLiteral("xl/workbook.xml")});
        rels.append(
            {uniqueId(ids), QString::fromLatin1(package::relCoreProperties), QStringLiteral("docProps/core.xml")});
        rels.append(
            {uniqueId(ids), QString::fromLatin1(package::relExtendedProperties), QStringLiteral("docProps/app.xml")});
        for (const PartRelation &r : m_workbook.carried().packageRelations) {
            if (m_pkg.valid(r))
                rels.append(m_pkg.relEntry(r, QString()));
        }
        m_pkg.add(QStringLiteral("_rels/.rels"), relsXml(rels), QString());
    }

    // ---- content types, as the archive's first entry
    void writeContentTypes()
    {
        QByteArray ct = xmlHeader;
        ct += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"";
        ct += ctRels;
        // rels and xml Defaults are always written first, and later map entries for them are
        // skipped so that they are not duplicated. The remaining extensions are sorted, which
        // gives the same output for the same input.
        ct += "\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        QStringList exts = m_pkg.defaults.keys();
        std::sort(exts.begin(), exts.end());
        for (const QString &e : exts) {
            if (e == u"rels" || e == u"xml")
                continue;
            ct += "<Default";
            appendAttr(ct, "Extension", e);
            appendAttr(ct, "ContentType", m_pkg.defaults.value(e));
            ct += "/>";
        }
        for (const auto &[name, type] : m_pkg.overrides) {
            // Parts added with an empty content type, such as rels parts, get no Override.
            if (type.isEmpty())
                continue;
            ct += "<Override";
            appendAttr(ct, "PartName", name);
            appendAttr(ct, "ContentType", type);
            ct += "/>";
        }
        ct += "</Types>";
        // The list is prepended so that it becomes the archive's first entry, even though it is
        // built last.
        m_pkg.keep(m_pkg.zip.prepend(QStringLiteral("[Content_Types].xml"), ct, m_options.compressed));
    }

    // Size in bytes at which a streamed part's buffer is flushed to the archive.
    static constexpr qsizetype flushSize = 1 << 20;

    const Workbook &m_workbook;
    const SaveOptions &m_options;
    const QList<Worksheet *> m_sheets;
    PackageBuilder m_pkg;
    SharedStringTable m_strings;
    const int m_styleCount;
    // -1 while no sheet is visible; otherwise the index of the first visible sheet in m_sheets.
    int m_firstVisible = -1;
    QList<RelEntry> m_workbookRels;
    QSet<QString> m_workbookRelIds;
    int m_nextWorkbookRelId = 1; // every rId below it is in m_workbookRelIds
    // Parallel to m_sheets: the workbook relationship id of each sheet, in the same order.
    QList<QString> m_sheetRelIds;
    // Each sheet's relations and settings with its link cells and notes added.
    QHash<const Worksheet *, package::SheetAnnotations> m_annotated;
};

} // namespace

// Builds a writer for a single save and runs it; the writer holds references to the workbook and
// options only while it runs.
Result<QByteArray> saveWorkbook(const Workbook &workbook, const SaveOptions &options)
{
    return WorkbookWriter(workbook, options).run();
}

} // namespace tolvane
