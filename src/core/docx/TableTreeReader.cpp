/*
 * Reads the main document of a docx package into a DocxNode tree of blocks: paragraphs, headings,
 * bullet and numbered lists, tables with merged cells and embedded pictures, with text box content
 * placed after its paragraph. readTableTree finds the styles and numbering parts through the main
 * part's relationships, refuses oversized bodies, parses the XML and hands the body to
 * TreeBuilder. TreeBuilder walks containers with collect, paragraphs with inlines, run and
 * graphic, and tables with collectRows and collectCells, passing each step a depth that enter
 * checks. grouped then folds list items into ul/ol within each container. The field state in
 * m_fields and the sticky too-deep flag last for the whole walk, so one builder serves one body.
 */
#include "core/docx/TableTreeReader.h"

#include "core/docx/DocxNumbering.h"
#include "core/docx/DocxStyles.h"
#include "core/xml/XmlUtil.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Containers (tables in cells, text boxes, content controls) nested deeper than this are
// refused: nothing a word processor writes comes close, and the walk must not run out of stack.
constexpr int maxDepth = 400;

// True only for element nodes with that name; the table walks use it to skip text, comments and
// other node types.
bool named(const pugi::xml_node &n, const char *name)
{
    return n.type() == pugi::node_element && xml::is(n, name);
}

// The val attribute of the named child, or an empty string when the child is absent, which callers
// treat as not set.
QString valueOf(const pugi::xml_node &node, const char *child)
{
    pugi::xml_node c = xml::child(node, child);
    return c ? QString::fromUtf8(xml::attr(c, "val").value()) : QString();
}

// An on/off property: present and not switched off by its value.
bool isOn(const pugi::xml_node &property)
{
    // A null property is off; a present one without val is on, and any value other than "0",
    // "false" or "off" is on.
    if (!property)
        return false;
    const char *v = xml::attr(property, "val").value();
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

// The branch of a markup-compatibility choice that a reader without the extensions shows:
// the fallback, or the first choice when there is none.
pugi::xml_node chosenBranch(const pugi::xml_node &alternate)
{
    // With neither branch present this returns a null node, and the walks over a null node visit
    // nothing.
    if (pugi::xml_node fallback = xml::child(alternate, "Fallback"))
        return fallback;
    return xml::child(alternate, "Choice");
}

// ordered is true for a numbered level (ol) and false for a bullet level (ul); level is the w:ilvl
// the paragraph ends up with.
struct ListInfo {
    bool ordered = false;
    int level = 0;
};

// A block of a container before lists are grouped: a paragraph, a list item or a table.
struct Item {
    DocxNode node;
    // Set only for paragraphs that became list items; grouped uses it to nest them and passes
    // every other item through unchanged.
    std::optional<ListInfo> list;
};

// A cell while its table is read: where it stands in the grid and how it merges.
struct PendingCell {
    // Restart begins a vertical merge; Continue joins the merge above it in the same grid column.
    enum class Merge { None, Restart, Continue };
    DocxNode node;
    int column = 0;
    Merge vertical = Merge::None;
    // Set for a continuing cell that has been folded into the cell above; such a cell is not
    // written to its row.
    bool dropped = false;
};

// Builds the tree for one body: it keeps the styles, numbering and relationships by value, but
// only a reference to the package, which must outlive the builder.
class TreeBuilder {
public:
    TreeBuilder(const DocxPackage &package, DocxStyles styles, DocxNumbering numbering,
                QHash<QString, PackageRelationship> relations)
        : m_package(package), m_styles(std::move(styles)), m_numbering(std::move(numbering)),
          m_relations(std::move(relations))
    {}

    // Each container is grouped on its own, so a list never continues across a table cell or text
    // box boundary.
    std::vector<DocxNode> blocks(const pugi::xml_node &container, int depth)
    {
        std::vector<Item> items;
        collect(container, items, depth);
        return grouped(std::move(items));
    }

    // The caller checks this after blocks returns and discards the partial tree when it is set.
    bool tooDeep() const { return m_tooDeep; }

private:
    // The flag is sticky: once any branch goes past maxDepth, every later enter returns false, so
    // the whole walk unwinds without adding more content.
    bool enter(int depth)
    {
        if (depth > maxDepth)
            m_tooDeep = true;
        return !m_tooDeep;
    }

    void collect(const pugi::xml_node &container, std::vector<Item> &items, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            // A paragraph is read at the container's depth; paragraph itself hands depth + 1 to
            // the inline walk.
            if (xml::is(n, "p")) {
                paragraph(n, items, depth);
            } else if (xml::is(n, "tbl")) {
                Item item;
                item.node = table(n, depth + 1);
                items.push_back(std::move(item));
            } else if (xml::is(n, "sdt")) {
                collect(xml::child(n, "sdtContent"), items, depth + 1);
            } else if (xml::is(n, "customXml") || xml::is(n, "ins") || xml::is(n, "moveTo") || xml::is(n, "smartTag")) {
                collect(n, items, depth + 1);
            } else if (xml::is(n, "AlternateContent")) {
                collect(chosenBranch(n), items, depth + 1);
            }
            // Deleted and moved-away content, section properties, bookmarks and the like show nothing.
        }
    }

    // Groups consecutive list items into ul/ol, nesting deeper levels inside the item before them.
    static std::vector<DocxNode> grouped(std::vector<Item> items)
    {
        // open is a stack of the lists being filled, outermost first. Levels 0, 1, 1, 0 of one
        // bullet list give ul[li a[ul[li b, li c]], li d]: each deeper list goes inside the li
        // before it.
        std::vector<DocxNode> out;
        struct Open {
            DocxNode *list;
            int level;
        };
        std::vector<Open> open;
        for (Item &item : items) {
            if (!item.list) {
                // Any block that is not a list item closes every open list, so a later list item
                // starts a new top-level list.
                open.clear();
                out.push_back(std::move(item.node));
                continue;
            }
            const ListInfo info = *item.list;
            const DocxTag kind = info.ordered ? DocxTag::Ol : DocxTag::Ul;
            // Returning to a shallower level closes the deeper lists.
            while (!open.empty() && open.back().level > info.level)
                open.pop_back();
            // A change between bullets and numbers at the same level ends that list, so a sibling
            // list of the other kind starts.
            if (!open.empty() && open.back().level == info.level && open.back().list->tag != kind)
                open.pop_back();
            if (!open.empty() && open.back().level == info.level) {
                open.back().list->children.push_back(std::move(item.node));
                continue;
            }
            DocxNode list;
            list.tag = kind;
            list.children.push_back(std::move(item.node));
            // With no open list the item starts a top-level list whatever its level: a first item
            // at level 2 is not wrapped in empty outer lists.
            if (open.empty()) {
                out.push_back(std::move(list));
                open.push_back({&out.back(), info.level});
            } else {
                // The new list is nested in the last li of the enclosing open list.
                DocxNode &parentItem = open.back().list->children.back();
                parentItem.children.push_back(std::move(list));
                open.push_back({&parentItem.children.back(), info.level});
            }
        }
        return out;
    }

    // A paragraph without pStyle uses the document's default paragraph style for both heading and
    // numbering lookups.
    void paragraph(const pugi::xml_node &p, std::vector<Item> &items, int depth)
    {
        const pugi::xml_node pPr = xml::child(p, "pPr");
        QString styleId = valueOf(pPr, "pStyle");
        if (styleId.isEmpty())
            styleId = m_styles.defaultParagraphStyle();
        const int headingLevel = m_styles.headingLevel(styleId);

        std::optional<ListInfo> list;
        if (pugi::xml_node numPr = xml::child(pPr, "numPr")) {
            // Numbering set on the paragraph itself; "0" switches off the style's numbering.
            const QString numId = valueOf(numPr, "numId");
            const std::optional<DocxStyles::Numbering> fromStyle = m_styles.numbering(styleId);
            const QString id = numId.isEmpty() && fromStyle ? fromStyle->numId : numId;
            int level = fromStyle ? fromStyle->level : 0;
            if (pugi::xml_node ilvl = xml::child(numPr, "ilvl"))
                level = xml::attr(ilvl, "val").as_int();
            // The numbering id must be defined in the numbering part; otherwise the paragraph
            // stays a plain paragraph or heading.
            if (!id.isEmpty() && id != u"0" && m_numbering.isDefined(id))
                list = ListInfo{!m_numbering.isBullet(id, level), level};
        } else if (headingLevel == 0) {
            // Numbering of a list style; numbered heading styles stay headings.
            if (auto fromStyle = m_styles.numbering(styleId); fromStyle && m_numbering.isDefined(fromStyle->numId))
                list = ListInfo{!m_numbering.isBullet(fromStyle->numId, fromStyle->level), fromStyle->level};
        }

        Item item;
        // Direct numbering makes even a heading-style paragraph an li; without it a heading keeps
        // its h1-h6 tag.
        item.node.tag = list ? DocxTag::Li : headingLevel ? DocxNode::heading(headingLevel) : DocxTag::P;
        item.list = list;
        // Text boxes are read as separate blocks and added after the paragraph, so their content
        // never mixes with the paragraph's text.
        std::vector<Item> after; // the content of text boxes anchored in the paragraph
        inlines(p, item.node, after, depth + 1);
        // A paragraph of nothing but breaks is as empty as one without content.
        const bool empty = std::all_of(item.node.children.begin(), item.node.children.end(),
                                       [](const DocxNode &c) { return c.tag == DocxTag::Br; });
        if (!empty)
            items.push_back(std::move(item));
        for (Item &a : after)
            items.push_back(std::move(a));
    }

    // Consecutive text is merged into one Text node: "Hel" followed by "lo" gives one node
    // "Hello".
    void appendText(DocxNode &paragraph, const QString &text)
    {
        if (text.isEmpty() || suppressed())
            return;
        if (!paragraph.children.empty() && paragraph.children.back().tag == DocxTag::Text) {
            paragraph.children.back().text += text;
            return;
        }
        DocxNode node;
        node.tag = DocxTag::Text;
        node.text = text;
        paragraph.children.push_back(std::move(node));
    }

    // A line break (of any kind: text wrapping, column or page) separates the words around it.
    void appendBreak(DocxNode &paragraph)
    {
        // Inside a field's code part a break is dropped just like text.
        if (suppressed())
            return;
        DocxNode node;
        node.tag = DocxTag::Br;
        paragraph.children.push_back(std::move(node));
    }

    // True inside the code part of a field (between its begin and separate marks).
    bool suppressed() const
    {
        // Any open field still in its code part suppresses output, nested ones included: m_fields
        // {true, false} suppresses, because the inner field has not reached its separate mark.
        for (bool inResult : m_fields) {
            if (!inResult)
                return true;
        }
        return false;
    }

    // Hyperlinks, smart tags, simple fields, insertions, bidi wrappers and content controls are
    // flattened: only their runs and nested inlines contribute.
    void inlines(const pugi::xml_node &parent, DocxNode &paragraph, std::vector<Item> &after, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (xml::is(n, "r")) {
                run(n, paragraph, after, depth + 1);
            } else if (xml::is(n, "hyperlink") || xml::is(n, "smartTag") || xml::is(n, "customXml")
                       || xml::is(n, "fldSimple") || xml::is(n, "ins") || xml::is(n, "moveTo") || xml::is(n, "dir")
                       || xml::is(n, "bdo")) {
                inlines(n, paragraph, after, depth + 1);
            } else if (xml::is(n, "sdt")) {
                inlines(xml::child(n, "sdtContent"), paragraph, after, depth + 1);
            } else if (xml::is(n, "AlternateContent")) {
                inlines(chosenBranch(n), paragraph, after, depth + 1);
            }
        }
    }

    void run(const pugi::xml_node &r, DocxNode &paragraph, std::vector<Item> &after, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (xml::is(n, "t")) {
                // The text of w:t is appended unchanged, so the spacing it carries is kept.
                appendText(paragraph, QString::fromUtf8(n.text().get()));
            } else if (xml::is(n, "tab") || xml::is(n, "ptab")) {
                // Tabs become a tab character and non-breaking hyphens a plain hyphen, both
                // through appendText.
                appendText(paragraph, u"\t"_s);
            } else if (xml::is(n, "br") || xml::is(n, "cr")) {
                appendBreak(paragraph);
            } else if (xml::is(n, "noBreakHyphen")) {
                appendText(paragraph, u"-"_s);
            } else if (xml::is(n, "fldChar")) {
                // begin pushes a field in its code part, separate moves the innermost field to its
                // result, and end closes it. separate or end with no open field is ignored. A
                // field without separate suppresses everything up to its end, and the state
                // carries across runs and paragraphs.
                const char *type = xml::attr(n, "fldCharType").value();
                if (std::strcmp(type, "begin") == 0)
                    m_fields.push_back(false);
                else if (std::strcmp(type, "separate") == 0 && !m_fields.empty())
                    m_fields.back() = true;
                else if (std::strcmp(type, "end") == 0 && !m_fields.empty())
                    m_fields.pop_back();
            } else if (xml::is(n, "drawing") || xml::is(n, "pict")) {
                // Pictures and text boxes inside a field's code are not read at all.
                if (!suppressed())
                    graphic(n, paragraph, after, depth + 1);
            } else if (xml::is(n, "AlternateContent")) {
                // The chosen branch's children are read as run content.
                run(chosenBranch(n), paragraph, after, depth + 1);
            } else if (xml::is(n, "ruby")) {
                // Only the base text of ruby is shown; the annotation text is skipped.
                if (pugi::xml_node base = xml::child(n, "rubyBase"))
                    inlines(base, paragraph, after, depth + 1);
            }
            // Deleted text and field codes are not shown.
        }
    }

    // Pictures and text boxes of a DrawingML or VML object, in document order.
    void graphic(const pugi::xml_node &node, DocxNode &paragraph, std::vector<Item> &after, int depth)
    {
        // Descends through every element of the drawing, so nesting depth, not element names,
        // limits how far it looks; text boxes go to after as blocks, and pictures are added
        // inline.
        if (!enter(depth))
            return;
        for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (xml::is(n, "txbxContent")) {
                collect(n, after, depth + 1);
            } else if (xml::is(n, "blip")) {
                // DrawingML pictures name their image part by the relationship id in embed.
                picture(QString::fromUtf8(xml::attr(n, "embed").value()), paragraph);
            } else if (xml::is(n, "imagedata")) {
                // VML image data names its image part by the relationship id in its id attribute.
                picture(QString::fromUtf8(xml::attr(n, "id").value()), paragraph);
            } else if (xml::is(n, "AlternateContent")) {
                graphic(chosenBranch(n), paragraph, after, depth + 1);
            } else {
                // Any other element is searched for pictures and text boxes one level deeper.
                graphic(n, paragraph, after, depth + 1);
            }
        }
    }

    // An empty id, an unknown id, an external target or a target absent from the package adds
    // nothing.
    void picture(const QString &relationId, DocxNode &paragraph)
    {
        if (relationId.isEmpty())
            return;
        auto it = m_relations.constFind(relationId);
        if (it == m_relations.constEnd() || it->external)
            return; // linked pictures live outside the package
        const QByteArray *bytes = m_package.part(it->target);
        if (!bytes)
            return;
        DocxNode img;
        img.tag = DocxTag::Img;
        img.imageBytes = *bytes;
        // The picture keeps the part's bytes and content type for the HTML writer's data source.
        img.contentType = m_package.contentType(it->target);
        paragraph.children.push_back(std::move(img));
    }

    DocxNode table(const pugi::xml_node &tbl, int depth)
    {
        DocxNode table;
        table.tag = DocxTag::Table;
        // A table past the depth limit comes back as an empty Table node, and the sticky flag
        // makes the whole read fail.
        if (!enter(depth))
            return table;
        // rows is not resized after collectRows, so pointers to its cells stay valid while merges
        // are resolved.
        std::vector<std::pair<bool, std::vector<PendingCell>>> rows; // (header row, cells)
        collectRows(tbl, rows, depth + 1);

        // Leading rows marked to repeat as header rows hold th cells.
        for (auto &[header, cells] : rows) {
            if (!header)
                break;
            for (PendingCell &cell : cells)
                cell.node.tag = DocxTag::Th;
        }
        // A cell that continues a vertical merge joins the cell that began it in its grid column.
        QHash<int, PendingCell *> openMerges;
        // openMerges maps a grid column to the cell that began its merge. A continuing cell adds
        // one to that cell's rowSpan and is dropped. A continuing cell with nothing above begins a
        // merge itself, and a row without a merging cell in a column ends that column's merge.
        // Restart, continue, continue in column 1 adds 2 to the first cell's rowSpan.
        for (auto &[header, cells] : rows) {
            QHash<int, PendingCell *> next;
            for (PendingCell &cell : cells) {
                if (cell.vertical == PendingCell::Merge::Continue) {
                    if (PendingCell *start = openMerges.value(cell.column)) {
                        ++start->node.rowSpan;
                        cell.dropped = true;
                        next.insert(cell.column, start);
                        continue;
                    }
                }
                if (cell.vertical != PendingCell::Merge::None)
                    next.insert(cell.column, &cell);
            }
            openMerges = std::move(next);
        }
        // A row whose cells were all dropped is still written, as an empty Row.
        for (auto &[header, cells] : rows) {
            DocxNode row;
            row.tag = DocxTag::Row;
            for (PendingCell &cell : cells) {
                if (!cell.dropped)
                    row.children.push_back(std::move(cell.node));
            }
            table.children.push_back(std::move(row));
        }
        return table;
    }

    // Rows inside content controls and insertion or move wrappers belong to the same table.
    void collectRows(const pugi::xml_node &parent, std::vector<std::pair<bool, std::vector<PendingCell>>> &rows,
                     int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (named(n, "tr")) {
                const pugi::xml_node trPr = xml::child(n, "trPr");
                // Rows carrying a deletion mark in trPr are skipped entirely, so they take no part
                // in merges.
                if (xml::child(trPr, "del"))
                    continue; // a deleted row is not shown
                std::vector<PendingCell> cells;
                int column = 0;
                // gridBefore shifts the row's first cell to that grid column, so vertical merges
                // line up by grid column and not by cell index: gridBefore 2 puts the first cell
                // in column 2.
                if (pugi::xml_node before = xml::child(trPr, "gridBefore"))
                    column = xml::attr(before, "val").as_int();
                collectCells(n, cells, column, depth + 1);
                // The header flag goes through isOn, so w:tblHeader without a val marks a header
                // row.
                rows.emplace_back(isOn(xml::child(trPr, "tblHeader")), std::move(cells));
            } else if (named(n, "sdt")) {
                collectRows(xml::child(n, "sdtContent"), rows, depth + 1);
            } else if (named(n, "customXml") || named(n, "ins") || named(n, "moveTo")) {
                collectRows(n, rows, depth + 1);
            }
        }
    }

    // column is passed by reference so cells inside wrappers keep counting grid columns across the
    // whole row.
    void collectCells(const pugi::xml_node &parent, std::vector<PendingCell> &cells, int &column, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (named(n, "tc")) {
                const pugi::xml_node tcPr = xml::child(n, "tcPr");
                // gridSpan defaults to 1 when it is absent and is never below 1.
                const int span = std::max(1, xml::attr(xml::child(tcPr, "gridSpan"), "val").as_int(1));
                // The older horizontal merge: a continuing cell widens the cell before it.
                if (pugi::xml_node h = xml::child(tcPr, "hMerge");
                    h && std::strcmp(xml::attr(h, "val").value(), "restart") != 0 && !cells.empty()) {
                    // The continuing cell's content is discarded; a span-1 cell after a span-1
                    // cell gives colSpan 2 and moves column on by 1. A continuing first cell of a
                    // row is read as a normal cell.
                    cells.back().node.colSpan += span;
                    column += span;
                    continue;
                }
                PendingCell cell;
                cell.node.tag = DocxTag::Td;
                cell.node.colSpan = span;
                cell.column = column;
                // A w:vMerge without val is read as continuing.
                if (pugi::xml_node v = xml::child(tcPr, "vMerge"))
                    cell.vertical = std::strcmp(xml::attr(v, "val").value(), "restart") == 0
                        ? PendingCell::Merge::Restart
                        : PendingCell::Merge::Continue;
                // Cell content is read as a container of its own, so it can hold paragraphs, lists
                // and nested tables.
                cell.node.children = blocks(n, depth + 1);
                cells.push_back(std::move(cell));
                column += span;
            } else if (named(n, "sdt")) {
                collectCells(xml::child(n, "sdtContent"), cells, column, depth + 1);
            } else if (named(n, "customXml") || named(n, "ins") || named(n, "moveTo")) {
                collectCells(n, cells, column, depth + 1);
            }
        }
    }

    const DocxPackage &m_package;
    DocxStyles m_styles;
    DocxNumbering m_numbering;
    QHash<QString, PackageRelationship> m_relations;
    // One entry per field whose begin mark was read and whose end was not, innermost last.
    std::vector<bool> m_fields; // open fields: true once past their separate mark
    bool m_tooDeep = false;
};

} // namespace

// Appends a fixed message to the given file name.
QString unreadableDocxMessage(const QString &fileName)
{
    return fileName + u" 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s;
}

// Reads the package first; a failure there is returned as it is.
Result<DocxNode> readTableTree(const QByteArray &bytes)
{
    auto package = DocxPackage::read(bytes);
    if (!package)
        return std::unexpected(package.error());
    return readTableTree(*package);
}

Result<DocxNode> readTableTree(const DocxPackage &package)
{
    const QString mainPart = package.mainPart();
    auto relations = package.relationships(mainPart);
    if (!relations)
        return std::unexpected(relations.error());
    // Relationships are indexed by id for picture lookup; a repeated id keeps the last one.
    QHash<QString, PackageRelationship> byId;
    QString stylesPart, numberingPart;
    for (const PackageRelationship &r : *relations) {
        byId.insert(r.id, r);
        // The relationship type's last path segment: a type ending in "/styles" gives "styles".
        // Only the first internal styles and numbering relationships are used.
        const QString kind = r.type.mid(r.type.lastIndexOf(u'/') + 1);
        if (!r.external && kind == u"styles" && stylesPart.isEmpty())
            stylesPart = r.target;
        else if (!r.external && kind == u"numbering" && numberingPart.isEmpty())
            numberingPart = r.target;
    }
    DocxStyles styles;
    // A missing styles part leaves empty styles (no headings, no default style); a styles part
    // that does not parse fails the whole read.
    if (const QByteArray *bytes = stylesPart.isEmpty() ? nullptr : package.part(stylesPart)) {
        auto read = DocxStyles::read(*bytes);
        if (!read)
            return std::unexpected(read.error());
        styles = std::move(*read);
    }
    DocxNumbering numbering;
    // The same holds for numbering: without a numbering part no numId is defined, so no paragraph
    // becomes a list item.
    if (const QByteArray *bytes = numberingPart.isEmpty() ? nullptr : package.part(numberingPart)) {
        auto read = DocxNumbering::read(*bytes);
        if (!read)
            return std::unexpected(read.error());
        numbering = std::move(*read);
    }

    // The tree takes some hundred bytes per element besides the parsed part: a body of more
    // elements than a reader can hold is refused before it is parsed.
    const QByteArray &main = *package.part(mainPart);
    // Counting '<' bytes estimates the element count without parsing; the message gives both
    // numbers in whole units of 10,000, rounded down.
    if (const qsizetype tags = main.count('<'); tags > kTableTreeTagLimit)
        return fail(u"文档内容过多，无法读取：正文有 %1 万个以上的标记，最多可读 %2 万个"_s.arg(tags / 10'000)
                        .arg(kTableTreeTagLimit / 10'000));
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, main, mainPart); !ok)
        return std::unexpected(ok.error());
    const pugi::xml_node body = xml::child(doc.document_element(), "body");
    // The root element must be document and must contain a body.
    if (!xml::is(doc.document_element(), "document") || !body)
        return fail(u"不是有效的 docx 文件：文档正文缺少 body 元素"_s);

    TreeBuilder builder(package, std::move(styles), std::move(numbering), std::move(byId));
    DocxNode tree;
    tree.tag = DocxTag::Body;
    tree.children = builder.blocks(body, 0);
    // Exceeding the depth anywhere fails the whole read, even though a partial tree was built.
    if (builder.tooDeep())
        return fail(u"文档结构嵌套过深，无法读取"_s);
    return tree;
}

} // namespace tolvane
