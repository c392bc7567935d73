#include "ui/ResultPreviewDialog.h"

#include "ui/WorkbookPreview.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Height of the dialog's frame around the preview: panel margins, title row and spacing.
constexpr int frameHeight = 104;

} // namespace

ResultPreviewDialog::ResultPreviewDialog(QWidget *anchor) : OverlayDialog(u"表格预览"_s, anchor)
{
    setObjectName(u"resultPreviewDialog"_s);
    setPanelWidth(0);
    connect(this, &OverlayDialog::rejected, this, &ResultPreviewDialog::dropPreview);
}

void ResultPreviewDialog::open(const QByteArray &bytes)
{
    dropPreview();
    m_preview = new WorkbookPreview(this);
    contentLayout()->addWidget(m_preview, 1);
    fitPreview();
    m_preview->setBytes(bytes);
    OverlayDialog::open();
}

void ResultPreviewDialog::dropPreview()
{
    if (!m_preview)
        return;
    contentLayout()->removeWidget(m_preview);
    m_preview->hide();
    m_preview->deleteLater();
    m_preview = nullptr;
}

void ResultPreviewDialog::fitPreview()
{
    if (!m_preview || !parentWidget())
        return;
    // The panel starts at 12 % of the window's height and keeps 20 px free below it.
    const int available = int(parentWidget()->height() * 0.88) - 20 - frameHeight;
    m_preview->setFixedHeight(std::max(m_preview->minimumSizeHint().height(), std::max(300, available)));
}

bool ResultPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The preview gets its new height before the base class fits the panel to the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen())
        fitPreview();
    return OverlayDialog::eventFilter(watched, event);
}

} // namespace tolvane
