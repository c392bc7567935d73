#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace tolvane {

// One border line of a table or cell: none, or a width in points with a colour and a style.
struct DocxBorder {
    bool visible = false;
    qreal width = 0.5; // points
    QColor colour;     // invalid = automatic (black)
    bool dashed = false;
    bool dotted = false;
    bool doubled = false;

    // Reads a border element (w:top, w:insideH, …); "nil" and "none" give no line.
    static DocxBorder read(const pugi::xml_node &border);
};

// Table and cell formatting (w:tblPr, w:tcPr) as far as page layout uses it. Lengths in points.
struct DocxTableProperties {
    std::optional<DocxBorder> top, left, bottom, right, insideH, insideV;
    std::optional<qreal> cellTop, cellLeft, cellBottom, cellRight; // cell margins
    std::optional<QColor> shading;                                 // invalid colour = none
    std::optional<QString> alignment;                              // w:jc
    std::optional<qreal> indent;                                   // w:tblInd
    std::optional<QString> style;                                  // w:tblStyle (direct formatting only)

    // Reads the borders, margins and shading of a w:tblPr (or of a w:tcPr, whose borders are
    // w:tcBorders and margins w:tcMar).
    static DocxTableProperties read(const pugi::xml_node &properties);
    // Takes every property that `top` sets.
    void overlay(const DocxTableProperties &top);
};

} // namespace tolvane
