#pragma once

#include "ElectronicRecords/OcrReply.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace tolvane {

// One recognised text laid over the shown image, in display pixels.
struct OcrBlock {
    QRectF rect;                 // the box scaled by the layer scale, top-left corner fixed
    qreal fontPixelSize = 0;     // 0.75 × the block's height
    QString text;                // drawn on one line, spread over the block's width
    bool lineBreakAfter = false; // the box's `end` was not empty
};

// A place in the text of the layer: the block and the character before which it lies.
struct OcrTextPosition {
    qsizetype block = 0;
    qsizetype offset = 0;
    auto operator<=>(const OcrTextPosition &) const = default;
};

// The layer scale: the displayed width over the natural width; `previous` while the natural width
// is not known (0).
qreal ocrLayerScale(qreal displayedWidth, qreal naturalWidth, qreal previous);

// Lays the boxes out at `scale`: each from its first to its third corner, font 0.75 × its height.
// Boxes whose corners are not in order get an empty size.
QList<OcrBlock> layoutOcrBlocks(const QList<OcrTextBox> &boxes, qreal scale);

// The left edges of the characters of a line spread over `width`: their natural advances, with the
// space left over shared equally between neighbouring characters (a single character starts at 0).
// One more value closes the list: the right edge of the last character.
QList<qreal> spreadCharacters(const QList<qreal> &advances, qreal width);

// The text between two places of the layer, in reading order, with a line break after each block
// that asks for one when the selection goes on past it.
QString ocrTextBetween(const QList<OcrBlock> &blocks, OcrTextPosition from, OcrTextPosition to);

} // namespace tolvane
