#pragma once

#include <QString>
#include <optional>

namespace tolvane {

// A colour as a workbook stores it: automatic, ARGB, a theme slot or a legacy palette index,
// each with an optional tint.
struct StyleColor {
    enum class Kind : quint8 { None, Auto, Rgb, Theme, Indexed };
    Kind kind = Kind::None;
    quint32 argb = 0; // Rgb: 0xAARRGGBB
    int index = 0;    // Theme or Indexed
    double tint = 0.0;
    bool operator==(const StyleColor &) const = default;
    // True when a colour is set.
    bool isSet() const { return kind != Kind::None; }
};

// A font record: every property of a font in the styles part.
struct StyleFont {
    QString name;
    double size = 0.0; // points; 0 = not given
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool outline = false;
    bool shadow = false;
    bool condense = false;
    bool extend = false;
    QString underline; // "", "single", "double", "singleAccounting", "doubleAccounting", "none"
    QString vertAlign; // "", "superscript", "subscript", "baseline"
    QString scheme;    // "", "major", "minor", "none"
    int family = -1;   // -1 = not given
    int charset = -1;  // -1 = not given
    StyleColor color;
    bool operator==(const StyleFont &) const = default;
};

// A fill record: a pattern fill with its two colours, or a gradient kept as written.
struct StyleFill {
    QString patternType; // "none", "solid", "gray125", ...; empty = no patternType attribute
    StyleColor foreground;
    StyleColor background;
    QByteArray gradientXml; // a gradientFill element as written, when the fill is a gradient
    bool operator==(const StyleFill &) const = default;
};

// One side of a border: line style ("" = none) and colour.
struct StyleBorderSide {
    QString style;
    StyleColor color;
    bool present = false; // the element is written even when it has no style
    bool operator==(const StyleBorderSide &) const = default;
};

// A border record: four sides, the diagonal and its flags.
struct StyleBorder {
    StyleBorderSide left, right, top, bottom, diagonal, vertical, horizontal;
    bool diagonalUp = false;
    bool diagonalDown = false;
    bool outline = true;
    bool operator==(const StyleBorder &) const = default;
};

// Alignment of a cell format.
struct StyleAlignment {
    QString horizontal; // "" = general
    QString vertical;   // "" = bottom
    int textRotation = 0;
    bool wrapText = false;
    int indent = 0;
    int relativeIndent = 0;
    bool justifyLastLine = false;
    bool shrinkToFit = false;
    int readingOrder = 0;
    bool operator==(const StyleAlignment &) const = default;
    // True when every property has its default.
    bool isDefault() const { return *this == StyleAlignment{}; }
};

// Protection of a cell format.
struct StyleProtection {
    bool locked = true;
    bool hidden = false;
    bool operator==(const StyleProtection &) const = default;
};

// The whole look of a cell, resolved from the workbook's style table: number format, font,
// fill, border, alignment and protection. Cells hold an index into the style table; this is
// the value that index stands for.
struct CellStyle {
    int numberFormatId = 0;
    QString numberFormat = QStringLiteral("General");
    StyleFont font;
    StyleFill fill;
    StyleBorder border;
    StyleAlignment alignment;
    StyleProtection protection;
    int parentStyle = 0; // index of the named cell style (cellStyleXfs) it derives from
    bool quotePrefix = false;
    bool operator==(const CellStyle &) const = default;
};

} // namespace tolvane
