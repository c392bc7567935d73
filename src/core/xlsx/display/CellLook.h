#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>

namespace tolvane {

// One side of a cell's frame as drawn: width in pixels (0 = no line), dash pattern, colour,
// and whether it is a double line.
struct BorderLine {
    int width = 0;
    Qt::PenStyle pen = Qt::SolidLine;
    bool doubled = false;
    QColor color;
    // True when there is no line.
    bool isNone() const { return width == 0; }
    bool operator==(const BorderLine &) const = default;
};

// How a cell is drawn: font and text colour, fill, alignment, wrapping, indent and the four
// sides of its frame.
struct CellLook {
    QFont font;
    QColor textColor = Qt::black;
    QColor fill; // invalid = no fill
    Qt::BrushStyle fillPattern = Qt::SolidPattern;
    QColor patternBackground; // under a patterned fill (invalid = none)
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignBottom;
    bool wrap = false;
    int indent = 0; // pixels from the aligned edge
    BorderLine left, top, right, bottom;
};

} // namespace tolvane

Q_DECLARE_METATYPE(tolvane::CellLook)
