#pragma once

#include "core/widgets/OverlayDialog.h"

class QPlainTextEdit;

namespace tolvane {

// The paste dialog "放入表格数据": a text box of 7 lines for tab-separated text copied from a
// spreadsheet, with "确定" and "取消". The text stays in the box between openings.
class PasteTableDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit PasteTableDialog(QWidget *anchor);
    // The text in the box now.
    QString text() const;
    void setText(const QString &text);
    // The text box.
    QPlainTextEdit *textBox() const { return m_text; }

private:
    QPlainTextEdit *m_text;
};

} // namespace tolvane
