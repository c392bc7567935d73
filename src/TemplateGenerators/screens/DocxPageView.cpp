/*
 * Stacks the pages of a DocxPageLayout top to bottom in a scroll area and paints only those in
 * view. relayout turns the zoom into pixel tops and a content size, and pageRect and visiblePages
 * read those, so relayout must run after every change of pages, zoom or viewport size. Page images
 * are rendered at the current zoom and kept in a small least-recently-used cache, so every zoom
 * change empties it.
 */
#include "TemplateGenerators/screens/DocxPageView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {
// Space around and between pages, in pixels.
constexpr int gap = 16;
// Page images kept for scrolling back.
constexpr qsizetype cacheLimit = 8;
// Points to pixels at 96 dpi.
constexpr qreal pixelsPerPoint = 96.0 / 72.0;
const QColor ground(0xe4, 0xe6, 0xea);
} // namespace

DocxPageView::DocxPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // paintEvent fills the exposed area with the ground colour itself, so the viewport need not
    // clear it first.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The cache is keyed by page index only, so images of the previous document must go. Layout runs
// before the scroll reset so the ranges already fit the new content.
void DocxPageView::showPages(DocxPageLayout pages)
{
    m_pages = std::move(pages);
    m_cache.clear();
    m_cacheOrder.clear();
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void DocxPageView::clear()
{
    showPages(DocxPageLayout());
}

void DocxPageView::setFitWidth()
{
    m_fitWidth = true;
    m_cache.clear();
    m_cacheOrder.clear();
    relayout();
    viewport()->update();
}

void DocxPageView::setZoom(qreal zoom)
{
    m_fitWidth = false;
    // A zoom of 5 becomes 4 and 0.1 becomes 0.25; choosing a zoom also leaves fit-width mode.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    m_cache.clear();
    m_cacheOrder.clear();
    relayout();
    viewport()->update();
}

qreal DocxPageView::pointsToPixels() const
{
    return m_zoom * pixelsPerPoint;
}

void DocxPageView::relayout()
{
    const int count = m_pages.pageCount();
    if (m_fitWidth) {
        qreal widest = 0;
        for (int i = 0; i < count; ++i)
            widest = std::max(widest, m_pages.pageSize(i).width());
        const int room = viewport()->width() - 2 * gap;
        // For example, a viewport 832 px wide gives room 800; the widest page of 612 pt is 816 px
        // at 96 dpi, so the fit is about 0.98, then clamped to 0.25 to 1.5.
        const qreal fit = widest > 0 ? room / (widest * pixelsPerPoint) : 1.0;
        const qreal zoom = std::clamp(fit, 0.25, 1.5);
        // Images are dropped only when the scale really changes, so a resize that keeps the scale
        // keeps them.
        if (!qFuzzyCompare(zoom, m_zoom)) {
            m_zoom = zoom;
            m_cache.clear();
            m_cacheOrder.clear();
        }
    }
    const qreal k = pointsToPixels();
    m_tops.clear();
    int y = gap;
    int width = 0;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = m_pages.pageSize(i);
        m_tops.append(y);
        y += int(std::ceil(size.height() * k)) + gap;
        width = std::max(width, int(std::ceil(size.width() * k)));
    }
    m_contentWidth = width + 2 * gap;
    // With no pages y would still be one gap, so the content is made empty instead.
    m_contentHeight = count ? y : 0;
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - view.width()));
}

QRect DocxPageView::pageRect(int page) const
{
    if (page < 0 || page >= m_tops.size())
        return {};
    const qreal k = pointsToPixels();
    const QSizeF size = m_pages.pageSize(page);
    const int w = int(std::ceil(size.width() * k));
    const int h = int(std::ceil(size.height() * k));
    const int viewWidth = viewport()->width();
    // Content narrower than the viewport is centred in it; wider content is centred in the content
    // width and shifted by the horizontal scroll.
    const int x =
        m_contentWidth <= viewWidth ? (viewWidth - w) / 2 : (m_contentWidth - w) / 2 - horizontalScrollBar()->value();
    return QRect(x, m_tops[page] - verticalScrollBar()->value(), w, h);
}

QList<int> DocxPageView::visiblePages() const
{
    QList<int> pages;
    if (m_tops.isEmpty())
        return pages;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // The first page whose bottom is below the view's top, found by halving.
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    int first = int(std::max<qsizetype>(0, (it - m_tops.begin()) - 1));
    for (int i = first; i < m_tops.size() && m_tops[i] < bottom; ++i) {
        // This drops a first page that ends in the gap above the view.
        if (pageRect(i).intersects(viewport()->rect()))
            pages.append(i);
    }
    return pages;
}

QImage DocxPageView::pageImage(int page)
{
    // A hit moves the page to the back of the order, so eviction takes the least recently used.
    if (auto it = m_cache.constFind(page); it != m_cache.constEnd()) {
        m_cacheOrder.removeOne(page);
        m_cacheOrder.append(page);
        return *it;
    }
    // Rendering at zoom times the device pixel ratio keeps pages sharp on high-density screens.
    // Setting the ratio on the image makes drawImage draw it at logical size.
    const qreal ratio = devicePixelRatioF();
    QImage image = m_pages.pageImage(page, pointsToPixels() * ratio);
    image.setDevicePixelRatio(ratio);
    m_cache.insert(page, image);
    m_cacheOrder.append(page);
    while (m_cacheOrder.size() > cacheLimit)
        m_cache.remove(m_cacheOrder.takeFirst());
    return image;
}

void DocxPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), ground);
    for (int page : visiblePages()) {
        const QRect rect = pageRect(page);
        if (!rect.intersects(event->rect()))
            continue;
        // A soft shadow: a few offset rectangles of fading grey.
        for (int i = 4; i >= 1; --i)
            painter.fillRect(rect.translated(i - 1, i), QColor(0, 0, 0, 14 + 6 * (4 - i)));
        painter.drawImage(rect.topLeft(), pageImage(page));
    }
}

void DocxPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Keep the same place of the document in view when the scale changes.
    const qreal before = m_contentHeight > 0 ? qreal(verticalScrollBar()->value()) / m_contentHeight : 0;
    relayout();
    verticalScrollBar()->setValue(int(before * m_contentHeight));
}

void DocxPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120. Smaller deltas give 0 steps, change nothing, and are still
        // consumed.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0) {
            const qreal before = m_contentHeight > 0 ? qreal(verticalScrollBar()->value()) / m_contentHeight : 0;
            setZoom(m_zoom * std::pow(1.1, steps));
            verticalScrollBar()->setValue(int(before * m_contentHeight));
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void DocxPageView::scrollContentsBy(int, int)
{
    // Page positions come from the scroll values in pageRect, so the whole viewport is repainted
    // rather than its pixels moved.
    viewport()->update();
}

} // namespace tolvane
