#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tolvane {

struct Services;
struct FrameServices;

// Makes a fresh screen for a tab; each open tab owns the one it gets.
using ScreenFactory = std::function<QWidget *(Services &, QWidget *parent)>;
// Makes a page of the frame: a tool's screen, or a page of the frame's own (the home page
// opens tools).
using PageFactory = std::function<QWidget *(FrameServices &, QWidget *parent)>;

// One tool of the side menu: its route key, menu label, tab name and screen. `routeKey` is
// the key the page is registered under when it differs from the menu's key (letter case only).
// A tool without a screen shows a page saying it is not available yet.
struct ToolEntry {
    QString key;
    QString label;
    QString title;
    ScreenFactory create;
    QString routeKey = {};
};

// A folding group of the side menu.
struct ToolGroup {
    QString key;
    QString label;
    QList<ToolEntry> entries;
};

// A page the frame can show in a tab: its registered key, page title and screen.
struct Route {
    QString key;
    QString title;
    PageFactory create;
};

// The tools the frame knows: the side menu's groups in menu order, and every route (the home
// page, the change log and one per tool). The program hands its one table to the frame.
class ToolRegistry {
public:
    ToolRegistry(QList<ToolGroup> groups, PageFactory home, PageFactory changeLog);

    const QList<ToolGroup> &groups() const { return m_groups; }
    const QList<Route> &routes() const { return m_routes; }

    // The route whose key equals `key` ignoring letter case (after normalisation).
    std::optional<Route> findRoute(const QString &key) const;

    // A fresh screen for `route`.
    static QWidget *createScreen(const Route &route, FrameServices &services, QWidget *parent = nullptr);

private:
    QList<ToolGroup> m_groups;
    QList<Route> m_routes;
};

// A key without its one trailing "/" (the key "/" stays as it is).
QString normalizeKey(const QString &key);

// Route keys of the two pages outside the menu.
inline constexpr char16_t homeKey[] = u"/";
inline constexpr char16_t changeLogKey[] = u"/ChangeLog";

} // namespace tolvane
