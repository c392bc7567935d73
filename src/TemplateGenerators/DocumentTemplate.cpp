#include "TemplateGenerators/DocumentTemplate.h"

#include "core/docx/DocxPackage.h"
#include "core/text/JsNumber.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipWriter.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The attribute that marks a text element holding one whole tag while a part is filled; its
// value is the tag's index. No marked element is left when a part is written.
constexpr const char *kMarker = "tolvane-tag";
constexpr const char *kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char *kWordStrictNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr const char *kImageRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char *kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr qint64 kEmuPerPixel = 9525;

// Drawing-object ids of inserted pictures, counted over the life of the process.
std::atomic<int> g_pictureCounter{0};

enum class TagKind { Value, Open, Close };

struct Tag {
    TagKind kind = TagKind::Value;
    QString name;      // trimmed; for blocks without "#" or "/"
    QString text;      // the tag as written, braces included
    int paragraph = 0; // the ordinal of its paragraph among the part's paragraphs, from 1
};

// Names of the WordprocessingML elements with the prefix the part uses for them.
struct WordNames {
    std::string p, r, t, tc, pPr, numPr, ins, moveTo, del, moveFrom, br, drawing, body, sectPr, headerReference,
        footerReference;

    explicit WordNames(const pugi::xml_node &root)
    {
        std::string prefix = "w";
        const std::string rootName = root.name();
        const auto colon = rootName.find(':');
        const std::string rootPrefix = colon == std::string::npos ? std::string() : rootName.substr(0, colon);
        bool found = false;
        for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
            const char *value = a.value();
            if (std::strcmp(value, kWordNs) != 0 && std::strcmp(value, kWordStrictNs) != 0)
                continue;
            const std::string name = a.name();
            const std::string declared = name == "xmlns" ? std::string()
                : name.rfind("xmlns:", 0) == 0           ? name.substr(6)
                                                         : "w";
            if (!found || declared == rootPrefix) {
                prefix = declared;
                found = true;
            }
        }
        const std::string pre = prefix.empty() ? std::string() : prefix + ':';
        p = pre + "p";
        r = pre + "r";
        t = pre + "t";
        tc = pre + "tc";
        pPr = pre + "pPr";
        numPr = pre + "numPr";
        ins = pre + "ins";
        moveTo = pre + "moveTo";
        del = pre + "del";
        moveFrom = pre + "moveFrom";
        br = pre + "br";
        drawing = pre + "drawing";
        body = pre + "body";
        sectPr = pre + "sectPr";
        headerReference = pre + "headerReference";
        footerReference = pre + "footerReference";
    }
};

bool named(const pugi::xml_node &node, const std::string &name)
{
    return node.type() == pugi::node_element && name == node.name();
}

// Visits the elements below `root` in document order (root excluded); `visit` returns false
// to stop. `depth` is 1 for the root's children.
template <typename Visit>
void walk(const pugi::xml_node &root, Visit visit)
{
    pugi::xml_node n = root.first_child();
    int depth = 1;
    while (n) {
        if (n.type() == pugi::node_element) {
            if (!visit(n, depth))
                return;
            if (n.first_child()) {
                n = n.first_child();
                ++depth;
                continue;
            }
        }
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == root)
            return;
        n = n.next_sibling();
    }
}

// Drops the characters XML 1.0 cannot hold (control characters other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF), which would make the part unreadable.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append(text[i]);
            out.append(text[++i]);
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        out.append(QChar(c));
    }
    return out;
}

bool isPresent(const TemplateValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return !text->isEmpty();
    if (const auto *number = std::get_if<double>(&value))
        return *number != 0.0 && !std::isnan(*number);
    if (const auto *logical = std::get_if<bool>(&value))
        return *logical;
    return std::holds_alternative<PictureValue>(value);
}

QString shortened(const QString &tag)
{
    return tag.size() > 40 ? tag.left(40) + u'…' : tag;
}

class PackageFiller;

// A text element of a run, its text, and the ordinal of the paragraph that holds it.
struct TextNode {
    pugi::xml_node element;
    QString text;
    int paragraph;
};

// Where a tag lies among the text elements: from its "{" to its "}".
struct TagSpan {
    size_t startNode;
    qsizetype startOffset;
    size_t endNode;
    qsizetype endOffset;
};

// The stretches from each "{" to the next "}" over the text elements in order.
std::vector<TagSpan> findTagSpans(const std::vector<TextNode> &texts);

// A stretch of a text element that a tag takes: (from, to, the tag's index, or -1 for the part
// of a tag that moves into the element of its "{").
struct TagCut {
    qsizetype from;
    qsizetype to;
    qsizetype tag;
};

// What a name means where a tag stands: the list of records, a value, or nothing.
struct Found {
    bool list = false;
    const TemplateValue *value = nullptr;
};

// Names inside one repetition of the record list: the current record first, then the top
// level, where the only name is the list itself.
struct Scope {
    const TemplateRecord *current = nullptr;
};

// Fills one part (the document, a header or a footer).
class PartFiller {
public:
    PartFiller(PackageFiller &package, QString partName) : m_package(package), m_partName(std::move(partName)) {}

    Result<void> parse(const QByteArray &bytes);
    Result<void> fill();
    // The filled part.
    QByteArray bytes() const;
    // The relationships part when pictures added to it, else empty.
    QByteArray relationshipsBytes() const;
    pugi::xml_node root() const { return m_doc.document_element(); }
    const QString &partName() const { return m_partName; }
    const WordNames &names() const { return *m_names; }

private:
    Result<void> markTags();
    Result<std::vector<TextNode>> collectTexts();
    Result<std::vector<std::vector<TagCut>>> readTags(const std::vector<TextNode> &texts,
                                                      const std::vector<TagSpan> &spans);
    Result<void> checkBlocks() const;
    void splitTexts(const std::vector<TextNode> &texts, const std::vector<std::vector<TagCut>> &cuts);
    Result<void> checkSize();
    struct Block;
    bool countBlock(const std::vector<Block> &blocks, size_t index, const Scope &scope, qint64 &total,
                    qint64 limit) const;
    Result<void> fillRange(pugi::xml_node root, const Scope &scope);
    Result<void> fillBlock(const std::vector<pugi::xml_node> &markers, size_t open, size_t close, const Scope &scope);
    Result<void> repeatWhole(pugi::xml_node first, pugi::xml_node last, const std::vector<Scope> &repetitions);
    Result<void> repeatPieces(pugi::xml_node openPara, pugi::xml_node open, pugi::xml_node closePara,
                              pugi::xml_node close, const std::vector<Scope> &repetitions);
    Result<pugi::xml_node> repetition(pugi::xml_node fragment, qint64 weight, const Scope &scope);
    Result<void> replaceValue(pugi::xml_node marker, const Found &found);
    Result<void> insertPicture(pugi::xml_node marker, const PictureValue &picture);
    QString relationshipFor(const QString &mediaPart);
    pugi::xml_node paragraphOf(pugi::xml_node node) const;
    pugi::xml_node splitParagraph(pugi::xml_node paragraph, pugi::xml_node marker);
    void appendRuns(pugi::xml_node to, pugi::xml_node from);
    pugi::xml_node scratch() { return m_doc.append_child("tolvane-scratch"); }
    void drop(pugi::xml_node node) { node.parent().remove_child(node); }
    const Tag &tagOf(const pugi::xml_node &marker) const
    {
        return m_tags[size_t(marker.attribute(kMarker).as_ullong())];
    }
    // Where a tag stands, for messages: the part and the paragraph ("word/document.xml 第 3 段").
    QString place(int paragraph) const { return u"%1 第 %2 段"_s.arg(m_partName).arg(paragraph); }
    Found lookup(const QString &name, const Scope &scope) const;

    PackageFiller &m_package;
    QString m_partName;
    QByteArray m_source;
    pugi::xml_document m_doc;
    std::unique_ptr<WordNames> m_names;
    std::vector<Tag> m_tags;

    // Relationships of the part, read when the first picture goes into it.
    bool m_relationshipsRead = false;
    bool m_relationshipsChanged = false;
    pugi::xml_document m_relationships;
    QSet<QString> m_relationshipIds;
    QHash<QString, QString> m_imageRelationships; // lower-case media part → id
};

// Fills the parts of a package and lays out the filled package.
class PackageFiller {
public:
    // `deflated`, when given, holds parts of the package deflated ahead of time.
    PackageFiller(const DocxPackage &package, const QList<TemplateRecord> &records,
                  const QHash<QString, DeflatedEntry> *deflated = nullptr)
        : m_package(package), m_records(records), m_deflated(deflated)
    {}

    Result<QByteArray> run();

    const QList<TemplateRecord> &records() const { return m_records; }
    const DocxPackage &package() const { return m_package; }
    // The media part that holds these bytes: one of the package's own with equal bytes, or a
    // new word/media/mediaN.jpg.
    QString mediaPartFor(const QByteArray &bytes);
    // Takes `weight` from the budget of repeated content; false when it is spent.
    bool spend(qint64 weight)
    {
        m_budget -= weight;
        return m_budget >= 0;
    }
    // What is left of the budget.
    qint64 budgetLeft() const { return m_budget; }

private:
    QByteArray contentTypesBytes() const;

    const DocxPackage &m_package;
    const QList<TemplateRecord> &m_records;
    const QHash<QString, DeflatedEntry> *m_deflated;
    qint64 m_budget = kTemplateElementBudget;
    bool m_mediaIndexed = false;
    QHash<QByteArray, QString> m_mediaByHash;
    QSet<QString> m_usedNames; // lower-case part names
    QList<std::pair<QString, QByteArray>> m_addedMedia;
};

// ---------------------------------------------------------------------------------------------
// Reading the tags

Result<void> PartFiller::parse(const QByteArray &bytes)
{
    m_source = bytes;
    if (auto ok = xml::parseInPlace(m_doc, m_source, m_partName); !ok)
        return ok;
    m_names = std::make_unique<WordNames>(root());
    return markTags();
}

// Finds the tags of the part, gathers each into the text element of its "{" and gives each
// tag a text element of its own, marked with the tag's index.
Result<void> PartFiller::markTags()
{
    auto texts = collectTexts();
    if (!texts)
        return std::unexpected(texts.error());
    const std::vector<TagSpan> spans = findTagSpans(*texts);
    if (spans.empty())
        return {};
    auto cuts = readTags(*texts, spans);
    if (!cuts)
        return std::unexpected(cuts.error());
    if (auto paired = checkBlocks(); !paired)
        return paired;
    splitTexts(*texts, *cuts);
    return {};
}

// The text elements of the part's runs in document order, deleted text left out.
Result<std::vector<TextNode>> PartFiller::collectTexts()
{
    const WordNames &w = names();
    std::vector<TextNode> texts;
    bool tooDeep = false;
    // Paragraphs are numbered in document order; the open ones (a text box's paragraphs lie
    // inside another paragraph) are kept with their depth.
    int paragraphs = 0;
    std::vector<std::pair<int, int>> openParagraphs; // (depth, ordinal)
    walk(root(), [&](pugi::xml_node n, int depth) {
        if (depth > kTemplateDepthLimit) {
            tooDeep = true;
            return false;
        }
        while (!openParagraphs.empty() && openParagraphs.back().first >= depth)
            openParagraphs.pop_back();
        if (named(n, w.p))
            openParagraphs.emplace_back(depth, ++paragraphs);
        else if (named(n, w.t) && named(n.parent(), w.r))
            texts.push_back(
                {n, QString::fromUtf8(n.text().get()), openParagraphs.empty() ? 0 : openParagraphs.back().second});
        return true;
    });
    if (tooDeep)
        return fail(u"%1 的元素嵌套超过 %2 层"_s.arg(m_partName).arg(kTemplateDepthLimit));

    // Deleted text (a run inside a deletion) is no text.
    auto deleted = [&](pugi::xml_node run) {
        for (pugi::xml_node a = run.parent(); a && !named(a, w.p); a = a.parent()) {
            if (named(a, w.del) || named(a, w.moveFrom))
                return true;
        }
        return false;
    };
    std::erase_if(texts, [&](const TextNode &t) { return deleted(t.element.parent()); });
    return texts;
}

std::vector<TagSpan> findTagSpans(const std::vector<TextNode> &texts)
{
    std::vector<TagSpan> spans;
    bool inside = false;
    TagSpan current{};
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString &text = texts[i].text;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (!inside && text[k] == u'{') {
                inside = true;
                current.startNode = i;
                current.startOffset = k;
            } else if (inside && text[k] == u'}') {
                current.endNode = i;
                current.endOffset = k;
                spans.push_back(current);
                inside = false;
            }
        }
    }
    return spans;
}

// Reads the tags of `spans` into m_tags, refusing one whose braces lie in different paragraphs
// or holders, and gives the stretches they take in each text element.
Result<std::vector<std::vector<TagCut>>> PartFiller::readTags(const std::vector<TextNode> &texts,
                                                              const std::vector<TagSpan> &spans)
{
    const WordNames &w = names();
    // The element that holds a run, looking through insertions: a tag may run over inserted text.
    auto runHolder = [&](pugi::xml_node run) {
        pugi::xml_node holder = run.parent();
        while (holder && (named(holder, w.ins) || named(holder, w.moveTo)))
            holder = holder.parent();
        return holder;
    };

    std::vector<std::vector<TagCut>> cuts(texts.size());
    m_tags.reserve(spans.size());
    for (const TagSpan &s : spans) {
        QString tagText;
        if (s.startNode == s.endNode) {
            tagText = texts[s.startNode].text.mid(s.startOffset, s.endOffset - s.startOffset + 1);
        } else {
            tagText = texts[s.startNode].text.mid(s.startOffset);
            for (size_t i = s.startNode + 1; i < s.endNode; ++i)
                tagText += texts[i].text;
            tagText += texts[s.endNode].text.left(s.endOffset + 1);
        }
        const pugi::xml_node paragraph = paragraphOf(texts[s.startNode].element);
        if (!paragraph || paragraphOf(texts[s.endNode].element) != paragraph)
            return fail(
                u"%1中标签“%2”的左右括号不在同一段落中"_s.arg(place(texts[s.startNode].paragraph), shortened(tagText)));
        const pugi::xml_node holder = runHolder(texts[s.startNode].element.parent());
        for (size_t i = s.startNode + 1; i <= s.endNode; ++i) {
            if (runHolder(texts[i].element.parent()) != holder)
                return fail(u"%1中标签“%2”跨越了不同的链接或文本容器"_s.arg(place(texts[s.startNode].paragraph),
                                                                            shortened(tagText)));
        }

        Tag tag;
        tag.text = tagText;
        tag.paragraph = texts[s.startNode].paragraph;
        const QString name = tagText.mid(1, tagText.size() - 2).trimmed();
        if (name.startsWith(u'#')) {
            tag.kind = TagKind::Open;
            tag.name = name.mid(1).trimmed();
        } else if (name.startsWith(u'/')) {
            tag.kind = TagKind::Close;
            tag.name = name.mid(1).trimmed();
        } else {
            tag.name = name;
        }
        const qsizetype index = qsizetype(m_tags.size());
        m_tags.push_back(std::move(tag));
        if (s.startNode == s.endNode) {
            cuts[s.startNode].push_back({s.startOffset, s.endOffset + 1, index});
        } else {
            cuts[s.startNode].push_back({s.startOffset, texts[s.startNode].text.size(), index});
            for (size_t i = s.startNode + 1; i < s.endNode; ++i)
                cuts[i].push_back({0, texts[i].text.size(), -1});
            cuts[s.endNode].push_back({0, s.endOffset + 1, -1});
        }
    }
    return cuts;
}

// Blocks must pair up by depth over the whole part.
Result<void> PartFiller::checkBlocks() const
{
    int depth = 0;
    for (const Tag &tag : m_tags) {
        if (tag.kind == TagKind::Open) {
            ++depth;
        } else if (tag.kind == TagKind::Close) {
            if (depth == 0)
                return fail(u"%1中的结束标签“%2”没有对应的开始标签"_s.arg(place(tag.paragraph), shortened(tag.text)));
            --depth;
        }
    }
    if (depth > 0) {
        depth = 0;
        for (auto it = m_tags.rbegin(); it != m_tags.rend(); ++it) {
            if (it->kind == TagKind::Close)
                ++depth;
            else if (it->kind == TagKind::Open && depth-- == 0)
                return fail(u"%1中的开始标签“%2”没有对应的结束标签"_s.arg(place(it->paragraph), shortened(it->text)));
        }
    }
    return {};
}

// Rewrites the text elements that tags touch: plain stretches and tags each get an element.
void PartFiller::splitTexts(const std::vector<TextNode> &texts, const std::vector<std::vector<TagCut>> &cuts)
{
    const WordNames &w = names();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (cuts[i].empty())
            continue;
        const pugi::xml_node original = texts[i].element;
        pugi::xml_node run = original.parent();
        const QString &text = texts[i].text;
        auto emit = [&](const QString &piece, qsizetype tag) {
            pugi::xml_node t = run.insert_child_before(w.t.c_str(), original);
            for (pugi::xml_attribute a = original.first_attribute(); a; a = a.next_attribute())
                t.append_attribute(a.name()) = a.value();
            if (!t.attribute("xml:space") && (piece.startsWith(u' ') || piece.endsWith(u' ') || piece.contains(u'\t')))
                t.append_attribute("xml:space") = "preserve";
            if (tag >= 0)
                t.append_attribute(kMarker) = qulonglong(tag);
            t.text().set(piece.toUtf8().constData());
        };
        qsizetype at = 0;
        for (const TagCut &c : cuts[i]) {
            if (c.from > at)
                emit(text.mid(at, c.from - at), -1);
            if (c.tag >= 0)
                emit(m_tags[size_t(c.tag)].text, c.tag);
            at = c.to;
        }
        if (at < text.size())
            emit(text.mid(at), -1);
        run.remove_child(original);
    }
}

// True when `node` lies inside `ancestor`.
bool contains(const pugi::xml_node &ancestor, pugi::xml_node node)
{
    for (; node; node = node.parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

pugi::xml_node PartFiller::paragraphOf(pugi::xml_node node) const
{
    for (pugi::xml_node n = node.parent(); n && n.type() == pugi::node_element; n = n.parent()) {
        if (named(n, names().p))
            return n;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Filling

Found PartFiller::lookup(const QString &name, const Scope &scope) const
{
    if (scope.current) {
        if (const TemplateValue *value = scope.current->find(name))
            return {false, value};
    }
    if (name == kRecordListName)
        return {true, nullptr};
    return {};
}

Result<void> PartFiller::fill()
{
    if (auto ok = checkSize(); !ok)
        return ok;
    return fillRange(root(), Scope{});
}

// A block as the size check sees it: the elements between its tags in document order, and the
// blocks right inside it.
struct PartFiller::Block {
    const Tag *tag = nullptr;
    qint64 start = 0;
    qint64 span = 0;
    std::vector<size_t> children;
};

// Counts the elements that filling will copy before anything is copied, so that a template
// whose repetitions multiply past the budget (blocks nested in blocks, or a large block
// repeated for many records) is refused at once: each repetition of a block costs the
// elements between its tags, and the blocks inside are counted again with its record. The
// count stops as soon as it passes the budget; copying keeps its own exact account.
Result<void> PartFiller::checkSize()
{
    std::vector<Block> blocks;
    std::vector<size_t> top;
    std::vector<size_t> open;
    qint64 ordinal = 0;
    walk(root(), [&](pugi::xml_node n, int) {
        ++ordinal;
        if (!n.attribute(kMarker))
            return true;
        const Tag &tag = tagOf(n);
        if (tag.kind == TagKind::Open) {
            (open.empty() ? top : blocks[open.back()].children).push_back(blocks.size());
            open.push_back(blocks.size());
            blocks.push_back({&tag, ordinal, 0, {}});
        } else if (tag.kind == TagKind::Close && !open.empty()) {
            blocks[open.back()].span = ordinal - blocks[open.back()].start;
            open.pop_back();
        }
        return true;
    });
    qint64 total = 0;
    const qint64 limit = m_package.budgetLeft();
    for (size_t index : top) {
        if (!countBlock(blocks, index, Scope{}, total, limit))
            return fail(u"%1中的块“%2”填充后的内容过大（超过 %3 个元素）"_s
                            .arg(place(blocks[index].tag->paragraph), shortened(blocks[index].tag->text))
                            .arg(kTemplateElementBudget));
    }
    return {};
}

bool PartFiller::countBlock(const std::vector<Block> &blocks, size_t index, const Scope &scope, qint64 &total,
                            qint64 limit) const
{
    const Block &block = blocks[index];
    const Found found = lookup(block.tag->name, scope);
    auto once = [&](const Scope &inner) {
        total += block.span;
        if (total > limit)
            return false;
        for (size_t child : block.children) {
            if (!countBlock(blocks, child, inner, total, limit))
                return false;
        }
        return true;
    };
    if (found.value && std::holds_alternative<PictureValue>(*found.value))
        return true; // left as written
    if (found.list) {
        for (const TemplateRecord &record : m_package.records()) {
            if (!once(Scope{&record}))
                return false;
        }
        return true;
    }
    return found.value && isPresent(*found.value) ? once(scope) : true;
}

// Fills the tags below `root` in document order: value tags in place, each outermost block
// as a whole. Tags after a block keep their elements, so the list found first stays valid.
Result<void> PartFiller::fillRange(pugi::xml_node root, const Scope &scope)
{
    std::vector<pugi::xml_node> markers;
    walk(root, [&](pugi::xml_node n, int) {
        if (n.attribute(kMarker))
            markers.push_back(n);
        return true;
    });
    size_t i = 0;
    while (i < markers.size()) {
        const Tag &tag = tagOf(markers[i]);
        if (tag.kind == TagKind::Value) {
            if (auto ok = replaceValue(markers[i], lookup(tag.name, scope)); !ok)
                return ok;
            ++i;
            continue;
        }
        if (tag.kind == TagKind::Close)
            return fail(u"%1中的结束标签“%2”没有对应的开始标签"_s.arg(place(tag.paragraph), shortened(tag.text)));
        int depth = 0;
        size_t j = i;
        for (; j < markers.size(); ++j) {
            const TagKind kind = tagOf(markers[j]).kind;
            if (kind == TagKind::Open)
                ++depth;
            else if (kind == TagKind::Close && --depth == 0)
                break;
        }
        if (j == markers.size())
            return fail(u"%1中的开始标签“%2”没有对应的结束标签"_s.arg(place(tag.paragraph), shortened(tag.text)));
        if (auto ok = fillBlock(markers, i, j, scope); !ok)
            return ok;
        i = j + 1;
    }
    return {};
}

Result<void> PartFiller::fillBlock(const std::vector<pugi::xml_node> &markers, size_t openIndex, size_t closeIndex,
                                   const Scope &scope)
{
    const pugi::xml_node open = markers[openIndex];
    const pugi::xml_node close = markers[closeIndex];
    const Tag &openTag = tagOf(open);
    const Found found = lookup(openTag.name, scope);

    // A block named after a picture is left as written, tags included.
    if (found.value && std::holds_alternative<PictureValue>(*found.value)) {
        for (size_t k = openIndex; k <= closeIndex; ++k)
            pugi::xml_node(markers[k]).remove_attribute(kMarker);
        return {};
    }

    std::vector<Scope> repetitions;
    if (found.list) {
        repetitions.reserve(size_t(m_package.records().size()));
        for (const TemplateRecord &record : m_package.records())
            repetitions.push_back(Scope{&record});
    } else if (found.value && isPresent(*found.value)) {
        repetitions.push_back(scope);
    }

    const WordNames &w = names();
    const pugi::xml_node openPara = paragraphOf(open);
    const pugi::xml_node closePara = paragraphOf(close);
    if (!openPara || !closePara)
        return fail(u"%1中的块“%2”不在段落中"_s.arg(place(openTag.paragraph), shortened(openTag.text)));

    // Both tags in one paragraph (in a cell, a list item or anywhere): pieces of that paragraph,
    // so that a condition shows or hides its text and a list repeats its text in place.
    if (openPara == closePara)
        return repeatPieces(openPara, open, closePara, close, repetitions);

    // Table rows: the opening tag's paragraph lies directly in a cell and the closing tag in
    // another cell. Tags in two paragraphs of one cell repeat what lies between them in the cell.
    if (const pugi::xml_node cell = openPara.parent(); named(cell, w.tc) && !contains(cell, close)) {
        const pugi::xml_node firstRow = cell.parent();
        const pugi::xml_node table = firstRow.parent();
        if (firstRow.type() != pugi::node_element || table.type() != pugi::node_element)
            return fail(
                u"%1中的块“%2”所在的单元格不在表格行中"_s.arg(place(openTag.paragraph), shortened(openTag.text)));
        pugi::xml_node lastRow = close;
        while (lastRow && lastRow.parent() != table)
            lastRow = lastRow.parent();
        if (!lastRow || !table || lastRow.name() != std::string_view(firstRow.name()))
            return fail(
                u"%1中的块“%2”的结束标签不在同一表格的行中"_s.arg(place(openTag.paragraph), shortened(openTag.text)));
        drop(open);
        drop(close);
        return repeatWhole(firstRow, lastRow, repetitions);
    }

    if (closePara.parent() != openPara.parent())
        return fail(
            u"%1中的块“%2”的开始和结束标签不在同一容器中"_s.arg(place(openTag.paragraph), shortened(openTag.text)));

    // List paragraphs: the opening tag's paragraph has numbering of its own.
    const pugi::xml_node properties = openPara.child(w.pPr.c_str());
    if (properties && properties.child(w.numPr.c_str())) {
        drop(open);
        drop(close);
        return repeatWhole(openPara, closePara, repetitions);
    }
    return repeatPieces(openPara, open, closePara, close, repetitions);
}

// The weight of content against the budget of repeated content: its elements, and its text
// in steps of 64 bytes.
qint64 weightOf(pugi::xml_node fragment)
{
    qint64 weight = 0;
    walk(fragment, [&](pugi::xml_node n, int) {
        ++weight;
        if (pugi::xml_node text = n.first_child(); text && text.type() == pugi::node_pcdata)
            weight += qint64(std::strlen(text.value())) / 64;
        return true;
    });
    return weight;
}

// A filled copy of `fragment` in a scratch element of its own.
Result<pugi::xml_node> PartFiller::repetition(pugi::xml_node fragment, qint64 weight, const Scope &scope)
{
    if (!m_package.spend(weight))
        return fail(u"模板填充后的内容过大（超过 %1 个元素）"_s.arg(kTemplateElementBudget));
    pugi::xml_node copy = scratch();
    for (pugi::xml_node c = fragment.first_child(); c; c = c.next_sibling())
        copy.append_copy(c);
    if (auto ok = fillRange(copy, scope); !ok) {
        drop(copy);
        return std::unexpected(ok.error());
    }
    return copy;
}

// Repeats the siblings from `first` to `last` (rows or paragraphs) as whole elements.
Result<void> PartFiller::repeatWhole(pugi::xml_node first, pugi::xml_node last, const std::vector<Scope> &repetitions)
{
    pugi::xml_node parent = first.parent();
    const pugi::xml_node anchor = last.next_sibling();
    pugi::xml_node fragment = scratch();
    for (pugi::xml_node n = first; n;) {
        const pugi::xml_node next = n == last ? pugi::xml_node() : n.next_sibling();
        fragment.append_move(n);
        n = next;
    }
    const qint64 weight = weightOf(fragment);
    for (const Scope &scope : repetitions) {
        auto copy = repetition(fragment, weight, scope);
        if (!copy) {
            drop(fragment);
            return std::unexpected(copy.error());
        }
        while (pugi::xml_node c = copy->first_child()) {
            if (anchor)
                parent.insert_move_before(c, anchor);
            else
                parent.append_move(c);
        }
        drop(*copy);
    }
    drop(fragment);
    return {};
}

// Repeats the pieces between two tags: the rest of the opening tag's paragraph, the elements
// between, and the start of the closing tag's paragraph. The first piece of each repetition
// continues the paragraph before it; the last piece becomes the paragraph the next one
// continues; the text after the closing tag ends the last one.
Result<void> PartFiller::repeatPieces(pugi::xml_node openPara, pugi::xml_node open, pugi::xml_node closePara,
                                      pugi::xml_node close, const std::vector<Scope> &repetitions)
{
    const WordNames &w = names();
    pugi::xml_node parent = openPara.parent();
    const pugi::xml_node afterOpen = splitParagraph(openPara, open);
    const pugi::xml_node beforeClose = closePara == openPara ? afterOpen : closePara;
    const pugi::xml_node afterClose = splitParagraph(beforeClose, close);

    pugi::xml_node fragment = scratch();
    for (pugi::xml_node n = afterOpen; n;) {
        const pugi::xml_node next = n == beforeClose ? pugi::xml_node() : n.next_sibling();
        fragment.append_move(n);
        n = next;
    }
    const qint64 weight = weightOf(fragment);

    pugi::xml_node last = openPara;
    for (const Scope &scope : repetitions) {
        auto copy = repetition(fragment, weight, scope);
        if (!copy) {
            drop(fragment);
            return std::unexpected(copy.error());
        }
        pugi::xml_node first = copy->first_child();
        if (first && named(first, w.p)) {
            appendRuns(last, first);
            copy->remove_child(first);
        }
        pugi::xml_node at = last;
        while (pugi::xml_node c = copy->first_child())
            at = parent.insert_move_after(c, at);
        if (at != last)
            last = named(at, w.p) ? at : parent.insert_child_after(w.p.c_str(), at);
        drop(*copy);
    }
    appendRuns(last, afterClose);
    drop(afterClose);
    drop(fragment);
    return {};
}

// Moves the content of paragraph `from` to the end of paragraph `to`; `from`'s properties
// stay behind.
void PartFiller::appendRuns(pugi::xml_node to, pugi::xml_node from)
{
    for (pugi::xml_node c = from.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (!named(c, names().pPr))
            to.append_move(c);
        c = next;
    }
}

// The properties children of an element (pPr, rPr, sdtPr, ...): what a split copy keeps.
bool isProperties(const pugi::xml_node &node)
{
    if (node.type() != pugi::node_element)
        return false;
    const std::string_view name = xml::localName(node.name());
    return name.size() > 2 && name.ends_with("Pr");
}

// Splits `paragraph` at the text element `marker`: what follows the marker moves into a new
// paragraph right after it (each element on the way down, such as the run or a link, is
// split likewise and keeps its properties in both halves); the marker is removed. Returns
// the new paragraph. Elements after the marker are moved, never copied.
pugi::xml_node PartFiller::splitParagraph(pugi::xml_node paragraph, pugi::xml_node marker)
{
    std::vector<pugi::xml_node> path;
    for (pugi::xml_node n = marker; n && n != paragraph; n = n.parent())
        path.push_back(n);
    std::reverse(path.begin(), path.end());

    auto shallowCopy = [](pugi::xml_node into, pugi::xml_node of, pugi::xml_node after) {
        pugi::xml_node copy = after ? into.insert_child_after(of.name(), after) : into.append_child(of.name());
        for (pugi::xml_attribute a = of.first_attribute(); a; a = a.next_attribute())
            copy.append_attribute(a.name()) = a.value();
        for (pugi::xml_node c = of.first_child(); c; c = c.next_sibling()) {
            if (isProperties(c))
                copy.append_copy(c);
        }
        return copy;
    };
    auto moveFollowing = [](pugi::xml_node of, pugi::xml_node into) {
        for (pugi::xml_node n = of.next_sibling(); n;) {
            const pugi::xml_node next = n.next_sibling();
            into.append_move(n);
            n = next;
        }
    };

    const pugi::xml_node result = shallowCopy(paragraph.parent(), paragraph, paragraph);
    pugi::xml_node target = result;
    std::vector<pugi::xml_node> copies;
    for (size_t k = 0; k < path.size(); ++k) {
        const pugi::xml_node x = path[k];
        if (k + 1 < path.size()) {
            const pugi::xml_node copy = shallowCopy(target, x, {});
            copies.push_back(copy);
            moveFollowing(x, target);
            target = copy;
        } else {
            moveFollowing(x, target);
            x.parent().remove_child(x);
        }
    }
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        bool empty = true;
        for (pugi::xml_node c = it->first_child(); c && empty; c = c.next_sibling())
            empty = isProperties(c);
        if (empty)
            it->parent().remove_child(*it);
    }
    return result;
}

Result<void> PartFiller::replaceValue(pugi::xml_node marker, const Found &found)
{
    marker.remove_attribute(kMarker);
    if (found.value) {
        if (const auto *picture = std::get_if<PictureValue>(found.value))
            return insertPicture(marker, *picture);
    }
    const QString text = found.value ? xmlSafe(templateValueText(*found.value)) : QString();
    if (!m_package.spend(text.size() / 64))
        return fail(u"模板填充后的内容过大（超过 %1 个元素）"_s.arg(kTemplateElementBudget));
    const QStringList lines = text.split(u'\n');
    pugi::xml_node run = marker.parent();
    auto setText = [](pugi::xml_node t, const QString &line) {
        t.text().set(line.toUtf8().constData());
        if (!t.attribute("xml:space") && (line.startsWith(u' ') || line.endsWith(u' ') || line.contains(u'\t')))
            t.append_attribute("xml:space") = "preserve";
    };
    setText(marker, lines.first());
    pugi::xml_node at = marker;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        at = run.insert_child_after(names().br.c_str(), at);
        at = run.insert_child_after(names().t.c_str(), at);
        setText(at, lines[i]);
    }
    return {};
}

Result<void> PartFiller::insertPicture(pugi::xml_node marker, const PictureValue &picture)
{
    const QString media = m_package.mediaPartFor(picture.bytes);
    const QString id = relationshipFor(media);
    const int n = ++g_pictureCounter;
    const qint64 cx = qint64(picture.width) * kEmuPerPixel;
    const qint64 cy = qint64(picture.height) * kEmuPerPixel;
    const std::string drawing = names().drawing;
    const QByteArray xml =
        u"<%1 xmlns:w=\"%2\">"
        "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<wp:extent cx=\"%3\" cy=\"%4\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
        "<wp:docPr id=\"%5\" name=\"Picture %5\"><a:extLst>"
        "<a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\">"
        "<adec:decorative xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" val=\"1\"/>"
        "</a:ext></a:extLst></wp:docPr>"
        "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"%5\" name=\"Picture %5\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></pic:cNvPicPr></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"%6\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
        "</pic:pic></a:graphicData></a:graphic></wp:inline></%1>"_s
            .arg(QString::fromStdString(drawing), QString::fromUtf8(kWordNs))
            .arg(cx)
            .arg(cy)
            .arg(n)
            .arg(id)
            .toUtf8();
    pugi::xml_document fragment;
    if (!fragment.load_buffer(xml.constData(), size_t(xml.size())))
        return fail(u"图片无法写入文档"_s);
    pugi::xml_node element = fragment.first_child();
    element.remove_attribute("xmlns:w"); // the part declares its own prefix
    marker.parent().insert_copy_before(element, marker);
    marker.parent().remove_child(marker);
    return {};
}

QString PartFiller::relationshipFor(const QString &mediaPart)
{
    const QString relsName = package::relsPathOf(m_partName);
    if (!m_relationshipsRead) {
        m_relationshipsRead = true;
        const QByteArray *existing = m_package.package().part(relsName);
        bool read = false;
        if (existing) {
            if (xml::parse(m_relationships, *existing, relsName)) {
                read = true;
                const QString folder = package::folderOf(m_partName);
                for (pugi::xml_node r = m_relationships.document_element().first_child(); r; r = r.next_sibling()) {
                    if (r.type() != pugi::node_element)
                        continue;
                    const QString id = QString::fromUtf8(r.attribute("Id").value());
                    m_relationshipIds.insert(id);
                    if (std::strcmp(r.attribute("Type").value(), kImageRelationship) == 0
                        && QString::fromUtf8(r.attribute("TargetMode").value())
                                .compare(u"External"_s, Qt::CaseInsensitive)
                            != 0) {
                        const QString target =
                            package::resolve(folder, QString::fromUtf8(r.attribute("Target").value())).toLower();
                        if (!m_imageRelationships.contains(target))
                            m_imageRelationships.insert(target, id);
                    }
                }
            }
        }
        // A part without relationships (or with an unreadable list, which the package reader
        // would refuse anyway) gets a new list.
        if (!read) {
            m_relationships.reset();
            pugi::xml_node decl = m_relationships.append_child(pugi::node_declaration);
            decl.append_attribute("version") = "1.0";
            decl.append_attribute("encoding") = "UTF-8";
            decl.append_attribute("standalone") = "yes";
            m_relationships.append_child("Relationships").append_attribute("xmlns") = kRelationshipsNs;
        }
    }
    if (auto it = m_imageRelationships.constFind(mediaPart.toLower()); it != m_imageRelationships.constEnd())
        return *it;
    int n = int(m_relationshipIds.size()) + 1;
    while (m_relationshipIds.contains(u"rId%1"_s.arg(n)))
        ++n;
    const QString id = u"rId%1"_s.arg(n);
    pugi::xml_node r = m_relationships.document_element().append_child("Relationship");
    r.append_attribute("Id") = id.toUtf8().constData();
    r.append_attribute("Type") = kImageRelationship;
    r.append_attribute("Target") = package::relativePath(package::folderOf(m_partName), mediaPart).toUtf8().constData();
    m_relationshipIds.insert(id);
    m_imageRelationships.insert(mediaPart.toLower(), id);
    m_relationshipsChanged = true;
    return id;
}

namespace {
struct BytesWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};
} // namespace

QByteArray PartFiller::bytes() const
{
    BytesWriter writer;
    writer.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    root().print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

QByteArray PartFiller::relationshipsBytes() const
{
    if (!m_relationshipsChanged)
        return {};
    BytesWriter writer;
    m_relationships.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

// ---------------------------------------------------------------------------------------------
// The package

QString PackageFiller::mediaPartFor(const QByteArray &bytes)
{
    if (!m_mediaIndexed) {
        m_mediaIndexed = true;
        for (const ZipEntry &e : m_package.archive().entries()) {
            m_usedNames.insert(e.name.toLower());
            if (e.name.startsWith(u"word/media/"_s, Qt::CaseInsensitive) && !e.name.endsWith(u'/'))
                m_mediaByHash.insert(QCryptographicHash::hash(e.data, QCryptographicHash::Sha256), e.name);
        }
    }
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (auto it = m_mediaByHash.constFind(hash); it != m_mediaByHash.constEnd())
        return *it;
    int n = 1;
    while (m_usedNames.contains(u"word/media/media%1.jpg"_s.arg(n)))
        ++n;
    const QString name = u"word/media/media%1.jpg"_s.arg(n);
    m_usedNames.insert(name);
    m_mediaByHash.insert(hash, name);
    m_addedMedia.append({name, bytes});
    return name;
}

// The content types with jpg declared as "image/jpeg" (by default, or for each added part
// when the package declares jpg as something else).
QByteArray PackageFiller::contentTypesBytes() const
{
    const QByteArray *existing = m_package.part(u"[Content_Types].xml"_s);
    pugi::xml_document doc;
    if (!existing || !xml::parse(doc, *existing, u"[Content_Types].xml"_s)) {
        doc.reset();
        doc.append_child("Types").append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/content-types";
    }
    pugi::xml_node types = doc.document_element();
    const std::string rootName = types.name();
    const auto colon = rootName.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : rootName.substr(0, colon + 1);
    pugi::xml_node jpg;
    for (pugi::xml_node n = types.first_child(); n; n = n.next_sibling()) {
        if (xml::is(n, "Default")
            && QString::fromUtf8(xml::attr(n, "Extension").value()).compare(u"jpg"_s, Qt::CaseInsensitive) == 0)
            jpg = n;
    }
    if (!jpg) {
        pugi::xml_node d = types.prepend_child((prefix + "Default").c_str());
        d.append_attribute("Extension") = "jpg";
        d.append_attribute("ContentType") = "image/jpeg";
    } else if (std::strcmp(xml::attr(jpg, "ContentType").value(), "image/jpeg") != 0) {
        for (const auto &[name, bytes] : m_addedMedia) {
            pugi::xml_node o = types.append_child((prefix + "Override").c_str());
            o.append_attribute("PartName") = (u'/' + name).toUtf8().constData();
            o.append_attribute("ContentType") = "image/jpeg";
        }
    }
    BytesWriter writer;
    writer.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    types.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

Result<QByteArray> PackageFiller::run()
{
    // The parts to fill: the document, then the headers and footers of its last section.
    QStringList parts{m_package.mainPart()};
    QHash<QString, QByteArray> replaced; // entry name → filled bytes
    std::vector<std::unique_ptr<PartFiller>> fillers;

    auto fillPart = [&](const QString &name) -> Result<PartFiller *> {
        const QByteArray *bytes = m_package.part(name);
        if (!bytes)
            return nullptr;
        const QString entryName = m_package.archive().find(name)->name;
        auto filler = std::make_unique<PartFiller>(*this, entryName);
        if (auto ok = filler->parse(*bytes); !ok)
            return std::unexpected(ok.error());
        fillers.push_back(std::move(filler));
        return fillers.back().get();
    };

    auto main = fillPart(m_package.mainPart());
    if (!main)
        return std::unexpected(main.error());
    PartFiller *document = *main;
    {
        const WordNames &w = document->names();
        const pugi::xml_node body = document->root().child(w.body.c_str());
        pugi::xml_node section;
        for (pugi::xml_node n = body.last_child(); n; n = n.previous_sibling()) {
            if (named(n, w.sectPr)) {
                section = n;
                break;
            }
            if (n.type() == pugi::node_element)
                break;
        }
        auto rels = m_package.relationships(m_package.mainPart());
        if (!rels)
            return std::unexpected(rels.error());
        for (pugi::xml_node ref = section.first_child(); ref; ref = ref.next_sibling()) {
            if (!named(ref, w.headerReference) && !named(ref, w.footerReference))
                continue;
            const QString type = QString::fromUtf8(xml::attr(ref, "type").value());
            if (!type.isEmpty() && type != u"default" && type != u"first" && type != u"even")
                continue;
            const QString id = QString::fromUtf8(xml::attr(ref, "id").value());
            for (const PackageRelationship &r : *rels) {
                if (r.id == id && !r.external && m_package.part(r.target)) {
                    const QString name = m_package.archive().find(r.target)->name;
                    if (!parts.contains(name, Qt::CaseInsensitive))
                        parts.append(name);
                    break;
                }
            }
        }
    }
    if (auto ok = document->fill(); !ok)
        return std::unexpected(ok.error());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        auto part = fillPart(parts[i]);
        if (!part)
            return std::unexpected(part.error());
        if (*part) {
            if (auto ok = (*part)->fill(); !ok)
                return std::unexpected(ok.error());
        }
    }

    QList<std::pair<QString, QByteArray>> added; // parts that the template lacked
    for (const auto &part : fillers) {
        const PartFiller &filler = *part;
        const QString &partName = filler.partName();
        replaced.insert(partName, filler.bytes());
        if (QByteArray rels = filler.relationshipsBytes(); !rels.isEmpty()) {
            const QString relsName = package::relsPathOf(partName);
            if (const ZipEntry *e = m_package.archive().find(relsName))
                replaced.insert(e->name, rels);
            else
                added.append({relsName, rels});
        }
    }
    if (!m_addedMedia.isEmpty()) {
        const QByteArray types = contentTypesBytes();
        if (const ZipEntry *e = m_package.archive().find(u"[Content_Types].xml"_s))
            replaced.insert(e->name, types);
        else
            added.prepend({u"[Content_Types].xml"_s, types});
    }
    added.append(m_addedMedia);

    ZipWriter writer(6);
    for (const ZipEntry &e : m_package.archive().entries()) {
        auto it = replaced.constFind(e.name);
        if (it == replaced.constEnd() && m_deflated) {
            if (auto d = m_deflated->constFind(e.name); d != m_deflated->constEnd()) {
                if (auto ok = writer.addDeflated(*d); !ok)
                    return std::unexpected(ok.error());
                continue;
            }
        }
        if (auto ok = writer.add(e.name, it != replaced.constEnd() ? *it : e.data, true); !ok)
            return std::unexpected(ok.error());
    }
    for (const auto &[name, bytes] : added) {
        if (auto ok = writer.add(name, bytes, true); !ok)
            return std::unexpected(ok.error());
    }
    return writer.finish();
}

} // namespace

QString templateValueText(const TemplateValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<double>(&value))
        return formatJsNumber(*number);
    if (const auto *logical = std::get_if<bool>(&value))
        return *logical ? u"true"_s : u"false"_s;
    return {};
}

// What a prepared template holds: the package read once, and its parts other than the main
// document deflated once (the filled parts replace theirs).
struct DocumentTemplate::Data {
    DocxPackage package;
    QHash<QString, DeflatedEntry> deflated;
};

Result<DocumentTemplate> DocumentTemplate::prepare(const QByteArray &templateBytes)
{
    // Every part is written out again.
    auto package = DocxPackage::read(templateBytes, {}, DocxPackage::Parts::All);
    if (!package)
        return std::unexpected(package.error());
    auto data = std::make_shared<Data>();
    data->package = std::move(*package);
    const QString main = data->package.archive().find(data->package.mainPart())->name;
    for (const ZipEntry &e : data->package.archive().entries()) {
        if (e.name == main || data->deflated.contains(e.name))
            continue;
        auto deflated = ZipWriter::deflate(e.name, e.data, 6);
        if (!deflated)
            return std::unexpected(deflated.error());
        data->deflated.insert(e.name, std::move(*deflated));
    }
    return DocumentTemplate(std::move(data));
}

Result<QByteArray> DocumentTemplate::render(const QList<TemplateRecord> &records) const
{
    PackageFiller filler(d->package, records, &d->deflated);
    return filler.run();
}

Result<QByteArray> renderDocumentTemplate(const QByteArray &templateBytes, const QList<TemplateRecord> &records)
{
    auto package = DocxPackage::read(templateBytes, {}, DocxPackage::Parts::All);
    if (!package)
        return std::unexpected(package.error());
    PackageFiller filler(*package, records);
    return filler.run();
}

} // namespace tolvane
