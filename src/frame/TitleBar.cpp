/*
 * Builds the title row of menu toggle, tab strip, drag area and the three window buttons, and
 * keeps the tabs mirroring the manage store. Store changes come in through rebuildTabs for the tab
 * list, showActive for the active key and updateIcons for the collapsed and maximized state. A
 * user's choice of tab goes out through the bar's currentChanged, which asks the store to jump,
 * and a close mark goes out as closeRequested. m_rebuilding marks changes the bar makes on the
 * store's behalf so that they are not sent back to the store.
 */
#include "frame/TitleBar.h"

#include "ui/Theme.h"

#include "frame/DragArea.h"
#include "frame/ManageStore.h"
#include "frame/TabStrip.h"
#include "frame/FrameServices.h"
#include "ui/Services.h"
#include "host/WindowService.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The least free space left to drag the window by: small, so that at the smallest window a
// long title still fits beside the scroll buttons (the menu's header is a drag area too).
constexpr int dragMinimumWidth = 16;

QToolButton *titleButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(46, 40);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TitleBar::TitleBar(FrameServices &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(u"titleBar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(40);
    setStyleSheet(theme::themed(uR"(
QWidget#titleBar { background: @titleBar; border-bottom: 1px solid @borderLight; }
QToolButton { border: none; background: transparent; }
QToolButton:hover { background: @titleBarHover; }
QToolButton#closeWindow:hover { background: @closeHover; }
QTabBar { background: transparent; }
QTabBar::tab { height: 32px; margin-top: 8px; padding: 0 6px 0 14px; border: 1px solid transparent;
  border-top-left-radius: 6px; border-top-right-radius: 6px; color: @textRegular; background: transparent;
  min-width: 64px; }
QTabBar::tab:selected { background: white; color: @primary; border-color: @borderLight; border-bottom-color: white; }
QTabBar::tab:hover:!selected { background: @tabHover; }
QTabBar::close-button { image: url(:/ui/tab-close.svg); subcontrol-position: right; }
QTabBar::close-button:hover { background: @border; border-radius: 3px; }
QToolButton#tabsScrollLeft, QToolButton#tabsScrollRight { border-radius: 4px; }
)"_s));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toggle = titleButton(u"menuToggle"_s, u":/ui/fold.svg"_s, this);
    // The menu toggle is square, unlike the 46 px window buttons.
    m_toggle->setFixedSize(40, 40);
    connect(m_toggle, &QToolButton::clicked, this,
            [this] { m_services.manage->setCollapsed(!m_services.manage->collapsed()); });
    layout->addWidget(m_toggle);

    m_strip = new TabStrip(this);
    m_tabs = m_strip->tabBar();
    m_tabs->setTabsClosable(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // Whole titles: when the tabs do not fit, the strip scrolls instead of cutting them short.
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    // The strip is as wide as its tabs need, up to all there is but the drag area's least
    // width (fitTabs); the drag area takes the rest.
    layout->addWidget(m_strip, 0, Qt::AlignBottom);

    // The drag area moves the window that screens holds; its stretch of 1 gives it all the width
    // the strip does not take.
    auto *drag = new DragArea(services.screens->window, this);
    drag->setObjectName(u"titleDragArea"_s);
    drag->setMinimumWidth(dragMinimumWidth);
    layout->addWidget(drag, 1);

    auto *minimize = titleButton(u"minimizeWindow"_s, u":/ui/minimize.svg"_s, this);
    m_maximize = titleButton(u"maximizeWindow"_s, u":/ui/maximize.svg"_s, this);
    auto *close = titleButton(u"closeWindow"_s, u":/ui/close.svg"_s, this);
    layout->addWidget(minimize);
    layout->addWidget(m_maximize);
    layout->addWidget(close);
    connect(minimize, &QToolButton::clicked, this, [this] { m_services.screens->window->minimize(); });
    connect(m_maximize, &QToolButton::clicked, this, [this] { m_services.screens->window->toggleMaximize(); });
    connect(close, &QToolButton::clicked, this, [this] { m_services.screens->window->close(); });

    // The tab bar's own current tab decides: it changes once the bar has settled which tab was
    // pressed (also after the strip has scrolled), and by the keyboard.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Skips changes made while rebuilding or while showing the active tab, and any index
        // outside the store's list, such as -1 when the bar empties.
        if (m_rebuilding || index < 0 || index >= m_services.manage->tabs().size())
            return;
        const QString key = m_services.manage->tabs()[index].key;
        // Jumps only when the key differs from the active one, so the activeChanged that follows
        // does not loop back into another jump.
        if (key != m_services.manage->active())
            m_services.manage->jump(key);
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, this, &TitleBar::closeRequested);
    connect(services.manage, &ManageStore::tabsChanged, this, &TitleBar::rebuildTabs);
    connect(services.manage, &ManageStore::activeChanged, this, &TitleBar::showActive);
    connect(services.manage, &ManageStore::collapsedChanged, this, &TitleBar::updateIcons);
    connect(services.app, &AppStore::maximizedChanged, this, &TitleBar::updateIcons);
    rebuildTabs();
    updateIcons();
}

void TitleBar::rebuildTabs()
{
    m_rebuilding = true;
    const QList<Tab> &tabs = m_services.manage->tabs();
    // Extra tabs go from the end and the existing ones are only renamed by position, so a rebuild
    // does not remove and re-add every tab.
    while (m_tabs->count() > tabs.size())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (i < m_tabs->count())
            m_tabs->setTabText(int(i), tabs[i].name);
        else
            m_tabs->addTab(tabs[i].name);
        m_tabs->setTabData(int(i), tabs[i].key);
        m_tabs->setTabToolTip(int(i), tabs[i].name);
    }
    // The flag is cleared before fitTabs and showActive; showActive sets its own guard around the
    // change it makes.
    m_rebuilding = false;
    fitTabs();
    showActive();
    // The whole bar, window buttons included, is hidden while the store has no tabs.
    setVisible(!tabs.isEmpty());
}

void TitleBar::fitTabs()
{
    // Sums the direct child tool buttons, which are the 40 px toggle and three 46 px buttons; the
    // strip's scroll buttons belong to the strip and are not counted. An 800 px bar gives 16 + 178
    // = 194, leaving 606 for the strip.
    int others = dragMinimumWidth;
    for (QWidget *w : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        others += w->width();
    m_strip->fitInto(width() - others);
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The room for the strip changes with every width, so the strip is fitted after each resize.
    fitTabs();
}

void TitleBar::showActive()
{
    const QList<Tab> &tabs = m_services.manage->tabs();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].key == m_services.manage->active()) {
            // The previous value is saved and restored, so a call made from rebuildTabs leaves the
            // flag as rebuildTabs set it.
            const bool wasRebuilding = m_rebuilding;
            m_rebuilding = true;
            // This emits currentChanged, which the guard turns away from the store, but the strip
            // still brings the tab into view. When no tab has the active key, the bar keeps its
            // current tab.
            m_tabs->setCurrentIndex(int(i));
            m_rebuilding = wasRebuilding;
            return;
        }
    }
}

void TitleBar::updateIcons()
{
    m_toggle->setIcon(QIcon(m_services.manage->collapsed() ? u":/ui/unfold.svg"_s : u":/ui/fold.svg"_s));
    m_toggle->setToolTip(m_services.manage->collapsed() ? u"展开菜单"_s : u"收起菜单"_s);
    m_maximize->setIcon(QIcon(m_services.app->maximized() ? u":/ui/restore.svg"_s : u":/ui/maximize.svg"_s));
    m_maximize->setToolTip(m_services.app->maximized() ? u"还原"_s : u"最大化"_s);
}

} // namespace tolvane
