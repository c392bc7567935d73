#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace tolvane {

// A dialog drawn inside the window: a dimmed mask over the whole window and a panel with a
// title, a close mark, the content and a row of buttons. The close mark, Esc and a click on
// the mask reject it. No nested event loop: results arrive as signals.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    // `anchor` is any widget of the window the dialog covers; the dialog is deleted with it.
    OverlayDialog(const QString &title, QWidget *anchor);

    // Where the content goes.
    QVBoxLayout *contentLayout() const { return m_content; }
    // Where the buttons go (right-aligned).
    QHBoxLayout *buttonLayout() const { return m_buttons; }
    // Panel width: a fixed number of pixels, or 0 for the window's width less a margin.
    void setPanelWidth(int width);

    // Shows the dialog over the window.
    void open();
    // Hides it (the content stays as it is for the next opening).
    void dismiss();
    bool isOpen() const { return isVisible(); }

Q_SIGNALS:
    void accepted();
    void rejected();

public Q_SLOTS:
    void accept();
    void reject();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitToWindow();
    QPointer<QWidget> m_anchor;
    QWidget *m_panel;
    QLabel *m_title;
    QVBoxLayout *m_content;
    QHBoxLayout *m_buttons;
    int m_panelWidth = 560;
};

} // namespace tolvane
