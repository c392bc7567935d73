#pragma once

#include <QWidget>

class QTreeWidget;
class QLabel;

namespace tolvane {

struct FrameServices;
class ToolRegistry;

// The dark side menu: header with logo and name (a drag area of the window) and the tool
// groups, all folded at start. The selected entry follows the active tab.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    SideMenu(FrameServices &services, const ToolRegistry &tools, QWidget *parent = nullptr);
    // The tree of groups and entries.
    QTreeWidget *tree() const { return m_tree; }

    // Width of the menu while it is shown.
    static constexpr int menuWidth = 200;

private:
    void selectActive();
    FrameServices &m_services;
    QTreeWidget *m_tree;
};

} // namespace tolvane
