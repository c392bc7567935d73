#pragma once

#include <QImage>
#include <QWidget>

namespace tolvane {

class ClipboardService;
class Spinner;
class OcrTextLayer;

// The selected scan as wide as its column (or, when that would make it taller than the height it
// may take, as tall as that and centred), smoothly scaled down, with the spinner over it while it
// loads, the "预览" cover on hover (a click then opens the full-window viewer) while preview is
// on, and the recognised-text layer over it.
class ScanImageView : public QWidget {
    Q_OBJECT
public:
    ScanImageView(ClipboardService &clipboard, QWidget *parent = nullptr);

    // The picture shown; a null image shows the empty frame with `placeholder`.
    void setImage(const QImage &image, const QString &placeholder = QString());
    const QImage &image() const { return m_image; }
    // Shows or hides the spinner.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Whether hovering shows "预览" and a click opens the viewer.
    void setPreviewEnabled(bool enabled);
    // The width at which the picture is drawn now (0 without a picture).
    qreal displayedWidth() const;
    // The largest height the picture may take; 0 (the start) sets no limit.
    void setMaximumPictureHeight(int height);
    // Where the picture is drawn, in the widget (the whole widget without a picture).
    QRect pictureRect() const;
    // The text layer over the picture.
    OcrTextLayer *textLayer() const { return m_layer; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The picture is now drawn at another width.
    void displayedWidthChanged();
    // The full-window viewer was opened.
    void viewerOpened();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Puts the text layer over the picture.
    void placeLayer();

    QImage m_image;
    // The picture scaled to the size it was last drawn at.
    mutable QImage m_scaled;
    int m_maxPictureHeight = 0;
    QString m_placeholder;
    bool m_loading = false;
    bool m_preview = true;
    bool m_hover = false;
    Spinner *m_spinner;
    OcrTextLayer *m_layer;
};

} // namespace tolvane
