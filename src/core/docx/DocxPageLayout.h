#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;

namespace tolvane {

// A picture or text box placed on a page, in points from the page's top-left corner.
struct DocxPageBox {
    // What the box shows.
    enum class Kind { Picture, TextBox };
    Kind kind = Kind::Picture;
    QRectF rect;
    // Anchored (placed by position) rather than in the line of text.
    bool anchored = false;
};

// A table cell as laid out: its place in the table's grid, the grid columns and rows it covers,
// its text, and its content area in points on its page.
struct DocxPageCell {
    int table = 0; // the table's number in document order (nested tables counted too)
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QString text;
    QRectF rect;
};

// The facts of one laid out page. Lengths are in points (1/72 inch).
struct DocxPageFacts {
    QSizeF size;
    QMarginsF margins;
    // The section (0-based, in document order) whose page this is.
    int section = 0;
    // The page number shown by page-number fields.
    int number = 1;
    // The text of the header and footer drawn on the page ("" when there is none); paragraphs
    // are separated by "\n".
    QString headerText;
    QString footerText;
    // The text drawn in the body area (notes included), one paragraph per line, list labels
    // included, in document order.
    QString bodyText;
    QList<DocxPageBox> boxes;
    QList<DocxPageCell> cells;
    // Lines drawn by the paragraphs' borders, in points on the page.
    QList<QLineF> borders;
};

// The pages of a .docx document laid out for display: each section's page size and margins,
// headers and footers, styled paragraphs, lists, tables, pictures and notes. A cheap-to-copy
// value (shared, read-only data): build it on a worker thread and paint it on the UI thread.
class DocxPageLayout {
public:
    // No pages.
    DocxPageLayout();

    // The number of pages.
    int pageCount() const;
    // True when there are no pages.
    bool isEmpty() const { return pageCount() == 0; }
    // The size of a page in points (empty for a page number out of range).
    QSizeF pageSize(int page) const;
    // The facts of a page (a default value for a page number out of range).
    DocxPageFacts facts(int page) const;
    // Paints a page with its top-left corner at the painter's origin, `scale` device pixels per
    // point (1 = 72 dpi): white paper, then the page's content.
    void paintPage(QPainter &painter, int page, qreal scale) const;
    // A page drawn into an image of `scale` pixels per point (null for a page out of range).
    QImage pageImage(int page, qreal scale) const;

    // The shared, read-only content (DocxPageLayoutData.h).
    struct Data;

private:
    explicit DocxPageLayout(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
    friend class DocxLayoutBuilder;
};

// What a preview lays out at most. A document with more text is refused with "文档过大，无法预览"
// before any layout; one with more pages (explicit breaks counted before the layout, the
// laid out pages after it) is refused with a message that names the limit. Within these a
// layout ends within seconds, and page positions stay far from where the text layout's
// fixed-point coordinates (about 33.5 million points) would wrap.
inline constexpr qint64 maxPreviewCharacters = 300'000;
inline constexpr int maxPreviewPages = 5000;
// A paragraph longer than this is laid out in pieces of at most this many characters, one
// after the other with no space between: a single block of text of millions of characters
// costs the text layout time and memory out of all proportion.
inline constexpr int maxPreviewBlockCharacters = 20'000;

// Lays out the pages of a .docx document. Fails on bytes that are not a readable .docx package,
// on documents nested too deep or too large, and when no QGuiApplication exists (fonts come
// with it); never crashes on damaged content. Safe to call on a worker thread.
Result<DocxPageLayout> layoutDocxPages(const QByteArray &docxBytes);

// Asks every layout running now to stop as soon as it can (it then fails); layouts started
// later are not affected. Called before the application object goes away, so that no worker
// still uses fonts after it.
void stopRunningDocxLayouts();

} // namespace tolvane
