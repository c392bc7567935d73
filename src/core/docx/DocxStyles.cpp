/*
 * Reads word/styles.xml into two lookups keyed by style id. One holds the formatting of every
 * style (paragraph, run and table properties plus basedOn); the other holds, for paragraph styles
 * only, the name, basedOn and list numbering used to spot headings and lists. The document
 * defaults and the first default paragraph and table styles are kept beside them. Every query
 * follows the basedOn links from the given id for at most maxChain steps, so cyclic or very long
 * inheritance ends instead of looping. The property queries then overlay the chain from the root
 * base down, so nearer styles win.
 */
#include "core/docx/DocxStyles.h"

#include "core/xml/XmlUtil.h"

#include <QRegularExpression>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Styles can be based on one another in a cycle; a chain longer than this is cut.
constexpr int maxChain = 32;

// The val attribute of the named child, or an empty string when the child is absent.
QString value(const pugi::xml_node &node, const char *child)
{
    pugi::xml_node c = xml::child(node, child);
    return c ? QString::fromUtf8(xml::attr(c, "val").value()) : QString();
}

// The level of a style id or name that spells a heading: "heading 1", "Heading1", "标题 1", "标题1".
int levelOf(const QString &text)
{
    // The whole text must match, apart from surrounding spaces, case-insensitively and with a
    // single digit 1-6: "Heading 7" or "heading 10" give 0.
    static const QRegularExpression pattern(u"^\\s*(?:heading|标题)\\s*([1-6])\\s*$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

Result<DocxStyles> DocxStyles::read(const QByteArray &bytes)
{
    DocxStyles styles;
    pugi::xml_document doc;
    // A part that fails to parse fails the whole read; no partial styles are returned.
    if (auto ok = xml::parse(doc, bytes, u"word/styles.xml"_s); !ok)
        return std::unexpected(ok.error());
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && xml::is(n, "docDefaults")) {
            // A missing rPrDefault or pPrDefault yields a null node, which the readers turn into
            // empty properties.
            styles.m_defaultRun = DocxRunProperties::read(xml::child(xml::child(n, "rPrDefault"), "rPr"));
            styles.m_defaultParagraph = DocxParagraphProperties::read(xml::child(xml::child(n, "pPrDefault"), "pPr"));
            continue;
        }
        if (n.type() != pugi::node_element || !xml::is(n, "style"))
            continue;
        const QString id = QString::fromUtf8(xml::attr(n, "styleId").value());
        const QByteArray type = xml::attr(n, "type").value();
        const QByteArray isDefault = xml::attr(n, "default").value();
        const bool byDefault = isDefault == "1" || isDefault == "true" || isDefault == "on";
        // When a style id repeats, the formatting of its first definition is kept.
        if (!styles.m_formats.contains(id)) {
            Format format;
            format.basedOn = value(n, "basedOn");
            format.paragraph = DocxParagraphProperties::read(xml::child(n, "pPr"));
            // A style's own pStyle, rStyle and tblStyle are cleared, so inheritance comes only
            // from basedOn.
            format.paragraph.style.reset();
            format.run = DocxRunProperties::read(xml::child(n, "rPr"));
            format.run.style.reset();
            format.table = DocxTableProperties::read(xml::child(n, "tblPr"));
            format.table.style.reset();
            styles.m_formats.insert(id, std::move(format));
        }
        // Only the first table style marked as default is remembered.
        if (type == "table" && byDefault && styles.m_defaultTable.isEmpty())
            styles.m_defaultTable = id;
        if (type != "paragraph")
            continue;
        Style style;
        style.name = value(n, "name");
        style.basedOn = value(n, "basedOn");
        // Numbering is read straight from the style's pPr/numPr; a numId without ilvl leaves the
        // level unset, so a base style can still supply it.
        if (pugi::xml_node numPr = xml::child(xml::child(n, "pPr"), "numPr")) {
            if (pugi::xml_node numId = xml::child(numPr, "numId"))
                style.numId = QString::fromUtf8(xml::attr(numId, "val").value());
            if (pugi::xml_node ilvl = xml::child(numPr, "ilvl"))
                style.level = xml::attr(ilvl, "val").as_int();
        }
        if (byDefault && styles.m_default.isEmpty())
            styles.m_default = id;
        // insert replaces an existing entry, so for a repeated paragraph style id the later name,
        // basedOn and numbering are kept.
        styles.m_styles.insert(id, std::move(style));
    }
    return styles;
}

int DocxStyles::headingLevel(const QString &styleId) const
{
    // The id itself is tested before it is looked up, so an id like "Heading2" counts even when no
    // such style is defined; then the style's name, then its base. A style "Quote2" based on one
    // named "heading 3" gives 3.
    QString id = styleId;
    for (int i = 0; i < maxChain && !id.isEmpty(); ++i) {
        auto it = m_styles.constFind(id);
        if (int level = levelOf(id))
            return level;
        if (it == m_styles.constEnd())
            return 0;
        if (int level = levelOf(it->name))
            return level;
        id = it->basedOn;
    }
    return 0;
}

std::optional<DocxStyles::Numbering> DocxStyles::numbering(const QString &styleId) const
{
    // numId and level are taken separately from the nearest style that sets each: a style with
    // only ilvl 1, based on one with numId 5, gives {5, 1}.
    std::optional<QString> numId;
    std::optional<int> level;
    QString id = styleId;
    for (int i = 0; i < maxChain && !id.isEmpty(); ++i) {
        auto it = m_styles.constFind(id);
        if (it == m_styles.constEnd())
            break;
        if (!numId && it->numId)
            numId = it->numId;
        if (!level && it->level)
            level = it->level;
        id = it->basedOn;
    }
    // A numId of "0" on the nearest style that sets one switches numbering off, as does an empty
    // numId.
    if (!numId || numId->isEmpty() || *numId == u"0")
        return std::nullopt;
    return Numbering{*numId, level.value_or(0)};
}

QList<const DocxStyles::Format *> DocxStyles::chain(const QString &styleId) const
{
    QList<const Format *> formats;
    QString id = styleId;
    for (int i = 0; i < maxChain && !id.isEmpty(); ++i) {
        auto it = m_formats.constFind(id);
        // The walk stops at an unknown id, keeping the styles found so far, or when a format comes
        // round again: for A based on B based on A, the result is [B, A].
        if (it == m_formats.constEnd() || formats.contains(&*it))
            break;
        // prepend keeps the root base first, so overlaying in list order lets the requested style
        // win.
        formats.prepend(&*it);
        id = it->basedOn;
    }
    return formats;
}

DocxParagraphProperties DocxStyles::paragraphProperties(const QString &styleId) const
{
    DocxParagraphProperties p;
    // Only the style chain is applied; the document defaults are not part of the result.
    for (const Format *f : chain(styleId))
        p.overlay(f->paragraph);
    return p;
}

DocxRunProperties DocxStyles::runProperties(const QString &styleId) const
{
    DocxRunProperties p;
    for (const Format *f : chain(styleId))
        p.overlay(f->run);
    return p;
}

DocxTableProperties DocxStyles::tableProperties(const QString &styleId) const
{
    DocxTableProperties p;
    for (const Format *f : chain(styleId))
        p.overlay(f->table);
    return p;
}

} // namespace tolvane
