#pragma once

#include <QPoint>
#include <QWidget>

namespace tolvane {

class WindowService;

// A part of the drawn title bar that moves the window when dragged with the primary button
// and toggles maximize on a double click. The move starts on drag, not on press, so that the
// double click still arrives.
class DragArea : public QWidget {
    Q_OBJECT
public:
    DragArea(WindowService *window, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WindowService *m_window;
    QPoint m_pressPos;
    bool m_pressed = false;
};

} // namespace tolvane
