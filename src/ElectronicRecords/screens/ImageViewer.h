#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class QToolButton;

namespace tolvane {

// The full-window image viewer: the picture on a dark cover over the whole window, fitted to it,
// with zoom (never below the fitted size), quarter-turn rotation, horizontal and vertical flips
// and a close button. The mouse wheel zooms, dragging moves a zoomed picture, Esc closes.
// It deletes itself when closed.
class ImageViewer : public QWidget {
    Q_OBJECT
public:
    // Opens a viewer of `image` over the window of `anchor`.
    static ImageViewer *open(const QImage &image, QWidget *anchor);

    // Zoom relative to the fitted size (1 = fitted).
    qreal zoom() const { return m_zoom; }
    // Quarter turns clockwise, 0 to 3.
    int quarterTurns() const { return m_turns; }
    // The picture's rectangle on screen now.
    QRectF pictureRect() const;

    // Zoom step used by the buttons and the wheel.
    static constexpr qreal zoomStep = 1.25;
    // Largest zoom over the fitted size.
    static constexpr qreal maxZoom = 20;

public Q_SLOTS:
    void zoomIn();
    void zoomOut();
    void rotateLeft();
    void rotateRight();
    void flipHorizontally();
    void flipVertically();

Q_SIGNALS:
    // The viewer was closed.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImageViewer(const QImage &image, QWidget *window);
    QSizeF turnedSize() const;
    qreal fittedScale() const;
    void placeButtons();

    QImage m_image;
    qreal m_zoom = 1;
    int m_turns = 0;
    bool m_flipH = false;
    bool m_flipV = false;
    QPointF m_offset;
    QPointF m_dragStart;
    bool m_dragging = false;
    QWidget *m_toolbar;
    QToolButton *m_close;
};

} // namespace tolvane
