#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace tolvane {

// Character formatting of WordprocessingML (w:rPr) as far as page layout draws it. Every
// property is optional: unset ones come from the level below (style chain, document defaults).
struct DocxRunProperties {
    std::optional<QString> style;         // w:rStyle (direct formatting only)
    std::optional<QString> asciiFont;     // w:rFonts ascii (or hAnsi)
    std::optional<QString> eastAsiaFont;  // w:rFonts eastAsia
    std::optional<QString> asciiTheme;    // w:rFonts asciiTheme, e.g. "minorHAnsi"
    std::optional<QString> eastAsiaTheme; // w:rFonts eastAsiaTheme, e.g. "minorEastAsia"
    std::optional<qreal> size;            // points
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> strike;
    std::optional<bool> hidden;
    std::optional<bool> caps;
    std::optional<bool> smallCaps;
    std::optional<QString> underline;     // "single", "double", "none", …
    std::optional<QColor> colour;         // invalid colour = automatic
    std::optional<QColor> highlight;      // invalid colour = none
    std::optional<QColor> shading;        // invalid colour = none
    std::optional<QString> verticalAlign; // "superscript", "subscript", "baseline"
    std::optional<qreal> spacing;         // extra space between characters, points
    std::optional<int> scale;             // character width in percent
    // Complex scripts (Arabic, Hebrew, Thai, Indic …, and all text of a run marked w:rtl or
    // w:cs) take their font, size, bold and italic from these.
    std::optional<QString> complexFont;  // w:rFonts cs
    std::optional<QString> complexTheme; // w:rFonts cstheme, e.g. "minorBidi"
    std::optional<qreal> complexSize;    // w:szCs, points
    std::optional<bool> complexBold;     // w:bCs
    std::optional<bool> complexItalic;   // w:iCs
    std::optional<bool> rightToLeft;     // w:rtl
    std::optional<bool> complexScript;   // w:cs

    // Reads a w:rPr element (a null node gives no properties).
    static DocxRunProperties read(const pugi::xml_node &rPr);
    // Takes every property that `top` sets.
    void overlay(const DocxRunProperties &top);
};

// A colour written as six hexadecimal digits; "auto" and anything else give an invalid colour.
QColor docxColour(const char *text);

} // namespace tolvane
