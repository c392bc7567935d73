/*
 * A widget that shows a scan image fitted to its width, with its height limited by an optional
 * cap, and an OCR text layer placed exactly over the drawn picture. heightForWidth gives layouts
 * the height, and pictureRect gives the drawn area. After each change of image, size or cap,
 * placeLayer moves the layer onto that area, and displayedWidthChanged reports that the picture's
 * width may have changed. Painting keeps one smooth-scaled copy for each displayed size. With
 * preview on, hovering darkens the picture and shows "预览", and a left click on it opens the full
 * viewer.
 */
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

// The height used when there is no image.
constexpr int emptyHeight = 240;

} // namespace

ScanImageView::ScanImageView(ClipboardService &clipboard, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"scanImage"_s);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width on, layouts ask heightForWidth for the height at the given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layer = new OcrTextLayer(clipboard, this);
    m_layer->hide();
    m_spinner = Spinner::coverOver(this);
}

void ScanImageView::setImage(const QImage &image, const QString &placeholder)
{
    m_image = image;
    // Dropping the cached copy makes the next paint scale the new image.
    m_scaled = QImage();
    m_placeholder = placeholder;
    placeLayer();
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
    return m_image.isNull() ? 0 : pictureRect().width();
}

void ScanImageView::setMaximumPictureHeight(int height)
{
    if (height == m_maxPictureHeight)
        return;
    // An unchanged cap returns early and emits nothing. A negative cap becomes 0, which means no
    // cap.
    m_maxPictureHeight = qMax(0, height);
    placeLayer();
    updateGeometry();
    update();
    Q_EMIT displayedWidthChanged();
}

QRect ScanImageView::pictureRect() const
{
    // Zero dimensions are guarded here so the divisions below cannot divide by zero.
    if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0)
        return rect();
    const int height = heightForWidth(width());
    const int natural = qRound(qreal(width()) * m_image.height() / m_image.width());
    // Example: an 800×1000 image in a 400 px wide widget has a natural height of 500. With a cap
    // of 300, height is 300, narrower is 240, and the result is the rectangle x = 80, 240×300,
    // centred. Without a cap, the picture fills the full width.
    if (height >= natural)
        return QRect(0, 0, width(), natural);
    const int narrower = qRound(qreal(height) * m_image.width() / m_image.height());
    return QRect((width() - narrower) / 2, 0, narrower, height);
}

int ScanImageView::heightForWidth(int width) const
{
    if (m_image.isNull() || m_image.width() == 0)
        return emptyHeight;
    const int natural = qRound(qreal(width) * m_image.height() / m_image.width());
    return m_maxPictureHeight > 0 ? qMin(natural, m_maxPictureHeight) : natural;
}

void ScanImageView::placeLayer()
{
    // Without an image, the layer has zero width, so it covers nothing.
    m_layer->setGeometry(m_image.isNull() ? QRect(0, 0, 0, emptyHeight) : pictureRect());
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
    // Scaled once per size by averaging (a scan is often several times the size it is shown
    // at, and drawing it scaled on the fly only samples it), then drawn pixel for pixel.
    const QRect picture = pictureRect();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(picture.size()) * ratio).toSize();
    // The image is rescaled only when the device-pixel size changes and is non-empty, so repeated
    // paints reuse m_scaled.
    if (m_scaled.size() != pixels && !pixels.isEmpty()) {
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(ratio);
    }
    p.drawImage(picture.topLeft(), m_scaled);
    // The overlay shows only with preview on, the pointer over the widget, and no load running.
    if (m_preview && m_hover && !m_loading) {
        p.fillRect(picture, QColor(0, 0, 0, 90));
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(picture, Qt::AlignCenter, u"预览"_s);
    }
}

void ScanImageView::resizeEvent(QResizeEvent *)
{
    placeLayer();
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
    // Accepting a left press makes the release come to this widget. Other buttons are ignored and
    // pass on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ScanImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // The viewer opens only for a left release inside the drawn picture, with preview on, an image
    // present and no load running.
    if (event->button() != Qt::LeftButton || !m_preview || m_image.isNull() || m_loading
        || !pictureRect().contains(event->position().toPoint()))
        return;
    ImageViewer::open(m_image, this);
    Q_EMIT viewerOpened();
}

} // namespace tolvane
