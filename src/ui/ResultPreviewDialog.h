#pragma once

#include "ui/OverlayDialog.h"

#include <QByteArray>
#include <QPointer>

namespace tolvane {

class WorkbookPreview;

// The dialog "表格预览": a WorkbookPreview of a screen's result workbook, as wide as the
// window, without buttons; it closes by its close mark, Escape or a click outside. Its
// content is made afresh at each opening and let go when it closes.
class ResultPreviewDialog : public OverlayDialog {
    Q_OBJECT
public:
    // A closed dialog over the window of `anchor`.
    explicit ResultPreviewDialog(QWidget *anchor);

    // Opens the dialog on the result bytes held now (empty bytes show an empty grid).
    void open(const QByteArray &bytes);
    // The preview shown, or null while the dialog is closed.
    WorkbookPreview *preview() const { return m_preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitPreview();
    void dropPreview();
    QPointer<WorkbookPreview> m_preview;
};

} // namespace tolvane
