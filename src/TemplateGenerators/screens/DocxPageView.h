#pragma once

#include "core/docx/DocxPageLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>

namespace tolvane {

// The pages of a laid out document, one under the other and centred on a grey ground, each
// with a shadow. Only the pages in view are painted; their images are kept for a few pages so
// that scrolling back and forth does not draw them again. Zoom: fit to the width (the default)
// or a fixed scale; Ctrl + wheel changes the scale.
class DocxPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DocxPageView(QWidget *parent = nullptr);

    // Shows these pages from the top (replaces what was shown).
    void showPages(DocxPageLayout pages);
    // Shows nothing.
    void clear();

    // The pages shown.
    const DocxPageLayout &pages() const { return m_pages; }
    // True while the pages are scaled to the view's width.
    bool fitsWidth() const { return m_fitWidth; }
    // Scales the pages to the view's width (page width at most 1.5 times its 96 dpi size).
    void setFitWidth();
    // Draws the pages at `zoom` times their 96 dpi size (0.25 to 4).
    void setZoom(qreal zoom);
    // The current zoom (1 = 96 dpi).
    qreal zoom() const { return m_zoom; }
    // The pages (0-based) at least partly in view.
    QList<int> visiblePages() const;
    // The rectangle of a page in viewport coordinates.
    QRect pageRect(int page) const;
    // The number of page images kept.
    qsizetype cachedPageCount() const { return m_cache.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QImage pageImage(int page);
    qreal pointsToPixels() const;

    DocxPageLayout m_pages;
    QList<int> m_tops; // top of each page in content pixels
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    qreal m_zoom = 1.0;
    bool m_fitWidth = true;
    QHash<int, QImage> m_cache;
    QList<int> m_cacheOrder; // least recently used first
};

} // namespace tolvane
