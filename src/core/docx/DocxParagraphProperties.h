#pragma once

#include "core/docx/DocxRunProperties.h"
#include "core/docx/DocxTableProperties.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace tolvane {

// Paragraph formatting of WordprocessingML (w:pPr) as far as page layout uses it. Lengths are
// in points, "chars" values in characters of the paragraph's font size, "lines" in lines.
struct DocxParagraphProperties {
    std::optional<QString> style;     // w:pStyle (direct formatting only)
    std::optional<QString> numId;     // w:numPr/w:numId ("0" = no list)
    std::optional<int> level;         // w:numPr/w:ilvl
    std::optional<QString> alignment; // w:jc: "left", "center", "right", "both", …
    std::optional<qreal> left;
    std::optional<qreal> right;
    std::optional<qreal> firstLine;      // positive: first-line indent; negative: hanging
    std::optional<qreal> leftChars;      // zero: the length applies
    std::optional<qreal> firstLineChars; // negative: hanging; zero: the length applies
    std::optional<qreal> before;
    std::optional<qreal> after;
    std::optional<qreal> beforeLines;
    std::optional<qreal> afterLines;
    std::optional<qreal> line;       // with lineRule "auto": in lines; else points
    std::optional<QString> lineRule; // "auto", "exact", "atLeast"
    std::optional<bool> pageBreakBefore;
    std::optional<bool> contextualSpacing;
    std::optional<bool> snapToGrid; // w:snapToGrid: lines keep to the section's line grid
    std::optional<QColor> shading;  // invalid colour = none
    // w:pBdr: the lines around the paragraph (an invisible border where one says "none").
    std::optional<DocxBorder> borderTop, borderBottom, borderLeft, borderRight;
    std::optional<QList<qreal>> tabs; // tab stop positions, points from the text's left edge

    // Reads a w:pPr element (a null node gives no properties).
    static DocxParagraphProperties read(const pugi::xml_node &pPr);
    // Takes every property that `top` sets.
    void overlay(const DocxParagraphProperties &top);
};

} // namespace tolvane
