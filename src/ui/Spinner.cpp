/*
 * Draws a turning arc driven by a QTimer that ticks every 40 ms. Each tick adds 15 degrees, so a
 * full turn takes 24 ticks, 960 ms. One drawArc routine paints both the widget's frames in
 * paintEvent and, in button mode, a 32x32 pixmap set as the button's icon. The mode comes from two
 * members. If m_button is set, the widget stays hidden and setSpinning alone starts and stops the
 * timer. If m_covering is set, an event filter on the parent keeps the veil sized to it. Otherwise
 * the timer simply follows showing and hiding.
 */
#include "ui/Spinner.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

constexpr int frameMsecs = 40;
constexpr int stepDegrees = 15;

// One frame of the arc: a faint full circle and a quarter arc at `angle`, inside `rect`.
void drawArc(QPainter &painter, const QRectF &rect, int angle, const QColor &colour, qreal penWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = colour;
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, penWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect);
    painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree and run counter-clockwise. Negating the angle
    // makes the arc advance clockwise, and the span 90*16 is a quarter circle.
    painter.drawArc(rect, -angle * 16, 90 * 16);
}

qreal penWidthFor(int arcSize)
{
    // The stroke is thicker from 24 px up: coverOver's 28 gets 3 and a 22 px arc gets 2. The
    // button pixmap in turn() passes 3 directly.
    return arcSize >= 24 ? 3 : 2;
}

} // namespace

Spinner::Spinner(QWidget *parent, const QString &text, int arcSize)
    : QWidget(parent), m_text(text), m_arcSize(arcSize), m_timer(new QTimer(this)), m_colour(theme::primary)
{
    setObjectName(u"spinner"_s);
    // A plain spinner lets clicks pass to what lies beneath it; coverOver turns this back off so
    // the veil catches them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(frameMsecs);
    connect(m_timer, &QTimer::timeout, this, &Spinner::turn);
}

Spinner *Spinner::coverOver(QWidget *parent)
{
    auto *spinner = new Spinner(parent, u"加载中..."_s, 28);
    spinner->m_covering = true;
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Routes the parent's resize events to eventFilter, which keeps the veil matching the parent's
    // size.
    parent->installEventFilter(spinner);
    spinner->hide();
    return spinner;
}

Spinner *Spinner::iconOf(QAbstractButton *button, const QColor &colour)
{
    auto *spinner = new Spinner(button, QString(), 22);
    spinner->m_button = button;
    spinner->m_colour = colour;
    spinner->hide();
    return spinner;
}

bool Spinner::isSpinning() const
{
    return m_timer->isActive();
}

void Spinner::setSpinning(bool spinning)
{
    if (m_button) {
        if (spinning) {
            m_timer->start();
            // Calling turn() at once puts the icon on the button now, instead of after the first
            // 40 ms timeout.
            turn();
        } else {
            m_timer->stop();
            m_button->setIcon(QIcon());
        }
        return;
    }
    if (spinning && m_covering)
        setGeometry(parentWidget()->rect());
    setVisible(spinning);
    if (spinning)
        raise();
}

void Spinner::turn()
{
    // The angle stays within 0 to 345 in steps of 15.
    m_angle = (m_angle + stepDegrees) % 360;
    if (!m_button) {
        update();
        return;
    }
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Centres the arc in the 32 px pixmap; a 22 px arc gets an inset of 5.
    const qreal inset = (32 - m_arcSize) / 2.0;
    drawArc(painter, QRectF(inset, inset, m_arcSize, m_arcSize), m_angle, m_colour, 3);
    painter.end();
    m_button->setIcon(QIcon(pixmap));
}

QSize Spinner::sizeHint() const
{
    // Text adds its line height plus an 8 px gap. The width is the larger of arc plus 8 and text
    // plus 8.
    const int textHeight = m_text.isEmpty() ? 0 : fontMetrics().height() + 8;
    const int width = std::max(m_arcSize + 8, m_text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_text) + 8);
    return {width, m_arcSize + 8 + textHeight};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_covering)
        painter.fillRect(rect(), QColor(255, 255, 255, 200));
    const int textHeight = m_text.isEmpty() ? 0 : fontMetrics().height() + 8;
    // Centres the arc and the text below it as one block; the text rectangle starts 8 px under the
    // arc.
    const QRectF arc((width() - m_arcSize) / 2.0, (height() - m_arcSize - textHeight) / 2.0, m_arcSize, m_arcSize);
    drawArc(painter, arc, m_angle, m_colour, penWidthFor(m_arcSize));
    if (!m_text.isEmpty()) {
        painter.setPen(m_colour);
        painter.drawText(QRectF(0, arc.bottom() + 8, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, m_text);
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    // In button mode the widget is never shown, so only setSpinning(false) stops its timer; here
    // only the other modes stop.
    if (!m_button)
        m_timer->stop();
    QWidget::hideEvent(event);
}

bool Spinner::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden veil is left alone, since setSpinning refits it when it is shown again.
    if (m_covering && watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
