/*
 * A floating frame, parented to the anchor's top-level window, that shows a page thumbnail just
 * above a pointer position. openAt empties the picture box, starts the spinner and places the
 * frame; setImage later fills the box and places the frame again, because its size has changed.
 * Leaving the bubble starts a 150 ms single-shot timer that hides it, and entering stops that
 * timer; the link side drives the same timer through closeSoon and keepOpen. A left-button release
 * on the picture opens the full viewer and hides the bubble.
 */
#include "ElectronicRecords/screens/PreviewBubble.h"

#include "ui/Theme.h"

#include "ElectronicRecords/screens/ImageViewer.h"
#include "ui/Spinner.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

// The parent is the window, not the anchor, so the bubble is not clipped to the anchor's area, and
// place can position it in window coordinates through parentWidget().
PreviewBubble::PreviewBubble(QWidget *anchor) : QFrame(anchor->window())
{
    setObjectName(u"previewBubble"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        theme::themed(u"#previewBubble { background: white; border: 1px solid @borderLight; border-radius: 4px; }"_s));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(6);
    auto *title = new QLabel(u"预览"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"previewPicture"_s);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->installEventFilter(this);
    layout->addWidget(m_picture);
    m_spinner = Spinner::coverOver(m_picture);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(150);
    // The timer only hides the bubble; it stays alive to be opened again.
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void PreviewBubble::openAt(const QPoint &globalPoint)
{
    m_closeTimer.stop();
    m_globalPoint = globalPoint;
    m_image = QImage();
    m_picture->setPixmap(QPixmap());
    // While loading, the box is 200 × max(60, 120) = 200 × 120 px, which gives the spinner room
    // before the page's size is known.
    m_picture->setFixedSize(maxImageWidth, qMax(minImageHeight, 120));
    m_spinner->setSpinning(true);
    adjustSize();
    place();
    show();
    raise();
}

void PreviewBubble::setImage(const QImage &image)
{
    m_image = image;
    m_spinner->setSpinning(false);
    if (image.isNull()) {
        m_picture->setFixedSize(maxImageWidth, minImageHeight);
    } else {
        const int width = qMin(maxImageWidth, image.width());
        // Example: a 1000×500 page gives width 200 and height max(60, 100) = 100; a 1000×200 page
        // gives 40, raised to 60, and KeepAspectRatio then yields a 200×40 pixmap that the label
        // centres.
        const int height = qMax(minImageHeight, qRound(qreal(width) * image.height() / image.width()));
        // The page is scaled in device pixels and tagged with the ratio, so it is drawn at full
        // sharpness on high-DPI screens.
        const QImage scaled = image.scaled(width * devicePixelRatio(), height * devicePixelRatio(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(scaled);
        pixmap.setDevicePixelRatio(devicePixelRatio());
        m_picture->setFixedSize(width, height);
        m_picture->setPixmap(pixmap);
    }
    adjustSize();
    place();
}

bool PreviewBubble::isLoading() const
{
    return m_spinner->isVisible();
}

void PreviewBubble::place()
{
    QWidget *win = parentWidget();
    const QPoint local = win->mapFromGlobal(m_globalPoint);
    int x = local.x() - width() / 2;
    // The bubble sits 10 px above the pointer; if that would cross the window's top, it goes 20 px
    // below instead.
    int y = local.y() - height() - 10;
    if (y < 0)
        y = local.y() + 20; // no room above: below the pointer
    // This keeps a 4 px margin from the window's sides. qMax keeps the upper bound at least 4, so
    // a bubble wider than the window gets x = 4.
    x = qBound(4, x, qMax(4, win->width() - width() - 4));
    move(x, y);
}

void PreviewBubble::closeSoon()
{
    // Only a visible bubble starts the timer, so a hidden one is never hidden again later.
    if (isVisible())
        m_closeTimer.start();
}

void PreviewBubble::keepOpen()
{
    m_closeTimer.stop();
}

void PreviewBubble::enterEvent(QEnterEvent *)
{
    keepOpen();
}

void PreviewBubble::leaveEvent(QEvent *)
{
    closeSoon();
}

bool PreviewBubble::eventFilter(QObject *watched, QEvent *event)
{
    // This acts only on a left release with a page loaded. Returning true consumes the event, so
    // the label does no further handling once the viewer is open.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_image.isNull()) {
        ImageViewer::open(m_image, this);
        hide();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tolvane
