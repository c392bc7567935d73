/*
 * Turns a worksheet's hyperlinks and cell notes into the XML fragments, relationships and carried
 * parts (comments part and VML drawing) that the sheet writer emits, and reads carried links and
 * notes back into the model. annotateSheet starts from copies of the sheet's fragments and
 * relations, rebuilds the hyperlinks element from Link cells, and rebuilds the comments and VML
 * parts from the notes set or removed through the model. Relationship ids are drawn from one set
 * of the ids already in use, so new relationships never collide with carried ones.
 * adoptCarriedLinks goes the other way, replacing plain carried hyperlink elements with Link cell
 * values and dropping the relationships that nothing names any more.
 */
#include "core/xlsx/package/SheetAnnotations.h"

#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <cstring>

namespace tolvane::package {

namespace {

const char *const relHyperlink = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
const char *const relComments = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
const char *const relVml = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
const char *const ctComments = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
const char *const ctVml = "application/vnd.openxmlformats-officedocument.vmlDrawing";

QString cellRef(int row, int column)
{
    return CellAddress{row, column}.toString();
}

// True when a link target names a place in the workbook ("#Sheet1!A1", "'My Sheet'!B2").
bool isInternal(const QString &target)
{
    static const QRegularExpression place(QStringLiteral(
        "^(?:'(?:[^']|'')+'|[^'!/\\\\?*\\[\\]:]+)!\\$?[A-Za-z]{1,3}\\$?[0-9]+(?::\\$?[A-Za-z]{1,3}\\$?[0-9]+)?$"));
    return target.startsWith(u'#') || place.match(target).hasMatch();
}

// Picks the lowest free "rIdN" and reserves it in `used`: with {rId1, rId2} taken this returns
// rId3, and the next call rId4.
QString uniqueId(QSet<QString> &used)
{
    int n = 1;
    while (used.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    QString id = QStringLiteral("rId%1").arg(n);
    used.insert(id);
    return id;
}

// The first relation with this id, or nullptr.
const PartRelation *relationById(const QList<PartRelation> &relations, const QString &id)
{
    for (const PartRelation &r : relations) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

// Only relations that carry a part count, so an external or partless comments relation is passed
// over; the first match wins.
const PartRelation *commentsRelation(const QList<PartRelation> &relations)
{
    for (const PartRelation &r : relations) {
        if (r.part && relationKind(r.type) == u"comments")
            return &r;
    }
    return nullptr;
}

// The relationship id named by a legacyDrawing element.
QString legacyDrawingId(const QList<SheetFragment> &fragments)
{
    // The \b lets the pattern match a prefixed attribute: `<legacyDrawing r:id="rId3"/>` yields
    // rId3.
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (const SheetFragment &f : fragments) {
        if (f.name == u"legacyDrawing") {
            auto m = id.match(QString::fromUtf8(f.xml));
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    return QString();
}

// Concatenates the direct <t> children and the <t> of each <r> run, dropping run formatting.
QString noteText(const pugi::xml_node &text)
{
    QString out;
    for (pugi::xml_node n = text.first_child(); n; n = n.next_sibling()) {
        if (xml::is(n, "t"))
            out += QString::fromUtf8(n.text().get());
        else if (xml::is(n, "r"))
            out += QString::fromUtf8(xml::child(n, "t").text().get());
    }
    return out;
}

// Writes ` name="value"` with the value XML-escaped, so callers can chain attributes right after
// an element name.
void appendAttr(QByteArray &out, const char *name, const QString &value)
{
    out += ' ';
    out += name;
    out += "=\"";
    xml::appendEscaped(out, value);
    out += '"';
}

// The hyperlinks element with the Link cells added (a cell's earlier link replaced).
QByteArray hyperlinksXml(const Worksheet &sheet, const QList<std::pair<CellAddress, CellValue>> &links,
                         QList<PartRelation> &relations, QSet<QString> &ids)
{
    // Addresses of the cells that get a new link, as strings, to drop the carried elements for the
    // same single cells.
    QSet<QString> linked;
    for (const auto &[address, value] : links)
        linked.insert(address.toString());
    QByteArray out = "<hyperlinks>";
    if (const SheetFragment *carried = sheet.fragment(QStringLiteral("hyperlinks"))) {
        pugi::xml_document doc;
        if (doc.load_buffer(carried->xml.constData(), size_t(carried->xml.size()))) {
            for (pugi::xml_node h = doc.document_element().first_child(); h; h = h.next_sibling()) {
                if (h.type() != pugi::node_element)
                    continue;
                auto range = MergedRange::parse(QString::fromUtf8(xml::attr(h, "ref").value()));
                // Only a single-cell ref is replaced; a carried link over a range, or with an
                // unreadable ref, is kept even when one of its cells has a new link.
                if (range && range->cellCount() == 1 && linked.contains(range->first.toString()))
                    continue;
                out += xml::print(h);
            }
        }
    }
    for (const auto &[address, value] : links) {
        const QString target = value.linkTarget();
        out += "<hyperlink";
        appendAttr(out, "ref", address.toString());
        // A place in the workbook goes in `location` without its leading '#', so "#Sheet2!A1" is
        // written as location="Sheet2!A1"; anything else becomes an external relationship.
        if (isInternal(target)) {
            appendAttr(out, "location", target.startsWith(u'#') ? target.mid(1) : target);
        } else {
            PartRelation r;
            r.id = uniqueId(ids);
            r.type = QString::fromLatin1(relHyperlink);
            r.external = true;
            r.externalTarget = target;
            relations.append(r);
            appendAttr(out, "r:id", r.id);
        }
        // The display attribute is left out when the cell shows no text.
        if (!value.plainText().isEmpty())
            appendAttr(out, "display", value.plainText());
        out += "/>";
    }
    out += "</hyperlinks>";
    return out;
}

// The comments part with the notes set through the model added (replacing the file's note of
// a cell) and the removed ones left out; `count` tells how many comments it holds.
QByteArray commentsXml(const CarriedPart *carried, const std::map<std::pair<int, int>, CellNote> &notes,
                       const std::set<std::pair<int, int>> &removed, QSet<QString> &alreadyNoted, int &count)
{
    // `count` and `alreadyNoted` are outputs; alreadyNoted receives every parsed carried ref,
    // including those replaced or removed here, which noteShapes relies on.
    count = 0;
    QStringList authors;
    QByteArray list;
    pugi::xml_document doc;
    if (carried && xml::parse(doc, carried->bytes, carried->path)) {
        pugi::xml_node root = doc.document_element();
        // Carried authors keep their positions so authorId values of the copied comments stay
        // valid.
        for (pugi::xml_node a = xml::child(xml::child(root, "authors"), "author"); a; a = a.next_sibling())
            authors.append(QString::fromUtf8(a.text().get()));
        for (pugi::xml_node c = xml::child(xml::child(root, "commentList"), "comment"); c; c = c.next_sibling()) {
            auto address = CellAddress::parse(QString::fromUtf8(xml::attr(c, "ref").value()));
            // A carried comment with an unreadable ref is dropped and not counted.
            if (!address)
                continue;
            alreadyNoted.insert(address->toString());
            if (notes.count({address->row, address->column}) || removed.count({address->row, address->column}))
                continue; // replaced below, or removed
            list += xml::print(c);
            ++count;
        }
    }
    for (const auto &[cell, note] : notes) {
        // An author not yet listed is appended: with authors ["A"], a note by "B" gets authorId 1.
        qsizetype author = authors.indexOf(note.author);
        if (author < 0) {
            authors.append(note.author);
            author = authors.size() - 1;
        }
        list += "<comment";
        appendAttr(list, "ref", cellRef(cell.first, cell.second));
        // Text is written as one preserved <t>, without rich runs.
        list += " authorId=\"" + QByteArray::number(author) + "\"><text><t xml:space=\"preserve\">";
        xml::appendEscaped(list, note.text);
        list += "</t></text></comment>";
        ++count;
    }
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>";
    for (const QString &a : authors) {
        out += "<author>";
        xml::appendEscaped(out, a);
        out += "</author>";
    }
    out += "</authors><commentList>" + list + "</commentList></comments>";
    return out;
}

const char *const noteShapeType =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// One hidden note box per cell that had no note before, numbered from `firstShape`.
QByteArray noteShapes(const std::map<std::pair<int, int>, CellNote> &notes, const QSet<QString> &alreadyNoted,
                      int firstShape)
{
    QByteArray out;
    int shape = firstShape;
    int z = 1;
    // Cells whose comment already existed in the carried part keep their existing box, so only
    // newly noted cells get one.
    for (const auto &[cell, note] : notes) {
        const auto [row, column] = cell;
        if (alreadyNoted.contains(cellRef(row, column)))
            continue;
        // Shape ids run on from firstShape and z-index from 1 within this call, one per new box.
        out += "<v:shape id=\"_x0000_s" + QByteArray::number(shape++)
            + "\" type=\"#_x0000_t202\" "
              "style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:"
            + QByteArray::number(z++)
            + ";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
              "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
              "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\">"
              "<div style=\"text-align:left\"></div></v:textbox>"
              "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>"
            + QByteArray::number(column) + ", 15, " + QByteArray::number(std::max(row - 2, 0)) + ", 10, "
            + QByteArray::number(column + 2) + ", 15, " + QByteArray::number(row + 2)
            + ", 4</x:Anchor>"
              "<x:AutoFill>False</x:AutoFill><x:Row>"
            + QByteArray::number(row - 1) + "</x:Row><x:Column>" + QByteArray::number(column - 1)
            + "</x:Column></x:ClientData></v:shape>";
    }
    return out;
}

// The VML drawing without the note boxes of the given cells (0-based <x:Row>/<x:Column> in a
// ClientData of type Note); other shapes stay as written.
QByteArray withoutNoteShapes(const QByteArray &vml, const std::set<std::pair<int, int>> &cells)
{
    // Nothing to remove: the bytes are returned as they are.
    if (cells.empty())
        return vml;
    static const QRegularExpression rowOf(QStringLiteral("<x:Row>\\s*(\\d+)\\s*</x:Row>"));
    static const QRegularExpression columnOf(QStringLiteral("<x:Column>\\s*(\\d+)\\s*</x:Column>"));
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype at = vml.indexOf("<v:shape"); at >= 0; at = vml.indexOf("<v:shape", at + 1)) {
        // The character after "<v:shape" must end the tag name, so "<v:shapetype" is skipped.
        const char after = at + 8 < vml.size() ? vml[at + 8] : '\0';
        if (after != ' ' && after != '>' && after != '\n' && after != '\r' && after != '\t')
            continue; // v:shapetype and the like
        const qsizetype close = vml.indexOf("</v:shape>", at);
        // An unterminated shape ends the scan; what was copied so far plus the rest is kept.
        if (close < 0)
            break;
        const qsizetype end = close + 10;
        const QString shape = QString::fromUtf8(vml.mid(at, end - at));
        if (!shape.contains(QStringLiteral("ObjectType=\"Note\"")))
            continue;
        const auto row = rowOf.match(shape);
        const auto column = columnOf.match(shape);
        if (!row.hasMatch() || !column.hasMatch()
            || !cells.count({row.captured(1).toInt() + 1, column.captured(1).toInt() + 1}))
            continue;
        // Copies the bytes between the previous removed shape and this one, then skips this shape;
        // the next search starts at its end.
        out += vml.mid(copied, at - copied);
        copied = end;
        at = end - 1;
    }
    // No shape was removed, so the input is returned unchanged.
    if (copied == 0)
        return vml;
    out += vml.mid(copied);
    return out;
}

// True when a VML drawing still holds a shape (not only shape types and layout).
bool hasShapes(const QByteArray &vml)
{
    for (qsizetype at = vml.indexOf("<v:"); at >= 0; at = vml.indexOf("<v:", at + 1)) {
        const QByteArray tag = vml.mid(at + 3, 10);
        if (!tag.startsWith("shapetype") && !tag.startsWith("shapelayout"))
            return true;
    }
    return false;
}

QByteArray vmlXml(const CarriedPart *carried, int sheetNumber, const std::function<QByteArray(int)> &shapes)
{
    if (carried) {
        QByteArray bytes = carried->bytes;
        // New shapes go before the last </xml>; a carried part without it is replaced by a freshly
        // built drawing.
        const qsizetype end = bytes.lastIndexOf("</xml>");
        if (end >= 0) {
            static const QRegularExpression ids(QStringLiteral("_x0000_s(\\d+)"));
            // New ids must exceed every existing _x0000_sN and the sheet's base: for sheet 3 with
            // no higher id present, maxShape is 3072 and new shapes start at 3073.
            int maxShape = 1024 * std::max(sheetNumber, 1);
            auto it = ids.globalMatch(QString::fromUtf8(bytes));
            while (it.hasNext())
                maxShape = std::max(maxShape, it.next().captured(1).toInt());
            QByteArray added = shapes(maxShape + 1);
            // The note shape type is added only when the carried drawing does not define it
            // already, since the new shapes refer to it.
            if (!bytes.contains("id=\"_x0000_t202\""))
                added.prepend(noteShapeType);
            bytes.insert(end, added);
            return bytes;
        }
    }
    // A fresh drawing uses the sheet number (at least 1) as idmap data and starts shape ids at
    // 1024 times it plus one, e.g. 2049 for sheet 2.
    const int data = std::max(sheetNumber, 1);
    QByteArray out =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\""
        + QByteArray::number(data) + "\"/></o:shapelayout>";
    out += noteShapeType;
    out += shapes(1024 * data + 1);
    out += "</xml>";
    return out;
}

} // namespace

SheetAnnotations annotateSheet(const Worksheet &sheet)
{
    // Works on copies of the sheet's fragments and relations; the sheet itself is not changed.
    SheetAnnotations a{sheet.fragments(), sheet.relations()};
    QList<std::pair<CellAddress, CellValue>> links;
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            // Link cells with an empty target are not written as hyperlinks.
            if (cell.value.kind() == CellValue::Kind::Link && !cell.value.linkTarget().isEmpty())
                links.append({CellAddress{number, cell.column}, cell.value});
        }
    }
    const auto &notes = sheet.notes();
    const auto &removed = sheet.removedNotes();
    // With no links and no note changes the carried fragments and relations are returned
    // untouched.
    if (links.isEmpty() && notes.empty() && removed.empty())
        return a;
    QSet<QString> ids;
    for (const PartRelation &r : a.relations)
        ids.insert(r.id);
    // The drawing relationship id is reserved too, so a new id never repeats it.
    if (!sheet.drawingRelationId().isEmpty())
        ids.insert(sheet.drawingRelationId());

    if (!links.isEmpty()) {
        const QByteArray xml = hyperlinksXml(sheet, links, a.relations, ids);
        // Any carried hyperlinks fragment is replaced by the rebuilt one, which already holds the
        // carried links that were kept.
        a.fragments.removeIf([](const SheetFragment &f) { return f.name == u"hyperlinks"; });
        a.fragments.append({QStringLiteral("hyperlinks"), xml});
    }
    if (!notes.empty() || !removed.empty()) {
        const PartRelation *commentsRel = commentsRelation(a.relations);
        const QString vmlId = legacyDrawingId(a.fragments);
        const PartRelation *vmlRel = vmlId.isEmpty() ? nullptr : relationById(a.relations, vmlId);
        // A VML relation without a carried part is treated as absent, so a new drawing is made.
        if (vmlRel && !vmlRel->part)
            vmlRel = nullptr;
        QSet<QString> alreadyNoted;
        auto comments = std::make_shared<CarriedPart>();
        comments->path =
            commentsRel ? commentsRel->part->path : QStringLiteral("xl/comments%1.xml").arg(sheet.sheetNumber());
        comments->contentType = QString::fromLatin1(ctComments);
        int commentCount = 0;
        // commentsXml must run before vmlXml below: its alreadyNoted set decides which cells get
        // new boxes.
        comments->bytes =
            commentsXml(commentsRel ? commentsRel->part.get() : nullptr, notes, removed, alreadyNoted, commentCount);
        auto vml = std::make_shared<CarriedPart>();
        vml->path =
            vmlRel ? vmlRel->part->path : QStringLiteral("xl/drawings/vmlDrawing%1.vml").arg(sheet.sheetNumber());
        vml->contentType = vmlRel ? vmlRel->part->contentType : QString::fromLatin1(ctVml);
        vml->relations = vmlRel ? vmlRel->part->relations : QList<PartRelation>();
        // A cell both removed and set again keeps its box, since its note is rewritten.
        std::set<std::pair<int, int>> unboxed; // removed notes whose boxes go too
        for (const auto &cell : removed) {
            if (!notes.count(cell))
                unboxed.insert(cell);
        }
        // The carried VML part is copied so the sheet's own relation still holds the original
        // bytes.
        CarriedPart kept;
        if (vmlRel) {
            kept = *vmlRel->part;
            kept.bytes = withoutNoteShapes(kept.bytes, unboxed);
        }
        vml->bytes = vmlXml(vmlRel ? &kept : nullptr, sheet.sheetNumber(),
                            [&](int first) { return noteShapes(notes, alreadyNoted, first); });
        if (commentCount == 0) {
            // Every note is gone: no comments part, and no VML drawing when nothing else is in it.
            // (ids first: removing relations moves the entries the pointers name)
            const QString commentsId = commentsRel ? commentsRel->id : QString();
            const QString drawingId = vmlRel ? vmlRel->id : QString();
            // The drawing goes only when, after the removed boxes are cut out, hasShapes finds
            // nothing else in it.
            const bool dropDrawing = vmlRel && !hasShapes(kept.bytes);
            a.relations.removeIf([&](const PartRelation &r) {
                return (!commentsId.isEmpty() && r.id == commentsId) || (dropDrawing && r.id == drawingId);
            });
            if (dropDrawing) {
                a.fragments.removeIf([](const SheetFragment &f) { return f.name == u"legacyDrawing"; });
            } else if (!drawingId.isEmpty()) {
                for (PartRelation &r : a.relations) {
                    if (r.id == drawingId)
                        r.part = vml;
                }
            }
            return a;
        }
        if (commentsRel) {
            // The rebuilt comments part keeps the carried part's own relations and replaces it
            // under the same id.
            comments->relations = commentsRel->part->relations;
            for (PartRelation &r : a.relations) {
                if (r.id == commentsRel->id)
                    r.part = comments;
            }
        } else {
            // A new comments relation gets a fresh id; nothing in the sheet XML names it, unlike
            // the drawing below.
            a.relations.append({uniqueId(ids), QString::fromLatin1(relComments), false, QString(), comments, -1});
        }
        if (vmlRel) {
            const QString id = vmlRel->id;
            for (PartRelation &r : a.relations) {
                if (r.id == id)
                    r.part = vml;
            }
        } else {
            const QString id = uniqueId(ids);
            a.relations.append({id, QString::fromLatin1(relVml), false, QString(), vml, -1});
            // The new drawing needs a legacyDrawing element naming its id; any older one is
            // dropped first.
            a.fragments.removeIf([](const SheetFragment &f) { return f.name == u"legacyDrawing"; });
            a.fragments.append({QStringLiteral("legacyDrawing"), "<legacyDrawing r:id=\"" + id.toUtf8() + "\"/>"});
        }
    }
    return a;
}

namespace {

// Calls `visit` with the address and note of every comment of the carried comments part;
// stops when it returns false.
template <typename Visit>
void forCarriedNotes(const Worksheet &sheet, Visit visit)
{
    // Nothing is visited when the sheet has no comments relation with a carried part or its XML
    // does not parse.
    const PartRelation *rel = commentsRelation(sheet.relations());
    if (!rel)
        return;
    pugi::xml_document doc;
    if (!xml::parse(doc, rel->part->bytes, rel->part->path))
        return;
    pugi::xml_node root = doc.document_element();
    QStringList authors;
    for (pugi::xml_node a = xml::child(xml::child(root, "authors"), "author"); a; a = a.next_sibling())
        authors.append(QString::fromUtf8(a.text().get()));
    for (pugi::xml_node c = xml::child(xml::child(root, "commentList"), "comment"); c; c = c.next_sibling()) {
        auto address = CellAddress::parse(QString::fromUtf8(xml::attr(c, "ref").value()));
        if (!address)
            continue;
        // A missing authorId gives -1, and authors.value then yields an empty author, as it does
        // for an index past the list.
        const int author = xml::attr(c, "authorId").as_int(-1);
        if (!visit(*address, CellNote{noteText(xml::child(c, "text")), authors.value(author)}))
            return;
    }
}

} // namespace

std::optional<CellNote> carriedNote(const Worksheet &sheet, int row, int column)
{
    // Stops at the first comment for the cell; stays empty when none matches.
    std::optional<CellNote> found;
    forCarriedNotes(sheet, [&](const CellAddress &address, const CellNote &note) {
        if (address.row != row || address.column != column)
            return true;
        found = note;
        return false;
    });
    return found;
}

std::map<std::pair<int, int>, CellNote> carriedNotes(const Worksheet &sheet)
{
    std::map<std::pair<int, int>, CellNote> notes;
    forCarriedNotes(sheet, [&](const CellAddress &address, const CellNote &note) {
        // With two comments on one cell, emplace keeps the first.
        notes.emplace(std::pair{address.row, address.column}, note);
        return true;
    });
    return notes;
}

void adoptCarriedLinks(Worksheet &sheet)
{
    // Index of the carried hyperlinks fragment, needed later to rewrite or remove it in place.
    const qsizetype at = [&] {
        for (qsizetype i = 0; i < sheet.fragments().size(); ++i) {
            if (sheet.fragments()[i].name == u"hyperlinks")
                return i;
        }
        return qsizetype(-1);
    }();
    if (at < 0)
        return;
    pugi::xml_document doc;
    const QByteArray &carried = sheet.fragments()[at].xml;
    if (!doc.load_buffer(carried.constData(), size_t(carried.size())))
        return;
    QHash<QString, const PartRelation *> relations;
    for (const PartRelation &r : sheet.relations()) {
        if (!relations.contains(r.id))
            relations.insert(r.id, &r); // a repeated id: the first one counts, as when reading
    }
    QSet<QString> adoptedIds;
    QSet<std::pair<int, int>> adoptedCells;
    QByteArray kept;
    int keptCount = 0;
    for (pugi::xml_node h = doc.document_element().first_child(); h; h = h.next_sibling()) {
        if (h.type() != pugi::node_element)
            continue;
        // A link that cannot become a Link value is copied unchanged into the rebuilt fragment.
        auto keep = [&] {
            kept += xml::print(h);
            ++keptCount;
        };
        // Only a plain link fits a Link value: one cell holding plain text, one target, a
        // display text that is the cell's text, nothing else (a revision uid aside).
        std::optional<CellAddress> address;
        QString id, location, display;
        bool hasId = false, hasLocation = false, other = false;
        for (pugi::xml_attribute a = h.first_attribute(); a; a = a.next_attribute()) {
            const char *name = xml::localName(a.name());
            const QString value = QString::fromUtf8(a.value());
            if (!std::strcmp(name, "ref")) {
                if (auto range = MergedRange::parse(value); range && range->cellCount() == 1)
                    address = range->first;
            } else if (!std::strcmp(name, "id") && std::strchr(a.name(), ':')) {
                id = value;
                hasId = true;
            } else if (!std::strcmp(name, "location")) {
                location = value;
                hasLocation = true;
            } else if (!std::strcmp(name, "display")) {
                display = value;
            } else if (std::strcmp(name, "uid") != 0 && std::strncmp(a.name(), "xmlns", 5) != 0) {
                other = true;
            }
        }
        Row *row = address ? [&]() -> Row * {
            auto it = sheet.rows().find(address->row);
            return it == sheet.rows().end() ? nullptr : &it->second;
        }()
            : nullptr;
        const Cell *cell = row ? row->find(address->column) : nullptr;
        // Exactly one of a relationship id and a location must be present, a cell may take only
        // one link, and a non-empty display must equal the cell's text.
        if (other || !cell || cell->value.kind() != CellValue::Kind::Text || hasId == hasLocation
            || adoptedCells.contains({address->row, address->column})
            || (!display.isEmpty() && display != cell->value.plainText())) {
            keep();
            continue;
        }
        QString target;
        if (hasId) {
            const PartRelation *r = relations.value(id);
            // The writer takes a target that reads as a place in the workbook for one.
            if (!r || !r->external || r->externalTarget.isEmpty() || isInternal(r->externalTarget)) {
                keep();
                continue;
            }
            target = r->externalTarget;
            adoptedIds.insert(id);
        } else {
            if (location.isEmpty()) {
                keep();
                continue;
            }
            // A location becomes a '#' target, which hyperlinksXml turns back into a location:
            // "Sheet2!A1" is held as "#Sheet2!A1".
            target = u'#' + location;
        }
        adoptedCells.insert({address->row, address->column});
        row->at(address->column).value = CellValue::link(cell->value.plainText(), target);
    }
    // When nothing was adopted the fragment and relations stay exactly as they were.
    if (adoptedCells.isEmpty())
        return;
    // All links adopted: the fragment goes, and hyperlinksXml writes the links from the cells.
    if (keptCount == 0)
        sheet.fragments().removeAt(at);
    else {
        // The root element name is reused as read, so a prefixed name stays prefixed.
        const QByteArray element = doc.document_element().name();
        sheet.fragments()[at].xml = '<' + element + '>' + kept + "</" + element + '>';
    }
    // A relationship of an adopted link is written again with the Link value; one that the
    // kept links or other settings still name stays.
    sheet.relations().removeIf([&](const PartRelation &r) {
        if (!adoptedIds.contains(r.id))
            return false;
        // An id counts as still named when any fragment, including the rewritten hyperlinks one,
        // contains it in quotes, e.g. "rId4" with its quotes.
        const QByteArray quoted = "\"" + r.id.toUtf8() + '"';
        for (const SheetFragment &f : sheet.fragments()) {
            if (f.xml.contains(quoted))
                return false;
        }
        return true;
    });
}

std::optional<QString> carriedLink(const Worksheet &sheet, int row, int column)
{
    const SheetFragment *carried = sheet.fragment(QStringLiteral("hyperlinks"));
    if (!carried)
        return std::nullopt;
    pugi::xml_document doc;
    if (!doc.load_buffer(carried->xml.constData(), size_t(carried->xml.size())))
        return std::nullopt;
    // The first hyperlink whose range covers the cell decides; ranges of several cells count too.
    for (pugi::xml_node h = doc.document_element().first_child(); h; h = h.next_sibling()) {
        auto range = MergedRange::parse(QString::fromUtf8(xml::attr(h, "ref").value()));
        if (!range || !range->contains(row, column))
            continue;
        // An id naming an external relationship gives its target; otherwise the location is tried,
        // and a link with neither is passed over.
        if (pugi::xml_attribute id = xml::attr(h, "id")) {
            const PartRelation *r = relationById(sheet.relations(), QString::fromUtf8(id.value()));
            if (r && r->external)
                return r->externalTarget;
        }
        if (pugi::xml_attribute location = xml::attr(h, "location"))
            return u'#' + QString::fromUtf8(location.value());
    }
    return std::nullopt;
}

} // namespace tolvane::package
