/*
 * Reads table and cell borders, cell margins, shading, alignment, indent and style from w:tblPr or
 * w:tcPr into optional fields, converting eighths and twentieths of a point into points. overlay
 * lets a table style chain and direct formatting combine, with the nearer level winning.
 * DocxBorder::read turns a single border element into a visible line with a width, a colour and a
 * dash style.
 */
#include "core/docx/DocxTableProperties.h"

#include "core/docx/DocxRunProperties.h"
#include "core/xml/XmlUtil.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

DocxBorder DocxBorder::read(const pugi::xml_node &border)
{
    DocxBorder b;
    const char *style = xml::attr(border, "val").value();
    // A null node, an empty val, "nil" and "none" all give an invisible border; when overlaid,
    // such a border still hides a line set by the level below.
    if (!border || std::strcmp(style, "nil") == 0 || std::strcmp(style, "none") == 0 || !*style)
        return b;
    b.visible = true;
    // Eighths of a point; lines thinner than a quarter point are drawn at a quarter.
    if (pugi::xml_attribute sz = xml::attr(border, "sz"))
        b.width = std::clamp(sz.as_double() / 8.0, 0.25, 12.0);
    b.colour = docxColour(xml::attr(border, "color").value());
    // These are substring tests: "dashed", "dashSmallGap" and "dotDash" contain "ash" and count as
    // dashed, so dotted covers only styles like "dotted" that have no dash. Only the exact style
    // "double" is doubled.
    b.dashed = std::strstr(style, "ash") != nullptr;
    b.dotted = std::strstr(style, "ot") != nullptr && !b.dashed;
    b.doubled = std::strcmp(style, "double") == 0;
    return b;
}

DocxTableProperties DocxTableProperties::read(const pugi::xml_node &properties)
{
    DocxTableProperties p;
    if (!properties)
        return p;
    pugi::xml_node borders = xml::child(properties, "tblBorders");
    // tblBorders is preferred, which lets one function read both table and cell properties.
    if (!borders)
        borders = xml::child(properties, "tcBorders");
    // The first name present wins: "left" before "start", "right" before "end". Absent edges stay
    // unset, so a lower level's border shows through.
    auto border = [&](std::initializer_list<const char *> names) -> std::optional<DocxBorder> {
        for (const char *name : names) {
            if (pugi::xml_node n = xml::child(borders, name))
                return DocxBorder::read(n);
        }
        return std::nullopt;
    };
    if (borders) {
        p.top = border({"top"});
        p.left = border({"left", "start"});
        p.bottom = border({"bottom"});
        p.right = border({"right", "end"});
        p.insideH = border({"insideH"});
        p.insideV = border({"insideV"});
    }
    pugi::xml_node margins = xml::child(properties, "tblCellMar");
    if (!margins)
        margins = xml::child(properties, "tcMar");
    auto margin = [&](std::initializer_list<const char *> names) -> std::optional<qreal> {
        for (const char *name : names) {
            if (pugi::xml_node n = xml::child(margins, name))
                return std::clamp(xml::attr(n, "w").as_double(), 0.0, 31680.0) / 20.0;
        }
        return std::nullopt;
    };
    if (margins) {
        p.cellTop = margin({"top"});
        p.cellLeft = margin({"left", "start"});
        p.cellBottom = margin({"bottom"});
        p.cellRight = margin({"right", "end"});
    }
    if (pugi::xml_node s = xml::child(properties, "shd"))
        p.shading = docxColour(xml::attr(s, "fill").value());
    if (pugi::xml_node jc = xml::child(properties, "jc"))
        p.alignment = QString::fromUtf8(xml::attr(jc, "val").value());
    if (pugi::xml_node ind = xml::child(properties, "tblInd"))
        p.indent = std::clamp(xml::attr(ind, "w").as_double(), -31680.0, 31680.0) / 20.0;
    if (pugi::xml_node s = xml::child(properties, "tblStyle"))
        p.style = QString::fromUtf8(xml::attr(s, "val").value());
    return p;
}

void DocxTableProperties::overlay(const DocxTableProperties &top)
{
    // Copies only fields that top sets; `this->top` is needed because the parameter name hides the
    // member of the same name.
    auto take = [](auto &mine, const auto &theirs) {
        if (theirs)
            mine = theirs;
    };
    take(this->top, top.top);
    take(left, top.left);
    take(bottom, top.bottom);
    take(right, top.right);
    take(insideH, top.insideH);
    take(insideV, top.insideV);
    take(cellTop, top.cellTop);
    take(cellLeft, top.cellLeft);
    take(cellBottom, top.cellBottom);
    take(cellRight, top.cellRight);
    take(shading, top.shading);
    take(alignment, top.alignment);
    take(indent, top.indent);
    take(style, top.style);
}

} // namespace tolvane
