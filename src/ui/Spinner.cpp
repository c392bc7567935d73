#include "ui/Spinner.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTimer>

namespace tolvane {

namespace {
constexpr int arcSize = 32;
}

Spinner::Spinner(QWidget *parent, const QString &text)
    : QWidget(parent)
    , m_text(text)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("spinner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

bool Spinner::isSpinning() const
{
    return m_timer->isActive();
}

QSize Spinner::sizeHint() const
{
    const int textHeight = m_text.isEmpty() ? 0 : fontMetrics().height() + 8;
    const int width = std::max(arcSize + 8, m_text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_text) + 8);
    return {width, arcSize + 8 + textHeight};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary{QLatin1String(primaryColorHex)};
    const int textHeight = m_text.isEmpty() ? 0 : fontMetrics().height() + 8;
    const QRectF arc((width() - arcSize) / 2.0, (height() - arcSize - textHeight) / 2.0, arcSize, arcSize);
    QPen track(primary.lighter(170), 3);
    painter.setPen(track);
    painter.drawEllipse(arc);
    QPen pen(primary, 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(arc, -m_angle * 16, 90 * 16);
    if (!m_text.isEmpty()) {
        painter.setPen(primary);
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
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace tolvane
