/*
 * Implements DocxPageLayout over its shared, read-only Data, together with the entry point that
 * reads a package and hands it to DocxLayoutBuilder. Each page is painted in fixed layers: white
 * paper, pictures behind the text, the text pieces, border rules, and then pictures in front.
 */
#include "core/docx/DocxPageLayout.h"

#include "core/docx/DocxLayoutBuilder.h"
#include "core/docx/DocxPageLayoutData.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace tolvane {

// A default layout still holds an empty Data, so `d` is never null and pageCount() is 0.
DocxPageLayout::DocxPageLayout() : d(std::make_shared<const Data>()) {}

DocxPageLayout::DocxPageLayout(std::shared_ptr<const Data> data) : d(std::move(data)) {}

int DocxPageLayout::pageCount() const
{
    return int(d->pages.size());
}

QSizeF DocxPageLayout::pageSize(int page) const
{
    return page >= 0 && page < pageCount() ? d->pages[size_t(page)].facts.size : QSizeF();
}

DocxPageFacts DocxPageLayout::facts(int page) const
{
    return page >= 0 && page < pageCount() ? d->pages[size_t(page)].facts : DocxPageFacts();
}

void DocxPageLayout::paintPage(QPainter &painter, int page, qreal scale) const
{
    if (page < 0 || page >= pageCount())
        return;
    const Data::Page &p = d->pages[size_t(page)];
    // Saved and restored around all the work, so the scale, clip and hints do not leak into the
    // caller's painter.
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(QPointF(0, 0), p.facts.size), Qt::white);
    // Clipping to the paper keeps content that runs past the page edge off the device.
    painter.setClipRect(QRectF(QPointF(0, 0), p.facts.size), Qt::IntersectClip);
    for (const Data::Overlay &o : p.overlays) {
        if (o.behindText)
            painter.drawImage(o.rect, o.image);
    }
    {
        // Copies of a layout share one Data and so one mutex. It guards only the text documents;
        // overlays and rules are plain values drawn outside it.
        std::lock_guard lock(d->paintMutex);
        for (const Data::Piece &piece : p.pieces) {
            painter.save();
            // Moves the source's top-left onto the target; e.g. source top 800 and target (72, 72)
            // translate by (72, -728).
            painter.translate(piece.target - piece.source.topLeft());
            painter.setClipRect(piece.source, Qt::IntersectClip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = piece.source;
            // Text without its own colour is drawn black, whatever the application palette is.
            context.palette.setColor(QPalette::Text, Qt::black);
            piece.document->documentLayout()->draw(&painter, context);
            painter.restore();
        }
    }
    for (const Data::Rule &rule : p.rules) {
        painter.setPen(rule.pen);
        painter.drawLine(rule.line);
    }
    for (const Data::Overlay &o : p.overlays) {
        if (!o.behindText)
            painter.drawImage(o.rect, o.image);
    }
    painter.restore();
}

QImage DocxPageLayout::pageImage(int page, qreal scale) const
{
    const QSizeF size = pageSize(page);
    if (size.isEmpty() || scale <= 0)
        return {};
    // Rounded up and at least 1 pixel: a width of 595.3 points at scale 2 gives 1191 pixels.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))),
                       std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_RGB32);
    // The image is null when it cannot be allocated, e.g. for a very large scale.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, scale);
    return image;
}

Result<DocxPageLayout> layoutDocxPages(const QByteArray &docxBytes)
{
    // Text layout needs the fonts of a GUI application (the offscreen platform will do).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("无法排版文档：没有可用的字体环境"), ErrorKind::Internal);
    // Read with the default zip limits and only the linked parts, which is all the layout reaches.
    auto package = DocxPackage::read(docxBytes);
    if (!package)
        return std::unexpected(package.error());
    return DocxLayoutBuilder::build(*package);
}

} // namespace tolvane
