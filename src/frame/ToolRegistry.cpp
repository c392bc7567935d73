/*
 * Builds the route list once at construction, with home and the change log first and then one
 * route per tool entry in group order. It answers lookups by key with a case-insensitive linear
 * scan, and it makes screens from a route's factory or an unavailable page.
 */
#include "frame/ToolRegistry.h"

#include "frame/FrameServices.h"
#include "frame/Pages.h"

using namespace Qt::StringLiterals;

namespace tolvane {

ToolRegistry::ToolRegistry(QList<ToolGroup> groups, PageFactory home, PageFactory changeLog)
    : m_groups(std::move(groups))
{
    m_routes.append({QString::fromUtf16(homeKey), u"欢迎"_s, std::move(home)});
    m_routes.append({QString::fromUtf16(changeLogKey), u"更新日志"_s, std::move(changeLog)});
    for (const ToolGroup &group : m_groups) {
        for (const ToolEntry &entry : group.entries) {
            PageFactory page;
            if (entry.create)
                page = [create = entry.create](FrameServices &services, QWidget *parent) {
                    return create(*services.screens, parent);
                };
            // An entry without a routeKey is registered under its menu key.
            m_routes.append({entry.routeKey.isEmpty() ? entry.key : entry.routeKey, entry.title, std::move(page)});
        }
    }
}

QString normalizeKey(const QString &key)
{
    // "/ChangeLog/" becomes "/ChangeLog" and "/" stays. Only one slash is taken off, so "a//"
    // becomes "a/".
    if (key != u"/" && key.endsWith(u'/'))
        return key.chopped(1);
    return key;
}

std::optional<Route> ToolRegistry::findRoute(const QString &key) const
{
    const QString wanted = normalizeKey(key);
    for (const Route &route : m_routes) {
        // The first match in list order wins, so the home page and change log come before any tool
        // with the same key.
        if (route.key.compare(wanted, Qt::CaseInsensitive) == 0)
            return route;
    }
    return std::nullopt;
}

QWidget *ToolRegistry::createScreen(const Route &route, FrameServices &services, QWidget *parent)
{
    if (route.create)
        return route.create(services, parent);
    // A route with an empty factory gets a page named by its title.
    return createUnavailablePage(route.title, parent);
}

} // namespace tolvane
