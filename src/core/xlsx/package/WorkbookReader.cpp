/*
 * Reads an xlsx package into a Workbook model. It opens the zip (with Strict names mapped) and
 * reads the content types and root relationships. It then locates the workbook part, collects
 * media and document properties, reads styles, shared strings and cell images, and lists and reads
 * the sheets. Finally it reads defined names and carries every other part, unparsed, together with
 * its relationships. m_skipParts keeps parts the model rebuilds from being carried, and m_carried
 * shares each carried part among all that refer to it. m_mediaByPath maps media paths to image
 * indexes, and m_damage records the first part that failed to load. Order matters: media before
 * any relationship is carried, styles and strings before sheets, sheets before defined names.
 */
#include "core/xlsx/package/WorkbookReader.h"

#include "core/xlsx/package/PackagePaths.h"
#include "core/xlsx/package/SheetAnnotations.h"
#include "core/xlsx/package/SheetDataReader.h"
#include "core/xlsx/package/StrictNamespaces.h"
#include "core/xml/XmlUtil.h"

#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <functional>

namespace tolvane {

using decoding::findRelation;
using decoding::intValue;
using decoding::parseColor;
using decoding::parseFont;
using decoding::readRelations;
using decoding::truthy;
using xml::attr;
using xml::child;
using xml::is;
using xml::localName;

namespace {

// Thin wrapper that gives the decoding helper a default fallback of 0.0.
double doubleValue(std::string_view text, double fallback = 0.0)
{
    return decoding::doubleValue(text, fallback);
}

// A missing attribute gives `fallback`; a present one is judged by truthy, whatever the fallback.
bool boolAttr(const pugi::xml_node &n, const char *name, bool fallback)
{
    pugi::xml_attribute a = attr(n, name);
    return a ? truthy(a.value()) : fallback;
}

// A gradient fill is kept as its printed XML and its pattern fields stay default. A fill with
// neither child gives a default StyleFill.
StyleFill parseFill(const pugi::xml_node &n)
{
    StyleFill f;
    if (pugi::xml_node g = child(n, "gradientFill")) {
        f.gradientXml = xml::print(g);
        return f;
    }
    pugi::xml_node p = child(n, "patternFill");
    if (!p)
        return f;
    f.patternType = QString::fromUtf8(attr(p, "patternType").value());
    f.foreground = parseColor(child(p, "fgColor"));
    f.background = parseColor(child(p, "bgColor"));
    return f;
}

// An absent side returns present == false. Style "none" is stored as an empty style but still
// marks the side present.
StyleBorderSide parseSide(const pugi::xml_node &n)
{
    StyleBorderSide s;
    if (!n)
        return s;
    s.present = true;
    s.style = QString::fromUtf8(attr(n, "style").value());
    if (s.style == u"none")
        s.style.clear();
    s.color = parseColor(child(n, "color"));
    return s;
}

StyleBorder parseBorder(const pugi::xml_node &n)
{
    StyleBorder b;
    b.diagonalUp = boolAttr(n, "diagonalUp", false);
    b.diagonalDown = boolAttr(n, "diagonalDown", false);
    // outline defaults to true when the attribute is missing, unlike the diagonal flags.
    b.outline = boolAttr(n, "outline", true);
    // The start and end names are read when left and right are absent.
    b.left = parseSide(child(n, "left") ? child(n, "left") : child(n, "start"));
    b.right = parseSide(child(n, "right") ? child(n, "right") : child(n, "end"));
    b.top = parseSide(child(n, "top"));
    b.bottom = parseSide(child(n, "bottom"));
    b.diagonal = parseSide(child(n, "diagonal"));
    b.vertical = parseSide(child(n, "vertical"));
    b.horizontal = parseSide(child(n, "horizontal"));
    return b;
}

CellFormatRecord parseXf(const pugi::xml_node &n)
{
    CellFormatRecord r;
    r.numberFormatId = intValue(attr(n, "numFmtId").value());
    r.fontId = intValue(attr(n, "fontId").value());
    r.fillId = intValue(attr(n, "fillId").value());
    r.borderId = intValue(attr(n, "borderId").value());
    r.parentId = intValue(attr(n, "xfId").value());
    r.quotePrefix = boolAttr(n, "quotePrefix", false);
    r.pivotButton = boolAttr(n, "pivotButton", false);
    static const std::pair<const char *, quint8> applies[] = {
        {"applyNumberFormat", CellFormatRecord::ApplyNumberFormat},
        {"applyFont", CellFormatRecord::ApplyFont},
        {"applyFill", CellFormatRecord::ApplyFill},
        {"applyBorder", CellFormatRecord::ApplyBorder},
        {"applyAlignment", CellFormatRecord::ApplyAlignment},
        {"applyProtection", CellFormatRecord::ApplyProtection}};
    // applyGiven records which apply attributes appear and applyValues which of them are true. For
    // example, applyFont="0" sets the font bit in applyGiven only, so "absent" and "false" stay
    // distinguishable.
    for (const auto &[name, bit] : applies) {
        if (pugi::xml_attribute a = attr(n, name)) {
            r.applyGiven |= bit;
            if (truthy(a.value()))
                r.applyValues |= bit;
        }
    }
    if (pugi::xml_node a = child(n, "alignment")) {
        r.hasAlignment = true;
        r.alignment.horizontal = QString::fromUtf8(attr(a, "horizontal").value());
        r.alignment.vertical = QString::fromUtf8(attr(a, "vertical").value());
        r.alignment.textRotation = intValue(attr(a, "textRotation").value());
        r.alignment.wrapText = boolAttr(a, "wrapText", false);
        r.alignment.indent = intValue(attr(a, "indent").value());
        r.alignment.relativeIndent = intValue(attr(a, "relativeIndent").value());
        r.alignment.justifyLastLine = boolAttr(a, "justifyLastLine", false);
        r.alignment.shrinkToFit = boolAttr(a, "shrinkToFit", false);
        r.alignment.readingOrder = intValue(attr(a, "readingOrder").value());
    }
    if (pugi::xml_node p = child(n, "protection")) {
        r.hasProtection = true;
        // locked defaults to true and hidden to false when the protection element omits them.
        r.protection.locked = boolAttr(p, "locked", true);
        r.protection.hidden = boolAttr(p, "hidden", false);
    }
    return r;
}

// True when a relationship read from the package is written back: its target is a part
// carried or written, a media image, an external address or a target that names no part.
bool kept(const PartRelation &r)
{
    // A relationship is kept when carryRelation resolved it one way: an external target, a media
    // image, a carried part, or a verbatim target.
    return r.external || r.part || r.mediaIndex >= 0 || !r.verbatimTarget.isEmpty();
}

bool isMediaName(const QString &file, QString *name, QString *ext)
{
    // Only a flat name of letters and digits with a 3- or 4-character extension matches.
    // "image1.png" passes; "image 1.png", "a.b.png" and anything in a subfolder do not, and such
    // files are ignored.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9]+)\\.([A-Za-z0-9]{3,4})$"));
    auto m = re.match(file);
    if (!m.hasMatch())
        return false;
    *name = m.captured(1);
    *ext = m.captured(2);
    return true;
}

QString unquoteSheet(QString s)
{
    // Strips outer quotes and undoubles inner ones: 'It''s' gives It's. A lone quote (size 1) is
    // returned as is.
    if (s.size() >= 2 && s.startsWith(u'\'') && s.endsWith(u'\'')) {
        s = s.mid(1, s.size() - 2);
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return s;
}

// Splits a defined-name text at commas outside quotes and parentheses.
QStringList splitRanges(const QString &text)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    int depth = 0;
    // A doubled quote flips `quoted` twice and leaves it unchanged. For example,
    // 'A,B'!$A$1,Sheet2!$B$2 splits into two parts; a comma inside parentheses never splits.
    for (QChar c : text) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        if (c == u',' && !quoted && depth == 0) {
            parts.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is always appended, so an empty text gives one empty part.
    parts.append(cur);
    return parts;
}

// An extLst as written, without empty <ext> elements (which the schema does not allow).
QByteArray printExtLst(pugi::xml_node n)
{
    // Removes empty element children from the parsed tree itself, so the node is changed for any
    // later reader of it.
    for (pugi::xml_node e = n.first_child(); e;) {
        pugi::xml_node next = e.next_sibling();
        if (e.type() == pugi::node_element && !e.first_child())
            n.remove_child(e);
        e = next;
    }
    // An empty array tells callers there is nothing worth keeping.
    return n.first_child() ? xml::print(n) : QByteArray();
}

// The sheet's default sizes and outline summary.
SheetFormat sheetFormatOf(const pugi::xml_node &n)
{
    SheetFormat f;
    f.present = true;
    // A missing default row height reads as 15. Default and base column widths are set only when
    // their attributes are present, and an unreadable base width gives 8.
    f.defaultRowHeight = doubleValue(attr(n, "defaultRowHeight").value(), 15.0);
    if (pugi::xml_attribute a = attr(n, "defaultColWidth"))
        f.defaultColumnWidth = doubleValue(a.value());
    if (pugi::xml_attribute a = attr(n, "baseColWidth"))
        f.baseColumnWidth = intValue(a.value(), 8);
    f.customHeight = boolAttr(n, "customHeight", false);
    f.zeroHeight = boolAttr(n, "zeroHeight", false);
    f.thickTop = boolAttr(n, "thickTop", false);
    f.thickBottom = boolAttr(n, "thickBottom", false);
    f.outlineLevelRow = intValue(attr(n, "outlineLevelRow").value());
    f.outlineLevelColumn = intValue(attr(n, "outlineLevelCol").value());
    return f;
}

// The <col> elements of a <cols> element.
void readColumns(const pugi::xml_node &cols, Worksheet &sheet)
{
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        if (!is(c, "col"))
            continue;
        // Both ends are clamped to the column range, and max never falls below min. For example,
        // min=5 max=3 sets columns 5 to 5, and a missing max covers only min.
        int min = std::clamp(intValue(attr(c, "min").value(), 1), 1, CellAddress::maxColumn);
        int max = std::clamp(intValue(attr(c, "max").value(), min), min, CellAddress::maxColumn);
        Column col;
        if (pugi::xml_attribute w = attr(c, "width"))
            col.width = doubleValue(w.value());
        col.customWidth = boolAttr(c, "customWidth", false);
        col.bestFit = boolAttr(c, "bestFit", false);
        if (pugi::xml_attribute s = attr(c, "style"))
            col.style = intValue(s.value());
        col.hidden = boolAttr(c, "hidden", false);
        col.outlineLevel = intValue(attr(c, "outlineLevel").value());
        col.collapsed = boolAttr(c, "collapsed", false);
        sheet.setColumns(min, max, col);
    }
}

// The merged ranges of a <mergeCells> element; one-cell ranges and ranges that overlap an
// earlier one are dropped.
void readMerges(const pugi::xml_node &mergeCells, MergeIndex &merges)
{
    // Earlier merges are cleared. When two ranges overlap, the one listed first wins.
    merges.clear();
    for (pugi::xml_node m = mergeCells.first_child(); m; m = m.next_sibling()) {
        if (!is(m, "mergeCell"))
            continue;
        auto range = MergedRange::parse(QString::fromUtf8(attr(m, "ref").value()));
        if (range && range->cellCount() >= 2 && !merges.firstOverlap(*range))
            merges.insert(*range);
    }
}

// A sheet setting carried as written, named by its element (or, for markup-compatibility
// content, by the element it holds); empty XML when there is nothing to keep.
SheetFragment fragmentOf(const pugi::xml_node &n)
{
    QString fragmentName = QString::fromUtf8(localName(n.name()));
    // A markup-compatibility block is named after the first element in its Choice, or in its
    // Fallback when there is no Choice.
    if (fragmentName == u"AlternateContent") {
        pugi::xml_node inner = child(n, "Choice");
        if (!inner)
            inner = child(n, "Fallback");
        for (pugi::xml_node c = inner.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                fragmentName = QString::fromUtf8(localName(c.name()));
                break;
            }
        }
    }
    // An extLst whose ext children are all empty prints as empty, and the caller then drops the
    // fragment.
    QByteArray text = fragmentName == u"extLst" ? printExtLst(n) : xml::print(n);
    return {fragmentName, text};
}

} // namespace

// Some producers record a dimension that misses their data (a bare "A1" for a whole table):
// with a value outside it, readers take the cells' span instead, so the range is not kept.
void WorkbookReader::dropDimensionMissingValues(Worksheet &sheet)
{
    // A dimension that fails to parse is left untouched. For example, dimension "A1" with a value
    // in B2 is cleared; empty cells outside the range do not count.
    const auto range = MergedRange::parse(sheet.m_dimension);
    if (!range)
        return;
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            if (!cell.value.isEmpty() && !range->contains(number, cell.column)) {
                sheet.m_dimension.clear();
                return;
            }
        }
    }
}

Result<ZipArchive> WorkbookReader::openPackage(const QByteArray &bytes)
{
    // Data starting with this signature is refused before unzipping, with the message for a
    // password-protected or old binary workbook.
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return fail(
            QStringLiteral("文件已加密（设有打开密码）或是旧版 xls 格式，请在表格软件中取消密码或另存为 xlsx 后再试"));
    // Parts are inflated as they are read: parts that nothing reads cost nothing.
    auto archive = ZipArchive::open(bytes);
    if (!archive)
        return fail(QStringLiteral("不是有效的 xlsx 文件：%1").arg(archive.error().message));
    // Strict workbooks differ from transitional ones only in their namespaces.
    package::mapStrictToTransitional(*archive);
    return archive;
}

Result<Workbook> WorkbookReader::read(const QByteArray &bytes, const LoadOptions &options)
{
    auto archive = openPackage(bytes);
    if (!archive)
        return std::unexpected(archive.error());
    return read(std::move(*archive), options);
}

Result<Workbook> WorkbookReader::read(ZipArchive archive, const LoadOptions &options)
{
    // m_damage is checked before run's own result, so a part that failed to load turns even a
    // successful run into the invalid-file error.
    WorkbookReader reader(std::move(archive));
    auto ok = reader.run(options);
    // A damaged part fails the read, whatever was made of its absence, as damage the archive
    // itself shows does.
    if (reader.m_damage)
        return fail(QStringLiteral("不是有效的 xlsx 文件：%1").arg(reader.m_damage->message));
    if (!ok)
        return std::unexpected(ok.error());
    return std::move(reader.m_workbook);
}

const ZipEntry *WorkbookReader::part(const QString &partName)
{
    // A missing part and a damaged part both give null, but only damage is recorded, and only the
    // first damage is kept.
    auto loaded = m_zip.load(partName);
    if (!loaded) {
        if (!m_damage)
            m_damage = loaded.error();
        return nullptr;
    }
    return *loaded;
}

Result<QList<decoding::Relation>> WorkbookReader::relations(const QString &partName)
{
    // Loads the relationships part through part() so that damage in it is recorded. readRelations
    // then parses it; the load result itself is not used.
    part(package::relsPathOf(partName));
    return readRelations(m_zip, partName);
}

Result<void> WorkbookReader::readContentTypes()
{
    // An absent content-types part is not an error: the maps stay empty and contentTypeOf falls
    // back to defaults by extension.
    const ZipEntry *entry = part(QStringLiteral("[Content_Types].xml"));
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, QStringLiteral("[Content_Types].xml")); !ok)
        return ok;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (is(n, "Default"))
            m_defaults.insert(QString::fromUtf8(attr(n, "Extension").value()).toLower(),
                              QString::fromUtf8(attr(n, "ContentType").value()));
        else if (is(n, "Override"))
            m_overrides.insert(package::resolve(QString(), QString::fromUtf8(attr(n, "PartName").value())).toLower(),
                               QString::fromUtf8(attr(n, "ContentType").value()));
    }
    return {};
}

QString WorkbookReader::contentTypeOf(const QString &partName) const
{
    // An override wins over an extension default. Without either, "xl/a.xml" gives application/xml
    // and "x.bin" gives application/octet-stream.
    auto it = m_overrides.constFind(partName.toLower());
    if (it != m_overrides.constEnd())
        return *it;
    qsizetype dot = partName.lastIndexOf(u'.');
    QString ext = dot < 0 ? QString() : partName.mid(dot + 1).toLower();
    return m_defaults.value(
        ext, ext == u"xml" ? QStringLiteral("application/xml") : QStringLiteral("application/octet-stream"));
}

PartRelation WorkbookReader::carryRelation(const Relation &relation)
{
    PartRelation pr;
    pr.id = relation.id;
    pr.type = relation.type;
    // Resolution order: external address, then a known media image, then a carried part, then a
    // verbatim target.
    if (relation.external) {
        pr.external = true;
        pr.externalTarget = relation.target;
        return pr;
    }
    auto media = m_mediaByPath.constFind(relation.target.toLower());
    if (media != m_mediaByPath.constEnd()) {
        pr.mediaIndex = *media;
        return pr;
    }
    pr.part = carry(relation.target);
    // A target that names no part of the package (an internal hyperlink "#Sheet1!A1", a
    // path that is not there) is kept as written, so that ids referring to it still resolve.
    if (!pr.part && !m_zip.find(relation.target))
        pr.verbatimTarget = relation.rawTarget;
    return pr;
}

std::shared_ptr<CarriedPart> WorkbookReader::carry(const QString &partName)
{
    const QString key = partName.toLower();
    // Parts the model rebuilds itself (workbook, styles, shared strings, worksheets, calc chain,
    // cell images) are never carried.
    if (m_skipParts.contains(key))
        return nullptr;
    // Parts are cached by lowercase name, so a part referred to from several places becomes one
    // shared object.
    auto it = m_carried.constFind(key);
    if (it != m_carried.constEnd())
        return *it;
    const ZipEntry *entry = this->part(partName);
    if (!entry)
        return nullptr;
    auto part = std::make_shared<CarriedPart>();
    part->path = entry->name;
    part->contentType = contentTypeOf(partName);
    part->bytes = entry->data;
    // The part is cached before its relationships are followed, so a chain that loops back to it
    // ends at the cache.
    m_carried.insert(key, part);
    auto rels = relations(partName);
    if (rels) {
        for (const Relation &r : *rels) {
            PartRelation pr = carryRelation(r);
            if (kept(pr))
                part->relations.append(pr);
        }
    }
    return part;
}

void WorkbookReader::readMedia()
{
    QList<const ZipEntry *> found;
    for (const ZipEntry &e : m_zip.entries()) {
        if (!e.name.startsWith(u"xl/media/", Qt::CaseInsensitive))
            continue;
        QString name, ext;
        // mid(9) drops the nine-character "xl/media/" folder so that only the file name is tested.
        if (!isMediaName(e.name.mid(9), &name, &ext))
            continue;
        const ZipEntry *loaded = part(e.name);
        if (!loaded)
            continue;
        // A media index is the image's position in the workbook's media list, which carryRelation
        // later hands out.
        m_mediaByPath.insert(e.name.toLower(), int(m_workbook.media().size()));
        m_workbook.media().append(MediaImage{name, ext, loaded->data});
    }
}

void WorkbookReader::readCoreProperties(const QString &partName)
{
    const ZipEntry *entry = part(partName);
    if (!entry)
        return;
    pugi::xml_document doc;
    // A core-properties part that fails to parse is skipped silently and leaves the properties
    // empty.
    if (!xml::parse(doc, entry->data, partName))
        return;
    DocumentProperties &p = m_workbook.properties();
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        const char *name = localName(n.name());
        // Values are trimmed. Dates must be ISO 8601; anything else gives an invalid QDateTime.
        QString value = QString::fromUtf8(n.child_value()).trimmed();
        if (!std::strcmp(name, "title"))
            p.title = value;
        else if (!std::strcmp(name, "subject"))
            p.subject = value;
        else if (!std::strcmp(name, "creator"))
            p.creator = value;
        else if (!std::strcmp(name, "keywords"))
            p.keywords = value;
        else if (!std::strcmp(name, "description"))
            p.description = value;
        else if (!std::strcmp(name, "lastModifiedBy"))
            p.lastModifiedBy = value;
        else if (!std::strcmp(name, "category"))
            p.category = value;
        else if (!std::strcmp(name, "created"))
            p.created = QDateTime::fromString(value, Qt::ISODate);
        else if (!std::strcmp(name, "modified"))
            p.modified = QDateTime::fromString(value, Qt::ISODate);
    }
}
// Appends parse(child) for every child element of `parent` named `element`, in order.
template <class List, class Parse>
void appendChildren(const pugi::xml_node &parent, const char *element, List &list, Parse parse)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (is(child, element))
            list.append(parse(child));
    }
}

Result<void> WorkbookReader::readStyles(const QString &partName)
{
    const ZipEntry *entry = part(partName);
    // A missing styles part succeeds without touching the styles; readModelParts then supplies a
    // minimal table.
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    StyleTable t;
    pugi::xml_node root = doc.document_element();
    t.namespaces = xml::namespaceAttributes(root);
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        const char *name = localName(n.name());
        if (!std::strcmp(name, "numFmts")) {
            for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
                if (is(f, "numFmt"))
                    t.numberFormats.insert(intValue(attr(f, "numFmtId").value()),
                                           QString::fromUtf8(attr(f, "formatCode").value()));
            }
        } else if (!std::strcmp(name, "fonts")) {
            appendChildren(n, "font", t.fonts, [](const pugi::xml_node &f) { return parseFont(f); });
        } else if (!std::strcmp(name, "fills")) {
            appendChildren(n, "fill", t.fills, [](const pugi::xml_node &f) { return parseFill(f); });
        } else if (!std::strcmp(name, "borders")) {
            appendChildren(n, "border", t.borders, [](const pugi::xml_node &f) { return parseBorder(f); });
        } else if (!std::strcmp(name, "cellStyleXfs")) {
            appendChildren(n, "xf", t.styleFormats, [](const pugi::xml_node &f) { return parseXf(f); });
        } else if (!std::strcmp(name, "cellXfs")) {
            appendChildren(n, "xf", t.cellFormats, [](const pugi::xml_node &f) { return parseXf(f); });
        } else if (!std::strcmp(name, "cellStyles")) {
            t.cellStylesXml = xml::print(n);
        } else if (!std::strcmp(name, "dxfs")) {
            appendChildren(n, "dxf", t.dxfs, [](const pugi::xml_node &f) { return xml::print(f); });
        } else if (!std::strcmp(name, "tableStyles")) {
            t.tableStylesXml = xml::print(n);
        } else if (!std::strcmp(name, "colors")) {
            t.colorsXml = xml::print(n);
        } else if (!std::strcmp(name, "extLst")) {
            t.extLstXml = xml::print(n);
        }
    }
    // Keep the table usable: every index that cells may use must exist.
    StyleTable fallback = StyleTable::minimal(StyleFont{QStringLiteral("宋体"), 11});
    if (t.fonts.isEmpty())
        t.fonts = fallback.fonts;
    // Fewer than two fills replaces the whole fill list with the fallback's fills, not just the
    // missing entries.
    if (t.fills.size() < 2)
        t.fills = fallback.fills;
    if (t.borders.isEmpty())
        t.borders = fallback.borders;
    if (t.cellFormats.isEmpty())
        t.cellFormats = fallback.cellFormats;
    if (t.styleFormats.isEmpty())
        t.styleFormats = fallback.styleFormats;
    if (t.cellStylesXml.isEmpty())
        t.cellStylesXml = fallback.cellStylesXml;
    // Indexes out of range become 0. For example, fontId 5 with three fonts gives fontId 0;
    // parentId is checked against the style formats.
    auto clamp = [](int v, qsizetype size) { return v >= 0 && v < size ? v : 0; };
    for (QList<CellFormatRecord> *list : {&t.cellFormats, &t.styleFormats}) {
        for (CellFormatRecord &r : *list) {
            r.fontId = clamp(r.fontId, t.fonts.size());
            r.fillId = clamp(r.fillId, t.fills.size());
            r.borderId = clamp(r.borderId, t.borders.size());
        }
    }
    for (CellFormatRecord &r : t.cellFormats)
        r.parentId = clamp(r.parentId, t.styleFormats.size());
    m_workbook.styles() = std::move(t);
    return {};
}

Result<void> WorkbookReader::readSharedStrings(const QString &partName)
{
    // No shared-strings part, or one named but absent, leaves the table empty without error.
    if (partName.isEmpty() || !m_zip.find(partName))
        return {};
    // Inflated for the scan and not kept.
    auto data = m_zip.dataOf(partName);
    if (!data) {
        // Damage is recorded directly here because dataOf bypasses part().
        m_damage = data.error();
        return std::unexpected(data.error());
    }
    // The fast scan is tried first. If it cannot read the part, the whole part is parsed into a
    // tree instead.
    if (auto strings = decoding::scanSharedStrings(*data, decoding::RunFormat::Keep)) {
        m_sharedStrings = std::move(*strings);
        return {};
    }
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, *data, partName); !ok)
        return ok;
    m_sharedStrings = decoding::sharedStringsOf(doc);
    return {};
}

Result<void> WorkbookReader::readCellImages(const QString &partName)
{
    const ZipEntry *entry = part(partName);
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    auto rels = relations(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QHash<QString, QString> targets;
    // Targets are stored relative to the folder of the cell-images part, and every internal
    // relationship is listed even if no image uses it.
    const QString xlFolder = package::folderOf(partName);
    for (const Relation &r : *rels) {
        if (r.external)
            continue;
        QString relative = package::relativePath(xlFolder, r.target);
        targets.insert(r.id, relative);
        m_workbook.cellImageRelations().append({r.id, relative});
    }
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "cellImage"))
            continue;
        pugi::xml_node pic = child(n, "pic");
        CellImage image;
        pugi::xml_node cNvPr = child(child(pic, "nvPicPr"), "cNvPr");
        image.name = QString::fromUtf8(attr(cNvPr, "name").value());
        image.description = QString::fromUtf8(attr(cNvPr, "descr").value());
        pugi::xml_node blip = child(child(pic, "blipFill"), "blip");
        image.relationshipId = QString::fromUtf8(attr(blip, "embed").value());
        pugi::xml_node ext = child(child(child(pic, "spPr"), "xfrm"), "ext");
        image.extentCx = QByteArray(attr(ext, "cx").value()).toLongLong();
        image.extentCy = QByteArray(attr(ext, "cy").value()).toLongLong();
        auto target = targets.constFind(image.relationshipId);
        // An image whose embed id has no internal relationship is dropped.
        if (target == targets.constEnd())
            continue;
        image.target = *target;
        m_workbook.cellImages().append(image);
    }
    return {};
}

void WorkbookReader::readDefinedNames(const pugi::xml_node &definedNames, const QList<Worksheet *> &byPosition)
{
    for (pugi::xml_node n = definedNames.first_child(); n; n = n.next_sibling()) {
        if (!is(n, "definedName"))
            continue;
        DefinedName d;
        d.name = QString::fromUtf8(attr(n, "name").value());
        d.formula = QString::fromUtf8(n.child_value());
        int local = -1;
        if (pugi::xml_attribute a = attr(n, "localSheetId"))
            local = intValue(a.value(), -1);
        if (local >= 0) {
            if (local >= byPosition.size())
                continue; // names of sheets that do not exist are dropped
            d.localSheet = byPosition[local];
        }
        // Every attribute except name and localSheetId is carried with its qualified name.
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char *an = localName(a.name());
            if (std::strcmp(an, "name") && std::strcmp(an, "localSheetId"))
                d.attributes.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
        }
        // When every range of a sheet's print area names that sheet, the area is moved onto the
        // sheet and is not kept as a defined name. For example, 'My Sheet'!$A$1:$B$2,'My
        // Sheet'!$D$1 on My Sheet gives $A$1:$B$2,$D$1. Any range without a sheet, with another
        // sheet, or with #REF keeps the whole name as written.
        if (d.name.compare(u"_xlnm.Print_Area", Qt::CaseInsensitive) == 0 && d.localSheet) {
            // Keep the ranges without the sheet name when they all name this sheet.
            QStringList ranges;
            bool own = true;
            for (const QString &part : splitRanges(d.formula)) {
                qsizetype bang = part.lastIndexOf(u'!');
                if (bang < 0) {
                    own = false;
                    break;
                }
                QString sheetName = unquoteSheet(part.left(bang).trimmed());
                QString range = part.mid(bang + 1).trimmed();
                if (sheetName.compare(d.localSheet->name(), Qt::CaseInsensitive) != 0 || range.contains(u"#REF")) {
                    own = false;
                    break;
                }
                ranges.append(range);
            }
            if (own && !ranges.isEmpty()) {
                d.localSheet->setPrintArea(ranges.join(u','));
                continue;
            }
        }
        m_workbook.definedNames().append(d);
    }
}

Result<void> WorkbookReader::run(const LoadOptions &options)
{
    if (auto ok = readContentTypes(); !ok)
        return ok;
    // An empty part name reads the package's root relationships.
    auto rootRels = relations(QString());
    if (!rootRels)
        return std::unexpected(rootRels.error());
    auto workbookPart = findWorkbookPart(*rootRels);
    if (!workbookPart)
        return std::unexpected(workbookPart.error());
    // Media must be indexed before any relationship is carried, so image targets resolve to media
    // indexes rather than carried parts.
    readMedia();
    readPackageProperties(*rootRels);

    const ZipEntry *workbookEntry = part(*workbookPart);
    if (!workbookEntry)
        return fail(m_damage ? m_damage->message : QString());
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, workbookEntry->data, *workbookPart); !ok)
        return ok;
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(localName(root.name()), "workbook") != 0)
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿内容无法识别"));
    m_workbook.carried().namespaces = xml::namespaceAttributes(root);

    auto wbRels = relations(*workbookPart);
    if (!wbRels)
        return std::unexpected(wbRels.error());
    // Styles and shared strings must be read before the sheets, whose cell reader takes them
    // through its context.
    if (auto ok = readModelParts(*wbRels); !ok)
        return ok;
    pugi::xml_node sheetsNode, namesNode;
    readWorkbookChildren(root, sheetsNode, namesNode);
    if (!sheetsNode)
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿中没有工作表"));
    QList<PendingSheet> pending;
    if (auto ok = listSheets(sheetsNode, *wbRels, pending); !ok)
        return ok;
    if (auto ok = readSheets(pending, options); !ok)
        return ok;
    // Defined names come after the sheets so that localSheetId can index the sheets in workbook
    // order.
    if (namesNode)
        readDefinedNames(namesNode, m_workbook.sheetsInOrder());
    // Carried last, once m_skipParts and the media map are complete.
    carryOtherParts(*rootRels, *wbRels);
    return {};
}

Result<QString> WorkbookReader::findWorkbookPart(const QList<Relation> &rootRels)
{
    QString workbookPart;
    for (const Relation &r : rootRels) {
        const QString kind = package::relationKind(r.type);
        // The first internal officeDocument relationship wins. Without one, the conventional
        // workbook path is tried.
        if (kind == u"officeDocument" && !r.external && workbookPart.isEmpty())
            workbookPart = r.target;
    }
    if (workbookPart.isEmpty() && m_zip.find(QStringLiteral("xl/workbook.xml")))
        workbookPart = QStringLiteral("xl/workbook.xml");
    const ZipEntry *workbookEntry = workbookPart.isEmpty() ? nullptr : m_zip.find(workbookPart);
    if (!workbookEntry) {
        // A package that holds a word-processing document gets its own message.
        if (m_zip.find(QStringLiteral("word/document.xml")))
            return fail(QStringLiteral("这是一个 Word 文档，不是 xlsx 工作簿"));
        return fail(QStringLiteral("不是有效的 xlsx 文件：找不到工作簿内容"));
    }
    // The workbook part is marked skipped so that no relationship carries it as an opaque part.
    m_skipParts.insert(workbookEntry->name.toLower(), true);
    return workbookEntry->name;
}

void WorkbookReader::readPackageProperties(const QList<Relation> &rootRels)
{
    for (const Relation &r : rootRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"core-properties") {
            readCoreProperties(r.target);
        } else if (kind == u"extended-properties") {
            // Extended properties are kept as raw bytes, not parsed.
            if (const ZipEntry *e = part(r.target))
                m_workbook.carried().appProperties = e->data;
        }
    }
}

Result<void> WorkbookReader::readModelParts(const QList<Relation> &wbRels)
{
    QString stylesPart, sharedStringsPart, cellImagesPart;
    // When a kind appears more than once, the last relationship of that kind is the one read.
    for (const Relation &r : wbRels) {
        const QString kind = package::relationKind(r.type);
        if (r.external)
            continue;
        if (kind == u"styles")
            stylesPart = r.target;
        else if (kind == u"sharedStrings")
            sharedStringsPart = r.target;
        else if (r.type == QLatin1String(package::relCellImage))
            cellImagesPart = r.target;
        // These targets are read into the model (worksheets later) or dropped (the calc chain), so
        // they must not be carried.
        if (kind == u"styles" || kind == u"sharedStrings" || kind == u"worksheet" || kind == u"calcChain"
            || r.type == QLatin1String(package::relCellImage))
            m_skipParts.insert(r.target.toLower(), true);
    }
    if (auto ok = readStyles(stylesPart); !ok)
        return ok;
    // Also covers a styles part with no cellXfs; every later style index then has at least format
    // 0.
    if (m_workbook.styles().cellFormats.isEmpty())
        m_workbook.styles() = StyleTable::minimal(StyleFont{QStringLiteral("宋体"), 11});
    if (auto ok = readSharedStrings(sharedStringsPart); !ok)
        return ok;
    if (!cellImagesPart.isEmpty()) {
        if (auto ok = readCellImages(cellImagesPart); !ok)
            return ok;
    }
    return {};
}

void WorkbookReader::readWorkbookChildren(const pugi::xml_node &root, pugi::xml_node &sheetsNode,
                                          pugi::xml_node &namesNode)
{
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "sheets")) {
            sheetsNode = n;
        } else if (!std::strcmp(name, "definedNames")) {
            namesNode = n;
        } else if (!std::strcmp(name, "workbookPr")) {
            m_workbook.setDate1904(boolAttr(n, "date1904", false));
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const char *an = localName(a.name());
                // date1904 is held by the workbook and dateCompatibility is dropped; other
                // workbookPr attributes are carried as written.
                if (std::strcmp(an, "date1904") && std::strcmp(an, "dateCompatibility"))
                    m_workbook.carried().workbookPrAttributes.append(
                        {QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
            }
        } else if (!std::strcmp(name, "AlternateContent")) {
            continue; // absolute-path markers of some producers: not needed
        } else if (!std::strcmp(name, "extLst")) {
            QByteArray ext = printExtLst(n);
            if (!ext.isEmpty())
                m_workbook.carried().fragments.append({QString::fromUtf8(name), ext});
        } else {
            // Any other workbook child is carried as printed XML under its local name.
            m_workbook.carried().fragments.append({QString::fromUtf8(name), xml::print(n)});
        }
    }
}

Result<void> WorkbookReader::listSheets(const pugi::xml_node &sheetsNode, const QList<Relation> &wbRels,
                                        QList<PendingSheet> &pending)
{
    QSet<int> usedNumbers;
    QSet<QString> usedNames;
    QList<std::tuple<QString, int, QString, SheetState>> entries;
    for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling()) {
        if (!is(s, "sheet"))
            continue;
        QString name = QString::fromUtf8(attr(s, "name").value());
        int number = intValue(attr(s, "sheetId").value(), 0);
        QString rid = QString::fromUtf8(attr(s, "id").value());
        QString state = QString::fromUtf8(attr(s, "state").value());
        SheetState st = state == u"hidden" ? SheetState::Hidden
            : state == u"veryHidden"       ? SheetState::VeryHidden
                                           : SheetState::Visible;
        entries.append({name, number, rid, st});
    }
    // The first pass keeps the first positive, unique sheetId and zeroes the rest. For example,
    // ids 3, 3, 0 leave 3, 0, 0.
    for (auto &[name, number, rid, st] : entries) {
        if (number <= 0 || usedNumbers.contains(number))
            number = 0;
        else
            usedNumbers.insert(number);
    }
    for (auto &[name, number, rid, st] : entries) {
        // The second pass gives each zeroed id the smallest unused number: 3, 0, 0 becomes 3, 1,
        // 2.
        if (number == 0) {
            number = 1;
            while (usedNumbers.contains(number))
                ++number;
            usedNumbers.insert(number);
        }
        // Names must be unique ignoring case: a clash in a damaged file gets a suffix.
        QString unique = name.isEmpty() ? QStringLiteral("sheet%1").arg(number) : name;
        int k = 1;
        // Clashes get numbered suffixes starting at 2: a second "Data" becomes "Data(2)". An empty
        // name becomes "sheet" followed by the sheet's number.
        while (usedNames.contains(unique.toLower()))
            unique = name + QStringLiteral("(%1)").arg(++k);
        usedNames.insert(unique.toLower());
        Worksheet *sheet = m_workbook.appendSheet(unique, number);
        sheet->setState(st);
        const Relation *rel = findRelation(wbRels, rid);
        // A sheet whose relationship is missing or external fails the whole read, naming the
        // sheet.
        if (!rel || rel->external)
            return fail(QStringLiteral("工作簿已损坏：工作表“%1”的内容缺失").arg(unique));
        pending.append({sheet, *rel});
    }
    if (pending.isEmpty())
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿中没有工作表"));
    return {};
}

Result<void> WorkbookReader::readSheets(const QList<PendingSheet> &pending, const LoadOptions &options)
{
    bool first = true;
    for (const PendingSheet &p : pending) {
        const QString kind = package::relationKind(p.relation.type);
        // Chartsheets and other non-worksheet sheets are taken out of m_skipParts and carried
        // whole with their relationship type.
        if (kind != u"worksheet") {
            m_skipParts.remove(p.relation.target.toLower());
            if (auto part = carry(p.relation.target)) {
                p.sheet->setOtherSheetPart(part);
                p.sheet->m_otherSheetType = p.relation.type;
            }
            continue;
        }
        // With firstSheetOnly, only the first listed sheet is read, and only if it is a worksheet;
        // other worksheets stay empty.
        if (options.firstSheetOnly && !(first && p.sheet == pending.first().sheet)) {
            first = false;
            continue;
        }
        first = false;
        if (auto ok = readSheet(*p.sheet, p.relation.target); !ok)
            return ok;
    }
    return {};
}

// Workbook-level and package-level parts outside the model are carried with their ids.
void WorkbookReader::carryOtherParts(const QList<Relation> &rootRels, const QList<Relation> &wbRels)
{
    for (const Relation &r : wbRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"worksheet" || kind == u"chartsheet" || kind == u"dialogsheet" || kind == u"macrosheet"
            || kind == u"styles" || kind == u"sharedStrings" || kind == u"calcChain"
            || r.type == QLatin1String(package::relCellImage))
            continue;
        // The theme is attached to the workbook itself, not kept as a carried relationship.
        if (kind == u"theme") {
            m_workbook.setTheme(carry(r.target));
            continue;
        }
        PartRelation pr = carryRelation(r);
        if (kept(pr))
            m_workbook.carried().relations.append(pr);
    }
    for (const Relation &r : rootRels) {
        const QString kind = package::relationKind(r.type);
        // Relationships already handled (workbook, core and extended properties) are not carried
        // again.
        if (kind == u"officeDocument" || kind == u"core-properties" || kind == u"extended-properties")
            continue;
        PartRelation pr = carryRelation(r);
        if (kept(pr))
            m_workbook.carried().packageRelations.append(pr);
    }
}

Result<void> WorkbookReader::readSheet(Worksheet &sheet, const QString &partName)
{
    // A sheet whose part is absent fails the read, naming the sheet.
    if (!m_zip.find(partName))
        return fail(QStringLiteral("工作簿已损坏：工作表“%1”的内容缺失").arg(sheet.name()));
    // The sheet's bytes are parsed in place and freed with the document.
    auto taken = m_zip.loadAndTake(partName);
    if (!taken) {
        m_damage = taken.error();
        return std::unexpected(taken.error());
    }
    QByteArray data = std::move(*taken);
    // The sheet data is read by a streaming scan and cut out of the part, so that the tree
    // holds only the settings; a part the scan cannot read goes whole to the tree reader.
    const SheetDataReader::Context context{m_sharedStrings, m_workbook.styles(), m_workbook.date1904()};
    // A successful scan removes sheetData from `data`, which is why the tree walk below skips that
    // element.
    const bool streamed = SheetDataReader::scan(sheet, data, context);
    pugi::xml_document doc;
    if (auto ok = xml::parseInPlace(doc, data, partName); !ok)
        return ok;
    pugi::xml_node root = doc.document_element();
    sheet.m_namespaces = xml::namespaceAttributes(root);
    auto rels = relations(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QString drawingId;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "sheetData")) {
            if (streamed)
                continue;
            SheetDataReader::readTree(sheet, n, context);
        } else if (!std::strcmp(name, "dimension")) {
            sheet.m_dimension = QString::fromUtf8(attr(n, "ref").value());
        } else if (!std::strcmp(name, "sheetFormatPr")) {
            sheet.m_format = sheetFormatOf(n);
        } else if (!std::strcmp(name, "cols")) {
            readColumns(n, sheet);
        } else if (!std::strcmp(name, "mergeCells")) {
            readMerges(n, sheet.m_merges);
        } else if (!std::strcmp(name, "drawing")) {
            drawingId = QString::fromUtf8(attr(n, "id").value());
        } else if (auto fragment = fragmentOf(n); !fragment.xml.isEmpty()) {
            sheet.m_fragments.append(std::move(fragment));
        }
    }
    // Runs after every cell is read, so it can test all values against the recorded dimension.
    dropDimensionMissingValues(sheet);
    for (const Relation &r : *rels) {
        // The drawing named by the sheet is read into pictures instead of being carried; its
        // relationship id is kept.
        if (!drawingId.isEmpty() && r.id == drawingId) {
            sheet.m_drawingRelationId = r.id;
            if (auto ok = readDrawing(sheet, r.target); !ok)
                return ok;
            continue;
        }
        PartRelation pr = carryRelation(r);
        if (kept(pr))
            sheet.m_relations.append(pr);
    }
    package::adoptCarriedLinks(sheet);
    return {};
}

Result<void> WorkbookReader::readDrawing(Worksheet &sheet, const QString &partName)
{
    const ZipEntry *entry = part(partName);
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    auto rels = relations(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QHash<QString, Relation> byId;
    for (const Relation &r : *rels)
        byId.insert(r.id, r);
    pugi::xml_node root = doc.document_element();
    sheet.m_drawingNamespaces = xml::namespaceAttributes(root);
    auto marker = [](const pugi::xml_node &n) {
        DrawingMarker m;
        m.column = intValue(child(n, "col").child_value());
        // Offsets are trimmed before conversion; a missing or unreadable value gives 0.
        m.columnOffset = QByteArray(child(n, "colOff").child_value()).trimmed().toLongLong();
        m.row = intValue(child(n, "row").child_value());
        m.rowOffset = QByteArray(child(n, "rowOff").child_value()).trimmed().toLongLong();
        return m;
    };
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        AnchoredPicture p;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "twoCellAnchor"))
            p.anchor = AnchoredPicture::Anchor::TwoCell;
        else if (!std::strcmp(name, "oneCellAnchor"))
            p.anchor = AnchoredPicture::Anchor::OneCell;
        else if (!std::strcmp(name, "absoluteAnchor"))
            p.anchor = AnchoredPicture::Anchor::Absolute;
        else
            p.anchor = AnchoredPicture::Anchor::Other;
        p.editAs = QString::fromUtf8(attr(n, "editAs").value());
        if (pugi::xml_node from = child(n, "from"))
            p.from = marker(from);
        if (pugi::xml_node to = child(n, "to"))
            p.to = marker(to);
        if (pugi::xml_node ext = child(n, "ext")) {
            p.extentCx = QByteArray(attr(ext, "cx").value()).toLongLong();
            p.extentCy = QByteArray(attr(ext, "cy").value()).toLongLong();
        }
        // The whole anchor is kept as printed XML, alongside the fields read from it.
        p.xml = xml::print(n);
        // Relationship ids used anywhere in the anchor.
        QSet<QString> seen;
        QString embedId;
        if (pugi::xml_node pic = child(n, "pic"))
            embedId = QString::fromUtf8(attr(child(child(pic, "blipFill"), "blip"), "embed").value());
        std::function<void(const pugi::xml_node &)> walk = [&](const pugi::xml_node &node) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                // Only prefixed attributes (other than namespace declarations) are tested as
                // relationship ids, for example r:embed or r:id.
                if (!std::strchr(a.name(), ':') || std::strncmp(a.name(), "xmlns", 5) == 0)
                    continue;
                QString id = QString::fromUtf8(a.value());
                auto it = byId.constFind(id);
                // Each id is carried once per anchor, even if several attributes name it.
                if (it == byId.constEnd() || seen.contains(id))
                    continue;
                seen.insert(id);
                PartRelation pr = carryRelation(*it);
                if (kept(pr)) {
                    // mediaIndex is set only when the picture's own blip id resolves to a media
                    // image.
                    if (id == embedId && pr.mediaIndex >= 0)
                        p.mediaIndex = pr.mediaIndex;
                    p.relations.append(pr);
                }
            }
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                if (c.type() == pugi::node_element)
                    walk(c);
            }
        };
        walk(n);
        sheet.m_pictures.append(std::move(p));
    }
    return {};
}

// Public entry point; reads a workbook from the bytes of an xlsx file.
Result<Workbook> loadWorkbook(const QByteArray &bytes, const LoadOptions &options)
{
    return WorkbookReader::read(bytes, options);
}

} // namespace tolvane
