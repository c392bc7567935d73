#pragma once

#include <QFrame>

class QPushButton;

namespace tolvane {

// The confirmation the screens ask with: a small bubble by the control that asked (under it,
// or above it at the bottom of the window) with a red question mark, a question, and the
// buttons "取消" and "确定". A click elsewhere closes it like "取消". No nested event loop: the
// answer arrives as a signal.
class ConfirmBubble : public QFrame {
    Q_OBJECT
public:
    // Shows the bubble with `question` next to `anchor`.
    static ConfirmBubble *ask(const QString &question, QWidget *anchor);

    QPushButton *confirmButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // "确定" was clicked.
    void confirmed();

private:
    ConfirmBubble(const QString &question, QWidget *anchor);
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace tolvane
