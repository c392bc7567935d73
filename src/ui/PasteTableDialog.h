#pragma once

#include "ui/OverlayDialog.h"

class QHBoxLayout;
class QPlainTextEdit;

namespace tolvane {

// The text dialog of the tools that take pasted text: a title, an optional row of the tool's
// own options, a text box of 7 lines with a placeholder, and "取消" / "确定". By default it is
// the paste dialog "放入表格数据" for tab-separated text copied from a spreadsheet. The text
// stays in the box between openings.
class PasteTableDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit PasteTableDialog(QWidget *anchor, const QString &title = defaultTitle(),
                              const QString &placeholder = defaultPlaceholder());

    // The text in the box now, exactly as typed or pasted (line breaks as LF).
    QString text() const;
    void setText(const QString &text);
    // The text box.
    QPlainTextEdit *textBox() const { return m_text; }
    // Adds one of the tool's options above the text box.
    void addOption(QWidget *option);

    // "放入表格数据".
    static QString defaultTitle();
    // The placeholder asking for spreadsheet cells with the titles in the first line.
    static QString defaultPlaceholder();

private:
    QHBoxLayout *m_options;
    QPlainTextEdit *m_text;
};

} // namespace tolvane
