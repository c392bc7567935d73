#include "ElectronicRecords/screens/ScanImageView.h"

#include "ui/Theme.h"

#include "ElectronicRecords/screens/ImageViewer.h"
#include "ui/Spinner.h"
#include "ElectronicRecords/screens/OcrTextLayer.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

constexpr int emptyHeight = 240;

} // namespace

ScanImageView::ScanImageView(ClipboardService &clipboard, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"scanImage"_s);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layer = new OcrTextLayer(clipboard, this);
    m_layer->hide();
    m_spinner = Spinner::coverOver(this);
}

void ScanImageView::setImage(const QImage &image, const QString &placeholder)
{
    m_image = image;
    m_placeholder = placeholder;
    m_layer->resize(qRound(displayedWidth()), heightForWidth(width()));
    updateGeometry();
    update();
    Q_EMIT displayedWidthChanged();
}

void ScanImageView::setLoading(bool loading)
{
    m_loading = loading;
    m_spinner->setSpinning(loading);
}

void ScanImageView::setPreviewEnabled(bool enabled)
{
    m_preview = enabled;
    setCursor(enabled && !m_image.isNull() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

qreal ScanImageView::displayedWidth() const
{
    return m_image.isNull() ? 0 : width();
}

int ScanImageView::heightForWidth(int width) const
{
    if (m_image.isNull() || m_image.width() == 0)
        return emptyHeight;
    return qRound(qreal(width) * m_image.height() / m_image.width());
}

QSize ScanImageView::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void ScanImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_image.isNull()) {
        p.fillRect(rect(), QColor(theme::fill));
        if (!m_placeholder.isEmpty()) {
            p.setPen(QColor(theme::textSecondary));
            p.drawText(rect(), Qt::AlignCenter, m_placeholder);
        }
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, width(), heightForWidth(width())), m_image);
    if (m_preview && m_hover && !m_loading) {
        p.fillRect(rect(), QColor(0, 0, 0, 90));
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, u"预览"_s);
    }
}

void ScanImageView::resizeEvent(QResizeEvent *)
{
    m_layer->resize(qRound(displayedWidth()), heightForWidth(width()));
    Q_EMIT displayedWidthChanged();
}

void ScanImageView::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ScanImageView::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void ScanImageView::mousePressEvent(QMouseEvent *event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ScanImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_preview || m_image.isNull() || m_loading
        || !rect().contains(event->position().toPoint()))
        return;
    ImageViewer::open(m_image, this);
    Q_EMIT viewerOpened();
}

} // namespace tolvane
