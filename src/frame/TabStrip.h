#pragma once

#include <QWidget>

class QTabBar;
class QToolButton;

namespace tolvane {

// The row of tabs in the title bar. When the tabs are wider than the room they get, the strip
// shows a run of whole tabs between two scroll buttons and moves by one tab at a time, so no
// tab is ever cut at either edge; the tab that becomes current is brought into view.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    // The tabs; the strip only moves the bar, the bar decides what is pressed and current.
    QTabBar *tabBar() const { return m_tabs; }
    // The two scroll buttons (hidden while every tab fits).
    QToolButton *scrollLeftButton() const { return m_left; }
    QToolButton *scrollRightButton() const { return m_right; }
    // The first tab in view.
    int firstShown() const { return m_first; }
    // The part of the tab bar in view, in the bar's coordinates.
    QRect shownArea() const;
    // Takes at most `room` pixels of width (the strip sets its own width to what it uses).
    void fitInto(int room);
    // Width of each scroll button.
    static constexpr int scrollButtonWidth = 24;

private:
    // Lays the bar out again; with `keepCurrent` the current tab is brought into view.
    void relayout(bool keepCurrent);
    // Moves the run of tabs in view by `step` tabs.
    void scrollBy(int step);
    // The last tab that fits whole in `width` pixels when `first` is the first in view.
    int lastWhole(int first, int width) const;

    QTabBar *m_tabs;
    QWidget *m_viewport;
    QToolButton *m_left;
    QToolButton *m_right;
    int m_room = 0;
    int m_first = 0;
};

} // namespace tolvane
