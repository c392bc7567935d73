#pragma once

#include <QWidget>

class QTabBar;
class QToolButton;

namespace tolvane {

struct FrameServices;
class TabStrip;

// The tab bar that doubles as the window's title bar: menu toggle, one tab per open page
// with a close mark, free space to drag the window, and minimize / maximize-restore / close.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    TitleBar(FrameServices &services, QWidget *parent = nullptr);
    // The tabs, in the order of the store's tabs.
    QTabBar *tabBar() const { return m_tabs; }
    // The strip that holds the tabs and scrolls them.
    TabStrip *tabStrip() const { return m_strip; }

Q_SIGNALS:
    // The close mark of the tab at `position` was clicked; the window decides.
    void closeRequested(int position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Sizes the tab strip to its tabs, within the room the window buttons leave.
    void fitTabs();
    void rebuildTabs();
    void showActive();
    void updateIcons();

    FrameServices &m_services;
    QToolButton *m_toggle;
    TabStrip *m_strip;
    QTabBar *m_tabs;
    QToolButton *m_maximize;
    bool m_rebuilding = false;
};

} // namespace tolvane
