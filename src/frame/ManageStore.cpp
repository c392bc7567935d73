/*
 * Keeps the window's open tabs and active key in memory and announces each change by signal; the
 * tab-changing methods pass keys through normalizeKey first, so a tab is found by its normalized
 * key. closeTab reuses jump to pick the next active tab, so closing the active tab also emits
 * navigated. AppStore's maximized flag sits here too and, like the collapsed flag, signals only on
 * a real change.
 */
#include "frame/ManageStore.h"

#include "frame/ToolRegistry.h"

using namespace Qt::StringLiterals;

namespace tolvane {

// Linear search comparing exact keys; callers pass normalized keys. Returns -1 when no tab has the
// key.
qsizetype ManageStore::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].key == key)
            return i;
    }
    return -1;
}

void ManageStore::jump(const QString &key, const QString &name)
{
    const QString normalized = normalizeKey(key);
    // Set before the append, so tabsChanged listeners already see the new tab as active.
    m_active = normalized;
    if (indexOf(normalized) < 0) {
        m_tabs.append({normalized, name.isEmpty() ? u"未知"_s : name});
        Q_EMIT tabsChanged();
    }
    // Emitted even when the key was already open and active, so choosing the current tab again
    // still shows its page.
    Q_EMIT activeChanged(m_active);
    Q_EMIT navigated(m_active);
}

void ManageStore::getActive(const QString &key, const QString &name)
{
    const QString normalized = normalizeKey(key);
    // An already open key changes nothing and emits nothing; navigated is never emitted here.
    if (indexOf(normalized) >= 0)
        return;
    m_active = normalized;
    m_tabs.append({normalized, name});
    Q_EMIT tabsChanged();
    Q_EMIT activeChanged(m_active);
}

void ManageStore::closeTab(int position)
{
    if (position < 0 || position >= m_tabs.size())
        return;
    // Read before removeAt, after which the index points at another tab.
    const bool wasActive = m_tabs[position].key == m_active;
    m_tabs.removeAt(position);
    Q_EMIT tabsChanged();
    if (m_tabs.isEmpty()) {
        Q_EMIT lastTabClosed();
        return;
    }
    // Tabs A, B, C with B active: closing position 1 leaves A, C and jumps to A; closing A at
    // position 0 jumps to the new first tab.
    if (wasActive)
        jump(m_tabs[position > 0 ? position - 1 : 0].key);
}

void ManageStore::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    Q_EMIT collapsedChanged(collapsed);
}

void AppStore::setMaximized(bool maximized)
{
    if (m_maximized == maximized)
        return;
    m_maximized = maximized;
    Q_EMIT maximizedChanged(maximized);
}

} // namespace tolvane
