/*
 * Draws two animated spinners from one arc helper: LoadingSpinner covers its parent with
 * translucent white, an arc and a loading label, and SpinnerIcon is a small bare arc. Each
 * advances its angle on a 40 ms timer and repaints. setLoading and setSpinning show or hide the
 * widget and start or stop its timer with it.
 */
#include "ElectronicRecords/screens/LoadingSpinner.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

void drawArc(QPainter &p, const QRectF &rect, int angle, qreal width)
{
    QPen pen(QColor(QLatin1String(primaryColorHex)), width);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // QPainter angles are in sixteenths of a degree; the negated start moves clockwise as the
    // angle grows, and the 270° span leaves a quarter gap.
    p.drawArc(rect, -angle * 16, 270 * 16);
}

} // namespace

LoadingSpinner::LoadingSpinner(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"loadingSpinner"_s);
    // The cover takes mouse events itself, so widgets beneath it cannot be clicked while loading.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 12° per 40 ms tick is a full turn every 30 ticks, 1.2 s.
        m_angle = (m_angle + 12) % 360;
        update();
    });
    parent->installEventFilter(this);
    hide();
}

void LoadingSpinner::setLoading(bool loading)
{
    if (loading) {
        // Geometry is refreshed on show because resizes while hidden are not followed.
        setGeometry(parentWidget()->rect());
        show();
        raise();
        m_timer.start();
    } else {
        hide();
        m_timer.stop();
    }
}

bool LoadingSpinner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(255, 255, 255, 200));
    const int size = 28;
    // The arc sits 10 px above centre to leave room for the label.
    const QPointF centre(width() / 2.0, height() / 2.0 - 10);
    drawArc(p, QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size), m_angle, 3);
    p.setPen(QColor(QLatin1String(primaryColorHex)));
    p.drawText(QRectF(0, centre.y() + size / 2.0 + 4, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
               u"加载中..."_s);
}

SpinnerIcon::SpinnerIcon(QWidget *parent, int size) : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 15° per tick is a full turn every 24 ticks, 0.96 s.
        m_angle = (m_angle + 15) % 360;
        update();
    });
    hide();
}

void SpinnerIcon::setSpinning(bool spinning)
{
    setVisible(spinning);
    if (spinning)
        m_timer.start();
    else
        m_timer.stop();
}

void SpinnerIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawArc(p, QRectF(rect()).adjusted(2, 2, -2, -2), m_angle, 2);
}

} // namespace tolvane
