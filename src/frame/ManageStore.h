#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tolvane {

// An open tab: its route key and the name on the tab.
struct Tab {
    QString key;
    QString name;
    bool operator==(const Tab &) const = default;
};

// Navigation state of the window: the active tab, the open tabs and whether the side menu
// is hidden. Nothing of it is saved.
class ManageStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Key of the active tab (also the selected menu entry); empty before the first tab.
    QString active() const { return m_active; }
    // The open tabs, left to right.
    const QList<Tab> &tabs() const { return m_tabs; }
    // Whether the side menu is hidden.
    bool collapsed() const { return m_collapsed; }

    // Activates `key`, opening a tab for it (named `name`, or "未知") when none has it, then
    // asks the frame to show it.
    void jump(const QString &key, const QString &name = QString());
    // Registers the start page as a tab without navigating.
    void getActive(const QString &key, const QString &name);
    // Closes the tab at `position`; closing the active one activates its left neighbour (or
    // the new first tab). Emits lastTabClosed when none remains.
    void closeTab(int position);
    void setCollapsed(bool collapsed);

Q_SIGNALS:
    // The page of `key` should be shown.
    void navigated(const QString &key);
    void tabsChanged();
    void activeChanged(const QString &key);
    void collapsedChanged(bool collapsed);
    // The last tab was closed: the program ends with exit code 1.
    void lastTabClosed();

private:
    qsizetype indexOf(const QString &key) const;
    QString m_active;
    QList<Tab> m_tabs;
    bool m_collapsed = false;
};

// Application state shared by the screens: the window's maximized flag.
class AppStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether the window is maximized; picks the maximize/restore icon.
    bool maximized() const { return m_maximized; }
    void setMaximized(bool maximized);

Q_SIGNALS:
    void maximizedChanged(bool maximized);

private:
    bool m_maximized = false;
};

} // namespace tolvane
