/*
 * Lays invisible recognized text over the scan so it can be selected and copied. setBoxes and
 * setScale rebuild blocks through layoutOcrBlocks, and for each block a list of character
 * boundaries from the font's advances. The selection is an anchor and cursor, each a block and
 * character offset; positionAt maps mouse points to positions, paintEvent fills the selected
 * ranges, and copying joins the text through ocrTextBetween into the clipboard service. Clicks off
 * the text are ignored so the image below gets them.
 */
#include "ElectronicRecords/screens/OcrTextLayer.h"

#include "host/ClipboardService.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tolvane {

OcrTextLayer::OcrTextLayer(ClipboardService &clipboard, QWidget *parent) : QWidget(parent), m_clipboard(clipboard)
{
    setObjectName(u"ocrTextLayer"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty("ownContextMenu", true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

QColor OcrTextLayer::selectionColor()
{
    return QColor(0, 102, 255, 77);
}

void OcrTextLayer::setBoxes(const QList<OcrTextBox> &boxes)
{
    m_boxes = boxes;
    // Old positions refer to the old blocks, so the selection is cleared.
    m_anchor = m_cursor = {};
    relayout();
}

void OcrTextLayer::setScale(qreal scale)
{
    // An equal scale skips the relayout.
    if (scale == m_scale)
        return;
    m_scale = scale;
    relayout();
}

void OcrTextLayer::relayout()
{
    m_blocks = layoutOcrBlocks(m_boxes, m_scale);
    m_edges.clear();
    m_edges.reserve(m_blocks.size());
    for (const OcrBlock &block : std::as_const(m_blocks)) {
        QFont font = this->font();
        // The block's font size is rounded to whole pixels, at least 1.
        font.setPixelSize(qMax(1, qRound(block.fontPixelSize)));
        const QFontMetricsF metrics(font);
        QList<qreal> advances;
        advances.reserve(block.text.size());
        for (QChar c : block.text)
            advances.append(metrics.horizontalAdvance(c));
        // Each list holds character boundaries measured from the block's left edge, indexed by
        // offset, as positionAt and paintEvent read them.
        m_edges.append(spreadCharacters(advances, block.rect.width()));
    }
    update();
}

bool OcrTextLayer::isOnText(const QPointF &point) const
{
    for (const OcrBlock &block : m_blocks) {
        if (block.rect.contains(point))
            return true;
    }
    return false;
}

OcrTextPosition OcrTextLayer::positionAt(const QPointF &point) const
{
    if (m_blocks.isEmpty())
        return {};
    // The block under the point, or else the nearest one.
    qsizetype best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const QRectF &r = m_blocks[i].rect;
        // Distance is 0 inside a rectangle; squared distances compare without a square root.
        const qreal dx = qMax<qreal>(0, qMax(r.left() - point.x(), point.x() - r.right()));
        const qreal dy = qMax<qreal>(0, qMax(r.top() - point.y(), point.y() - r.bottom()));
        const qreal distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    const QList<qreal> &edges = m_edges[best];
    const qreal x = point.x() - m_blocks[best].rect.left();
    qsizetype offset = 0;
    // For example, edges [0, 10, 20, 30] and x = 16 pass the midpoints 5 and 15 but not 25, giving
    // offset 2.
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        // Past the middle of a character the place is after it.
        if (x > (edges[i] + edges[i + 1]) / 2)
            offset = i + 1;
    }
    return {best, offset};
}

QPointF OcrTextLayer::pointOf(OcrTextPosition position) const
{
    if (position.block < 0 || position.block >= m_blocks.size())
        return {};
    const QList<qreal> &edges = m_edges[position.block];
    // The offset is clamped to the block's boundaries.
    const qsizetype i = qBound<qsizetype>(0, position.offset, edges.size() - 1);
    const QRectF &r = m_blocks[position.block].rect;
    return QPointF(r.left() + edges[i], r.center().y());
}

void OcrTextLayer::select(OcrTextPosition from, OcrTextPosition to)
{
    m_anchor = from;
    m_cursor = to;
    update();
}

void OcrTextLayer::selectAll()
{
    if (m_blocks.isEmpty())
        return;
    // The end is after the last character of the last block.
    select({0, 0}, {m_blocks.size() - 1, m_blocks.last().text.size()});
}

void OcrTextLayer::clearSelection()
{
    select({}, {});
}

QString OcrTextLayer::selectedText() const
{
    return ocrTextBetween(m_blocks, m_anchor, m_cursor);
}

void OcrTextLayer::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        m_clipboard.writeText(text);
}

QMenu *OcrTextLayer::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"ocrTextMenu"_s);
    menu->setMinimumWidth(120);
    QAction *copy = menu->addAction(u"复制"_s);
    copy->setEnabled(!selectedText().isEmpty());
    connect(copy, &QAction::triggered, this, [this] {
        // Focus returns to the layer so Ctrl+C keeps working after the menu.
        setFocus();
        copySelection();
    });
    return menu;
}

void OcrTextLayer::paintEvent(QPaintEvent *)
{
    // The text itself stays invisible; only the selection is drawn.
    OcrTextPosition from = m_anchor, to = m_cursor;
    // Dragging backwards puts the cursor before the anchor, so the ends are ordered first.
    if (to < from)
        std::swap(from, to);
    if (from == to)
        return;
    QPainter p(this);
    for (qsizetype b = from.block; b <= to.block && b < m_blocks.size(); ++b) {
        const QList<qreal> &edges = m_edges[b];
        const qsizetype last = edges.size() - 1;
        // Inner blocks are filled whole; only the first and last blocks are cut at the offsets.
        const qsizetype start = b == from.block ? qBound<qsizetype>(0, from.offset, last) : 0;
        const qsizetype end = b == to.block ? qBound<qsizetype>(0, to.offset, last) : last;
        if (end <= start)
            continue;
        const QRectF &r = m_blocks[b].rect;
        p.fillRect(QRectF(r.left() + edges[start], r.top(), edges[end] - edges[start], r.height()), selectionColor());
    }
}

void OcrTextLayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isOnText(event->position())) {
        // A left click off the text also drops the selection before passing on.
        if (event->button() == Qt::LeftButton)
            clearSelection();
        event->ignore(); // the image below handles it
        return;
    }
    setFocus();
    m_selecting = true;
    const OcrTextPosition at = positionAt(event->position());
    select(at, at);
}

void OcrTextLayer::mouseMoveEvent(QMouseEvent *event)
{
    // The I-beam shows over text, or anywhere during a drag.
    setCursor(isOnText(event->position()) || m_selecting ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (m_selecting) {
        m_cursor = positionAt(event->position());
        update();
    } else {
        event->ignore();
    }
}

void OcrTextLayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        event->ignore();
        return;
    }
    m_selecting = false;
    m_cursor = positionAt(event->position());
    update();
}

void OcrTextLayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click selects the whole box.
    if (!isOnText(event->position())) {
        event->ignore();
        return;
    }
    const qsizetype b = positionAt(event->position()).block;
    select({b, 0}, {b, m_blocks[b].text.size()});
}

void OcrTextLayer::contextMenuEvent(QContextMenuEvent *event)
{
    // Off the text with nothing selected no menu opens, and the event is still accepted.
    if (!isOnText(event->pos()) && selectedText().isEmpty()) {
        event->accept();
        return;
    }
    QMenu *menu = createContextMenu(this);
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void OcrTextLayer::keyPressEvent(QKeyEvent *event)
{
    // Copy and select-all are handled here; other keys go to QWidget.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolvane
