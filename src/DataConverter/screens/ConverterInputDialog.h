#pragma once

#include "core/widgets/OverlayDialog.h"

class QHBoxLayout;
class QPlainTextEdit;

namespace tolvane {

// The input dialog of the converters: a title, a row for the converter's own options, a text
// box of 7 lines with a placeholder, and "取消" / "确定". The text stays in the box between
// openings.
class ConverterInputDialog : public OverlayDialog {
    Q_OBJECT
public:
    ConverterInputDialog(const QString &title, const QString &placeholder, QWidget *anchor);

    // The text in the box now, exactly as typed or pasted (line breaks as LF).
    QString text() const;
    void setText(const QString &text);
    // The text box.
    QPlainTextEdit *textBox() const { return m_text; }
    // Adds one of the converter's options above the text box.
    void addOption(QWidget *option);

private:
    QHBoxLayout *m_options;
    QPlainTextEdit *m_text;
};

} // namespace tolvane
