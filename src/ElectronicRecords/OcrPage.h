#pragma once

#include "ElectronicRecords/OcrReply.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

namespace tolvane {

// The resolution the built-in recognition reads pages at.
inline constexpr qreal ocrWorkingDpi = 300;

// The resolution a scan was taken at: the one its file states when that is plausible for a
// scanner (100 to 1200 dpi), else the one an A4 page of this size would have.
qreal ocrSourceDpi(const QImage &image);

// How much a scan is scaled to be read: the working resolution over the scan's, left at 1 when
// the scan is already close to it, kept within 1/3 to 2.5, and lowered so that the working
// picture stays within `maxPixels`.
qreal ocrWorkingScale(QSize size, qreal sourceDpi, qint64 maxPixels = 16'000'000);

// The scan as the engine reads it: grey, scaled by `scale`.
QImage ocrWorkingImage(const QImage &image, qreal scale);

// How far the text lines of a grey page slope, in degrees clockwise (lines that fall to the
// right are positive), between -`limit` and `limit`; 0 for a page without lines of text.
qreal ocrSkewDegrees(const QImage &grey, qreal limit = 5);

// The grey page turned by `degrees` clockwise about its middle, at the same size, with white
// brought in at the edges.
QImage ocrRotated(const QImage &grey, qreal degrees);

// How the picture the engine reads was made from the scan as stored: scaled by `scale` (giving
// `workingSize`), turned clockwise by `quarterTurns` quarter turns, then levelled: turned by
// -`skewDegrees` about its middle.
struct OcrPageGeometry {
    QSize workingSize;
    int quarterTurns = 0;
    qreal scale = 1;
    qreal skewDegrees = 0;

    // Where a box found on the picture read lies on the scan as stored: the rectangle that holds
    // it there.
    QRectF toScan(const QRectF &found) const;
};

// The recognised text of a piece of a line: spaces next to a Chinese character or a full-width
// sign are dropped (the engine spaces out Chinese text), runs of other spaces become one, and
// the ends are trimmed; narrow signs beside Chinese characters become the full-width ones of
// Chinese text, and dots beside them that stand for specks of the scan go, as do bars (the rules
// of a form).
QString tidyOcrText(const QString &text);

// A piece of recognised text before it is ordered.
struct OcrPiece {
    QRectF rect;
    QString text;
    double score = 0;
};

// The pieces in reading order, as boxes: grouped into rows from the top (pieces whose middles
// lie within half a piece's height of each other, measured along the page's text lines, whose
// slope is `skew` as dy/dx), each row from the left. The last box of a row ends with "\n", the
// others with " ". Pieces without text are left out.
QList<OcrTextBox> ocrReadingOrder(QList<OcrPiece> pieces, qreal skew = 0);

} // namespace tolvane
