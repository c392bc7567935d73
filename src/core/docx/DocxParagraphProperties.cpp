/*
 * Turns a w:pPr element into DocxParagraphProperties, converting twentieths of a point to points
 * and hundredths to whole units. Every property the element does not set stays empty. That lets
 * overlay() stack layers such as style and direct formatting: each property set in the upper layer
 * replaces the lower value, and every unset one keeps it.
 */
#include "core/docx/DocxParagraphProperties.h"

#include "core/xml/XmlUtil.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// The value is clamped to ±31680 twentieths (±1584 points) before conversion, e.g. 720 gives 36
// points.
std::optional<qreal> twips(const pugi::xml_node &n, const char *attribute)
{
    pugi::xml_attribute a = xml::attr(n, attribute);
    if (!a)
        return std::nullopt;
    return std::clamp(a.as_double(), -31680.0, 31680.0) / 20.0;
}

// Clamped to ±10000 and divided by 100, e.g. 150 gives 1.5.
std::optional<qreal> hundredths(const pugi::xml_node &n, const char *attribute)
{
    pugi::xml_attribute a = xml::attr(n, attribute);
    if (!a)
        return std::nullopt;
    return std::clamp(a.as_double(), -10000.0, 10000.0) / 100.0;
}

} // namespace

DocxParagraphProperties DocxParagraphProperties::read(const pugi::xml_node &pPr)
{
    DocxParagraphProperties p;
    if (!pPr)
        return p;
    if (pugi::xml_node s = xml::child(pPr, "pStyle"))
        p.style = QString::fromUtf8(xml::attr(s, "val").value());
    if (pugi::xml_node numPr = xml::child(pPr, "numPr")) {
        if (pugi::xml_node id = xml::child(numPr, "numId"))
            p.numId = QString::fromUtf8(xml::attr(id, "val").value());
        if (pugi::xml_node l = xml::child(numPr, "ilvl"))
            p.level = std::clamp(xml::attr(l, "val").as_int(), 0, 8);
    }
    if (pugi::xml_node jc = xml::child(pPr, "jc"))
        p.alignment = QString::fromUtf8(xml::attr(jc, "val").value());
    if (pugi::xml_node ind = xml::child(pPr, "ind")) {
        // "start" is read only when "left" is absent, and "end" likewise for "right".
        p.left = twips(ind, "left");
        if (!p.left)
            p.left = twips(ind, "start");
        p.right = twips(ind, "right");
        if (!p.right)
            p.right = twips(ind, "end");
        p.firstLine = twips(ind, "firstLine");
        // When both are present, hanging beats firstLine, as a negative indent: hanging 360 gives
        // firstLine -18 points.
        if (auto hanging = twips(ind, "hanging"))
            p.firstLine = -*hanging;
        p.leftChars = hundredths(ind, "leftChars");
        if (!p.leftChars)
            p.leftChars = hundredths(ind, "startChars");
        p.firstLineChars = hundredths(ind, "firstLineChars");
        if (auto hanging = hundredths(ind, "hangingChars"))
            p.firstLineChars = -*hanging;
    }
    if (pugi::xml_node sp = xml::child(pPr, "spacing")) {
        p.before = twips(sp, "before");
        p.after = twips(sp, "after");
        p.beforeLines = hundredths(sp, "beforeLines");
        p.afterLines = hundredths(sp, "afterLines");
        // Autospacing replaces any explicit before or after value with 14 points.
        if (pugi::xml_attribute a = xml::attr(sp, "beforeAutospacing"); a && a.as_bool())
            p.before = 14.0;
        if (pugi::xml_attribute a = xml::attr(sp, "afterAutospacing"); a && a.as_bool())
            p.after = 14.0;
        if (pugi::xml_attribute line = xml::attr(sp, "line")) {
            QString rule = QString::fromUtf8(xml::attr(sp, "lineRule").value());
            if (rule.isEmpty())
                rule = QStringLiteral("auto");
            const double value = std::clamp(line.as_double(), 0.0, 31680.0);
            p.lineRule = rule;
            // With rule auto the value is in 240ths of a line, so 360 gives a factor of 1.5; other
            // rules are in twentieths of a point, so 360 gives 18 points. Values are clamped to
            // 0..31680 first.
            p.line = rule == u"auto" ? value / 240.0 : value / 20.0;
        }
    }
    if (pugi::xml_node b = xml::child(pPr, "pageBreakBefore")) {
        const char *v = xml::attr(b, "val").value();
        // An element without a val turns the flag on; only "0", "false" and "off" turn it off.
        p.pageBreakBefore = !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
    }
    if (pugi::xml_node c = xml::child(pPr, "contextualSpacing")) {
        const char *v = xml::attr(c, "val").value();
        p.contextualSpacing = !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
    }
    if (pugi::xml_node s = xml::child(pPr, "snapToGrid")) {
        const char *v = xml::attr(s, "val").value();
        p.snapToGrid = !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
    }
    if (pugi::xml_node borders = xml::child(pPr, "pBdr")) {
        // Only the sides present are set, so an absent side keeps whatever the layer below had.
        auto side = [&](const char *name, std::optional<DocxBorder> &into) {
            if (pugi::xml_node b = xml::child(borders, name))
                into = DocxBorder::read(b);
        };
        side("top", p.borderTop);
        side("bottom", p.borderBottom);
        side("left", p.borderLeft);
        side("right", p.borderRight);
    }
    if (pugi::xml_node s = xml::child(pPr, "shd"))
        p.shading = docxColour(xml::attr(s, "fill").value());
    if (pugi::xml_node tabs = xml::child(pPr, "tabs")) {
        QList<qreal> stops;
        for (pugi::xml_node t = tabs.first_child(); t; t = t.next_sibling()) {
            if (t.type() != pugi::node_element || !xml::is(t, "tab"))
                continue;
            // Cleared stops and positions at or below 0 are dropped, and the rest are sorted
            // ascending.
            if (std::strcmp(xml::attr(t, "val").value(), "clear") == 0)
                continue;
            if (auto pos = twips(t, "pos"); pos && *pos > 0)
                stops.append(*pos);
        }
        std::sort(stops.begin(), stops.end());
        p.tabs = stops;
    }
    return p;
}

// For example, a style's left of 36 points under a direct left of 18 gives 18.
void DocxParagraphProperties::overlay(const DocxParagraphProperties &top)
{
    auto take = [](auto &mine, const auto &theirs) {
        if (theirs)
            mine = theirs;
    };
    take(style, top.style);
    take(numId, top.numId);
    take(level, top.level);
    take(alignment, top.alignment);
    take(left, top.left);
    take(right, top.right);
    take(firstLine, top.firstLine);
    // Lengths set directly win over characters of the level below.
    if (top.left && !top.leftChars)
        leftChars.reset();
    if (top.firstLine && !top.firstLineChars)
        firstLineChars.reset();
    // These come after the resets, so a top layer that sets both left and leftChars keeps its own
    // leftChars; there is no such step for the right indent.
    take(leftChars, top.leftChars);
    take(firstLineChars, top.firstLineChars);
    take(before, top.before);
    take(after, top.after);
    if (top.before && !top.beforeLines)
        beforeLines.reset();
    if (top.after && !top.afterLines)
        afterLines.reset();
    // E.g. a style's beforeLines of 1 under a direct before of 6 points is dropped, so the 6
    // points apply.
    take(beforeLines, top.beforeLines);
    take(afterLines, top.afterLines);
    take(line, top.line);
    take(lineRule, top.lineRule);
    take(pageBreakBefore, top.pageBreakBefore);
    take(contextualSpacing, top.contextualSpacing);
    take(snapToGrid, top.snapToGrid);
    take(borderTop, top.borderTop);
    take(borderBottom, top.borderBottom);
    take(borderLeft, top.borderLeft);
    take(borderRight, top.borderRight);
    take(shading, top.shading);
    take(tabs, top.tabs);
}

} // namespace tolvane
