#pragma once

#include "core/xlsx/model/CarriedPart.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// A position on the grid as a drawing anchor gives it: 0-based column and row with offsets in EMU.
struct DrawingMarker {
    int column = 0;
    qint64 columnOffset = 0;
    int row = 0;
    qint64 rowOffset = 0;
    bool operator==(const DrawingMarker &) const = default;
};

// An object drawn over the grid of a sheet: a picture (mediaIndex ≥ 0) or another drawing
// object (shape, chart, group) carried as written. The anchor element is kept as XML; its
// relationships are listed by the ids that the XML uses.
struct AnchoredPicture {
    // How the anchor ties the object to the grid.
    enum class Anchor : quint8 { TwoCell, OneCell, Absolute, Other };
    Anchor anchor = Anchor::TwoCell;
    int mediaIndex = -1; // index of the image in the workbook's media list
    DrawingMarker from;  // top-left cell with offsets
    DrawingMarker to;    // bottom-right cell with offsets (two-cell anchors)
    qint64 extentCx = 0; // size in EMU (one-cell and absolute anchors)
    qint64 extentCy = 0;
    QString editAs;                // "twoCell", "oneCell", "absolute" or "" (how it moves with cells)
    QByteArray xml;                // the anchor element as written
    QList<PartRelation> relations; // relationships its XML refers to (image, hyperlinks, charts)

    // True for a picture of the media list.
    bool isPicture() const { return mediaIndex >= 0; }
};

} // namespace tolvane
