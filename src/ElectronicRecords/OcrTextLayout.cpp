/*
 * Turns recognised text boxes into a layer drawn over the displayed image, and reads selected text
 * back from that layer. ocrLayerScale gives the factor that layoutOcrBlocks uses to map image
 * pixels to display pixels. spreadCharacters places the characters of one block's line across its
 * width. ocrTextBetween joins the text between two positions in the blocks that the layout
 * produced.
 */
#include "ElectronicRecords/OcrTextLayout.h"

#include <algorithm>

namespace tolvane {

qreal ocrLayerScale(qreal displayedWidth, qreal naturalWidth, qreal previous)
{
    // Returning the previous scale avoids a division by zero while the image has not yet reported
    // its natural size.
    if (naturalWidth <= 0)
        return previous;
    return displayedWidth / naturalWidth;
}

QList<OcrBlock> layoutOcrBlocks(const QList<OcrTextBox> &boxes, qreal scale)
{
    QList<OcrBlock> blocks;
    blocks.reserve(boxes.size());
    for (const OcrTextBox &box : boxes) {
        // Clamped at zero, so reversed corners give an empty size instead of a negative one.
        const qreal width = std::max<qreal>(0, box.bottomRight.x() - box.topLeft.x());
        const qreal height = std::max<qreal>(0, box.bottomRight.y() - box.topLeft.y());
        OcrBlock block;
        block.rect = QRectF(box.topLeft.x() * scale, box.topLeft.y() * scale, width * scale, height * scale);
        block.fontPixelSize = 0.75 * block.rect.height();
        block.text = box.text;
        block.lineBreakAfter = !box.end.isEmpty();
        blocks.append(block);
    }
    return blocks;
}

QList<qreal> spreadCharacters(const QList<qreal> &advances, qreal width)
{
    QList<qreal> edges;
    edges.reserve(advances.size() + 1);
    qreal natural = 0;
    for (qreal a : advances)
        natural += a;
    const qsizetype gaps = advances.size() - 1;
    // Example: advances 10, 10, 10 over width 45 leave 15 for 2 gaps, so extra is 7.5 and the
    // edges are 0, 17.5, 35, 45. A width narrower than the natural one gives a negative extra and
    // pulls the characters together.
    const qreal extra = gaps > 0 ? (width - natural) / qreal(gaps) : 0;
    qreal x = 0;
    for (qsizetype i = 0; i < advances.size(); ++i) {
        edges.append(x);
        x += advances[i];
        if (i < gaps)
            x += extra;
    }
    // An empty line yields the single edge 0.
    edges.append(advances.isEmpty() ? 0 : x);
    return edges;
}

QString ocrTextBetween(const QList<OcrBlock> &blocks, OcrTextPosition from, OcrTextPosition to)
{
    // Positions compare by block first and then by offset, so a backwards selection reads the same
    // text as a forwards one.
    if (to < from)
        std::swap(from, to);
    QString out;
    for (qsizetype b = std::max<qsizetype>(0, from.block); b < blocks.size() && b <= to.block; ++b) {
        const QString &text = blocks[b].text;
        // Offsets are clamped into the block's text, so an offset past its end takes the whole
        // rest of the block.
        const qsizetype start = b == from.block ? std::clamp<qsizetype>(from.offset, 0, text.size()) : 0;
        const qsizetype end = b == to.block ? std::clamp<qsizetype>(to.offset, 0, text.size()) : text.size();
        if (end > start)
            out += text.mid(start, end - start);
        // No break is added after the final block, so a selection that ends at the end of a line
        // has no trailing newline.
        if (b < to.block && blocks[b].lineBreakAfter)
            out += u'\n';
    }
    return out;
}

} // namespace tolvane
