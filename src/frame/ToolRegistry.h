#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tolvane {

// One tool of the side menu: its route key, menu label and tab name.
struct ToolEntry {
    QString key;
    QString label;
    QString title;
};

// A folding group of the side menu.
struct ToolGroup {
    QString key;
    QString label;
    QList<ToolEntry> entries;
};

// A page the frame can show in a tab: its registered key and page title.
struct Route {
    QString key;
    QString title;
};

// The side menu's groups and entries, in menu order.
const QList<ToolGroup> &toolGroups();

// Every route: the home page, the change log and one per tool.
const QList<Route> &routes();

// The route whose key equals `key` ignoring letter case (after normalisation).
std::optional<Route> findRoute(const QString &key);

// A key without its one trailing "/" (the key "/" stays as it is).
QString normalizeKey(const QString &key);

// Route keys of the two pages outside the menu.
inline constexpr char16_t homeKey[] = u"/";
inline constexpr char16_t changeLogKey[] = u"/ChangeLog";

} // namespace tolvane
