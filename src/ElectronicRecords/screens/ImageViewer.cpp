/*
 * Shows an image over the whole top-level window on a dark cover, with six toolbar buttons and a
 * close button. The view state is m_zoom, m_turns, the two flips and the pan m_offset; pictureRect
 * and paintEvent derive the drawn rectangle from the fitted scale times zoom around the centre
 * plus offset. The wheel, keys and buttons all go through the same zoom, turn and flip slots. An
 * event filter on the window keeps the cover matched to it when the window is resized.
 */
#include "ElectronicRecords/screens/ImageViewer.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Space kept clear on each side when fitting the picture.
constexpr int margin = 40;

QToolButton *toolButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    // The tip doubles as object name, so each button can be found by name.
    b->setObjectName(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 32);
    return b;
}

} // namespace

ImageViewer *ImageViewer::open(const QImage &image, QWidget *anchor)
{
    // Parented to the anchor's window so the cover spans the whole window.
    auto *viewer = new ImageViewer(image, anchor->window());
    viewer->show();
    viewer->raise();
    // Focus lets Esc and the zoom keys reach keyPressEvent.
    viewer->setFocus();
    return viewer;
}

ImageViewer::ImageViewer(const QImage &image, QWidget *window) : QWidget(window), m_image(image)
{
    setObjectName(u"imageViewer"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // The filter follows later window resizes; see eventFilter.
    window->installEventFilter(this);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(u"imageViewerTools"_s);
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setStyleSheet(
        theme::themed(u"#imageViewerTools { background: rgba(96,98,102,0.85); border-radius: 20px; }"
                      "QToolButton { color: white; background: transparent; border: none; font-size: 18px; }"
                      "QToolButton:hover { color: @primary; }"_s));
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(6);
    // Each row pairs a glyph and tip with the slot its button calls.
    const struct {
        QString text;
        QString tip;
        void (ImageViewer::*slot)();
    } tools[] = {
        {u"－"_s, u"缩小"_s, &ImageViewer::zoomOut},
        {u"＋"_s, u"放大"_s, &ImageViewer::zoomIn},
        {u"↺"_s, u"向左旋转"_s, &ImageViewer::rotateLeft},
        {u"↻"_s, u"向右旋转"_s, &ImageViewer::rotateRight},
        {u"⇋"_s, u"水平翻转"_s, &ImageViewer::flipHorizontally},
        {u"⇵"_s, u"垂直翻转"_s, &ImageViewer::flipVertically},
    };
    for (const auto &tool : tools) {
        QToolButton *b = toolButton(tool.text, tool.tip, m_toolbar);
        connect(b, &QToolButton::clicked, this, tool.slot);
        row->addWidget(b);
    }
    // adjustSize gives the toolbar its width before placeButtons centres it.
    m_toolbar->adjustSize();

    m_close = toolButton(u"✕"_s, u"关闭"_s, this);
    m_close->setFixedSize(40, 40);
    m_close->setStyleSheet(
        theme::themed(u"QToolButton { color: white; background: rgba(96,98,102,0.85); border: none;"
                      " border-radius: 20px; font-size: 18px; } QToolButton:hover { color: @primary; }"_s));
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    placeButtons();
}

void ImageViewer::placeButtons()
{
    // The toolbar is centred 24 px above the bottom; the close button sits 24 px from the top
    // right.
    m_toolbar->move((width() - m_toolbar->width()) / 2, height() - m_toolbar->height() - 24);
    m_close->move(width() - m_close->width() - 24, 24);
}

QSizeF ImageViewer::turnedSize() const
{
    const QSizeF s = m_image.size();
    // Odd turns swap the sides; for example, 800×600 turned once is 600×800.
    return m_turns % 2 ? s.transposed() : s;
}

qreal ImageViewer::fittedScale() const
{
    const QSizeF s = turnedSize();
    // An empty image keeps scale 1.
    if (s.isEmpty())
        return 1;
    const qreal w = qMax(1, width() - 2 * margin);
    const qreal h = qMax(1, height() - 2 * margin);
    // The cap at 1 keeps small pictures at natural size; for example, 2000×1000 in a 1080×640
    // window gives min(1000/2000, 560/1000) = 0.5.
    return qMin<qreal>(1, qMin(w / s.width(), h / s.height()));
}

QRectF ImageViewer::pictureRect() const
{
    const QSizeF size = turnedSize() * (fittedScale() * m_zoom);
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void ImageViewer::zoomIn()
{
    // Each step multiplies by 1.25 up to 20, e.g. 1, 1.25, 1.5625.
    m_zoom = qMin(maxZoom, m_zoom * zoomStep);
    update();
}

void ImageViewer::zoomOut()
{
    m_zoom = qMax<qreal>(1, m_zoom / zoomStep);
    // Back at fitted size the pan is reset so the picture recentres.
    if (m_zoom == 1)
        m_offset = {};
    update();
}

void ImageViewer::rotateLeft()
{
    // Adding 3 turns left one quarter without a negative remainder.
    m_turns = (m_turns + 3) % 4;
    update();
}

void ImageViewer::rotateRight()
{
    m_turns = (m_turns + 1) % 4;
    update();
}

void ImageViewer::flipHorizontally()
{
    m_flipH = !m_flipH;
    update();
}

void ImageViewer::flipVertically()
{
    m_flipV = !m_flipV;
    update();
}

void ImageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = pictureRect();
    const qreal scale = fittedScale() * m_zoom;
    p.translate(target.center());
    // Flips apply to the picture as the user sees it, so they come after the turn.
    p.scale(m_flipH ? -1 : 1, m_flipV ? -1 : 1);
    p.rotate(90.0 * m_turns);
    // Scaling after the turn is uniform, and drawing the image centred on the origin puts its
    // centre on the target's centre.
    p.scale(scale, scale);
    p.drawImage(QPointF(-m_image.width() / 2.0, -m_image.height() / 2.0), m_image);
}

void ImageViewer::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() > 0)
        zoomIn();
    else if (event->angleDelta().y() < 0)
        zoomOut();
    event->accept();
}

void ImageViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position())) {
        m_dragging = true;
        // Storing the press point minus the current offset lets a new drag continue from the
        // existing pan.
        m_dragStart = event->position() - m_offset;
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_offset = event->position() - m_dragStart;
        update();
    }
}

void ImageViewer::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    unsetCursor();
}

void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Up: zoomIn(); break;
    case Qt::Key_Minus:
    case Qt::Key_Down: zoomOut(); break;
    // Other keys go to QWidget and are not accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void ImageViewer::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

void ImageViewer::closeEvent(QCloseEvent *event)
{
    Q_EMIT closed();
    QWidget::closeEvent(event);
}

bool ImageViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The parent is the window given at construction.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
