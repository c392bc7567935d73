/*
 * Builds the side menu's header and tool tree from the registry's groups. Clicking a group heading
 * folds or unfolds it and rewrites its mark; clicking an entry calls ManageStore::jump with the
 * entry's key and title. The selection is then set by selectActive on every activeChanged rather
 * than by the click, so it always mirrors the active tab; collapsedChanged shows or hides the
 * whole menu. The header is a DragArea on the main window, so it moves the window.
 */
#include "frame/SideMenu.h"

#include "ui/Theme.h"

#include "frame/DragArea.h"
#include "frame/ManageStore.h"
#include "frame/FrameServices.h"
#include "ui/Services.h"
#include "frame/ToolRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSvgWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {
// Item data: keyRole holds the route key (or group key), titleRole the entry's tab title or the
// group's label, which is used to rebuild the heading text.
constexpr int keyRole = Qt::UserRole;
constexpr int titleRole = Qt::UserRole + 1;

// A group's line: its label with a folded or unfolded mark.
QString groupText(const QString &label, bool expanded)
{
    // Example: label "Tools" unfolded gives "▾  Tools", folded "▸  Tools".
    return (expanded ? u"▾  "_s : u"▸  "_s) + label;
}
} // namespace

SideMenu::SideMenu(FrameServices &services, const ToolRegistry &tools, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(u"sideMenu"_s);
    // Needed for a plain QWidget subclass to paint the style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(menuWidth);
    setStyleSheet(theme::themed(uR"(
QWidget#sideMenu { background: @menu; }
QWidget#menuHeader { background: @menu; }
QLabel#menuTitle { color: white; font-size: 18px; font-weight: bold; }
QTreeWidget { background: @menu; color: rgba(255,255,255,0.75); border: none; outline: none; font-size: 14px; }
QTreeWidget::item { height: 40px; }
QTreeWidget::item:hover { color: white; }
QTreeWidget::item:selected { background: @primary; color: white; }
QTreeWidget::branch { background: @menu; }
QScrollBar:vertical { background: @menu; width: 6px; }
QScrollBar::handle:vertical { background: @menuHandle; border-radius: 3px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
)"_s));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header moves the window, all but a 4 px strip along its top and left edges,
    // which belong to the window's resize border.
    auto *headerBox = new QWidget(this);
    headerBox->setObjectName(u"menuHeader"_s);
    headerBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QVBoxLayout(headerBox);
    boxLayout->setContentsMargins(4, 4, 0, 0);
    auto *header = new DragArea(services.screens->window, headerBox);
    header->setObjectName(u"menuHeaderDrag"_s);
    header->setFixedHeight(56);
    boxLayout->addWidget(header);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 8, 0);
    auto *logo = new QSvgWidget(u":/icons/logo.svg"_s, header);
    logo->setFixedSize(32, 32);
    // Presses on the logo and title pass through to the DragArea beneath, so they drag the window
    // too.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *title = new QLabel(u"Tolvane"_s, header);
    title->setObjectName(u"menuTitle"_s);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLayout->addWidget(logo);
    headerLayout->addWidget(title, 1);
    layout->addWidget(headerBox);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"menuTree"_s);
    m_tree->header()->hide();
    // With no indentation, entries are set off by the leading spaces added to their text instead.
    m_tree->setIndentation(0);
    m_tree->setRootIsDecorated(false);
    // Keeps the tree out of keyboard focus and the Tab order.
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A double click already toggles through itemClicked; expanding on double click as well would
    // toggle a second time.
    m_tree->setExpandsOnDoubleClick(false);
    for (const ToolGroup &group : tools.groups()) {
        auto *groupItem = new QTreeWidgetItem(m_tree, {groupText(group.label, false)});
        // Enabled but not selectable, so a heading is never shown as selected.
        groupItem->setFlags(Qt::ItemIsEnabled);
        groupItem->setData(0, keyRole, group.key);
        groupItem->setData(0, titleRole, group.label);
        for (const ToolEntry &entry : group.entries) {
            auto *item = new QTreeWidgetItem(groupItem, {u"      "_s + entry.label});
            item->setData(0, keyRole, entry.key);
            item->setData(0, titleRole, entry.title);
        }
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!item->parent()) {
            item->setExpanded(!item->isExpanded());
            // Rebuilt from titleRole rather than from the current text, so marks never pile up.
            item->setText(0, groupText(item->data(0, titleRole).toString(), item->isExpanded()));
            // A click on a heading clears the view's selection; the active tool stays marked.
            selectActive();
            return;
        }
        // The title becomes the tab's name only when the key has no tab yet.
        m_services.manage->jump(item->data(0, keyRole).toString(), item->data(0, titleRole).toString());
    });
    layout->addWidget(m_tree, 1);

    connect(services.manage, &ManageStore::activeChanged, this, &SideMenu::selectActive);
    // Hiding the menu lets the layout give its width to the page area.
    connect(services.manage, &ManageStore::collapsedChanged, this, [this](bool collapsed) { setVisible(!collapsed); });
    // Initial sync; before the first tab the active key is empty and normally nothing is selected.
    selectActive();
}

void SideMenu::selectActive()
{
    const QString active = m_services.manage->active();
    QTreeWidgetItem *found = nullptr;
    // Only entries under groups are checked, so a heading never matches; the first match ends the
    // search.
    for (int g = 0; g < m_tree->topLevelItemCount() && !found; ++g) {
        QTreeWidgetItem *group = m_tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            if (group->child(i)->data(0, keyRole).toString() == active) {
                found = group->child(i);
                break;
            }
        }
    }
    // Cleared first so that at most one entry is selected, or none when no entry has the active
    // key.
    m_tree->clearSelection();
    if (found)
        found->setSelected(true);
}

} // namespace tolvane
