#pragma once

#include <QPlainTextEdit>

namespace tolvane {

// A text box that grows with its text, one line at first, and reports when it loses the focus.
// It can be marked as failing validation (red frame).
class GrowingTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextBox(QWidget *parent = nullptr);

    // The text typed.
    QString text() const { return toPlainText(); }
    // Marks the box as failing validation or not.
    void setError(bool error);
    bool hasError() const { return m_error; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The focus left the box.
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fitHeight();
    bool m_error = false;
};

} // namespace tolvane
