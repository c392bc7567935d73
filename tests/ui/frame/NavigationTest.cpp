// Tabs and routes: one tab per key, trailing "/" and letter case, closing rules and exit codes,
// screens kept per tab, the error page for unknown keys.
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "frame/SideMenu.h"
#include "frame/TabStrip.h"
#include "frame/TitleBar.h"
#include "frame/ToolRegistry.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// The first tab that shows only in part in the strip, or -1.
int tornTab(const TabStrip &strip)
{
    const QTabBar *tabs = strip.tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect r = tabs->tabRect(i);
        // A tab counts as torn when it overlaps the shown area but does not fit wholly inside it;
        // tabs fully hidden or fully shown do not count.
        if (r.intersects(strip.shownArea()) && !strip.shownArea().contains(r))
            return i;
    }
    return -1;
}

// Keys in tab order, so a whole tab list can be compared in one step.
QStringList tabKeys(const ManageStore &m)
{
    QStringList keys;
    for (const Tab &t : m.tabs())
        keys << t.key;
    return keys;
}

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registryHasFiveGroupsAndNineteenTools()
    {
        // Groups are counted apart from their entries: 5 groups holding 19 menu entries in all,
        // while the route table holds 21 pages.
        QCOMPARE(tolvaneTools().groups().size(), 5);
        qsizetype tools = 0;
        for (const ToolGroup &g : tolvaneTools().groups())
            tools += g.entries.size();
        QCOMPARE(tools, 19);
        QCOMPARE(tolvaneTools().routes().size(), 21);
        // findRoute returns a pointer that is null when no route matches, which the negative check
        // below relies on.
        QCOMPARE(tolvaneTools().findRoute(u"/ElectronicRecords/setting"_s)->title, u"电子档案库设置"_s);
        // The menu key and the registered route differ in case only.
        QCOMPARE(tolvaneTools().findRoute(u"/ExcelFileTools/WorkSheetRename"_s)->key,
                 u"/ExcelFileTools/WorksheetRename"_s);
        // Lookup ignores letter case and a trailing slash.
        QVERIFY(tolvaneTools().findRoute(u"/excelsearchtools/SEARCH/"_s));
        QVERIFY(!tolvaneTools().findRoute(u"/ExcelSearchTools"_s)); // groups are not pages
    }

    void jumpOpensOneTabPerKey_data()
    {
        QTest::addColumn<QStringList>("jumps");
        QTest::addColumn<QStringList>("expectedTabs");
        QTest::addColumn<QString>("expectedActive");
        // Every row starts from the home tab "/" that the test function opens first.
        QTest::newRow("same entry twice")
            << QStringList{u"/ExcelSearchTools/search"_s, u"/ExcelSearchTools/search"_s}
            << QStringList{u"/"_s, u"/ExcelSearchTools/search"_s} << u"/ExcelSearchTools/search"_s;
        // A trailing slash is stripped, so both spellings land on one tab.
        QTest::newRow("trailing slash names the same tab")
            << QStringList{u"/ExcelSearchTools/mark/"_s, u"/ExcelSearchTools/mark"_s}
            << QStringList{u"/"_s, u"/ExcelSearchTools/mark"_s} << u"/ExcelSearchTools/mark"_s;
        // The root is the one key whose slash is kept, since stripping it would leave an empty
        // key.
        QTest::newRow("root keeps its slash") << QStringList{u"/"_s} << QStringList{u"/"_s} << u"/"_s;
        // Jumping to an already open tab makes it active without moving or duplicating it in the
        // list.
        QTest::newRow("back to an open tab switches only")
            << QStringList{u"/ExcelSearchTools/vote"_s, u"/ChangeLog"_s, u"/ExcelSearchTools/vote"_s}
            << QStringList{u"/"_s, u"/ExcelSearchTools/vote"_s, u"/ChangeLog"_s} << u"/ExcelSearchTools/vote"_s;
    }
    void jumpOpensOneTabPerKey()
    {
        QFETCH(QStringList, jumps);
        QFETCH(QStringList, expectedTabs);
        QFETCH(QString, expectedActive);
        ManageStore manage;
        // Seeds the home tab, which every expected list begins with.
        manage.getActive(u"/"_s, u"欢迎"_s);
        for (const QString &key : jumps)
            manage.jump(key, u"name"_s);
        QCOMPARE(tabKeys(manage), expectedTabs);
        QCOMPARE(manage.active(), expectedActive);
    }

    void namelessTabIsUnknown()
    {
        ManageStore manage;
        // A jump without a name still opens a tab, named 未知; no home tab was seeded, so it is the
        // first tab.
        manage.jump(u"/ExcelSearchTools/note"_s);
        QCOMPARE(manage.tabs().first().name, u"未知"_s);
    }

    void closingTabs_data()
    {
        QTest::addColumn<int>("activeBefore");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("activeAfter");
        QTest::addColumn<int>("tabsLeft");
        // Tabs: "/", "/a", "/b" (a, b stand for two tools).
        QTest::newRow("close active middle → left neighbour") << 1 << 1 << u"/"_s << 2;
        // Closing the active first tab has no left neighbour, so the tab that moves into its
        // place, mark, becomes active.
        QTest::newRow("close active first → new first") << 0 << 0 << u"/ExcelSearchTools/mark"_s << 2;
        QTest::newRow("close active last → left neighbour") << 2 << 2 << u"/ExcelSearchTools/mark"_s << 2;
        // Closing an inactive tab leaves the active one alone, and the tab count still drops to 2.
        QTest::newRow("close inactive → active unchanged") << 2 << 0 << u"/ExcelSearchTools/vote"_s << 2;
    }
    void closingTabs()
    {
        QFETCH(int, activeBefore);
        QFETCH(int, closed);
        QFETCH(QString, activeAfter);
        QFETCH(int, tabsLeft);
        ManageStore manage;
        manage.getActive(u"/"_s, u"欢迎"_s);
        manage.jump(u"/ExcelSearchTools/mark"_s, u"表格标记"_s);
        manage.jump(u"/ExcelSearchTools/vote"_s, u"投票统计"_s);
        // Jumping to an open key only switches, which sets the active tab for the row without
        // adding one.
        manage.jump(manage.tabs()[activeBefore].key);
        QStringList navigations;
        // Connected after the setup jumps, so only navigations caused by the close are recorded.
        connect(&manage, &ManageStore::navigated, [&](const QString &k) { navigations << k; });
        manage.closeTab(closed);
        QCOMPARE(manage.active(), activeAfter);
        QCOMPARE(manage.tabs().size(), tabsLeft);
        // A navigation is emitted exactly when the closed tab was the active one; closing any
        // other tab emits none.
        QCOMPARE(navigations.isEmpty(), activeBefore != closed);
    }

    void theFirstSizeFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QSize>("least");
        // Room for 800 × 600: kept, centred in the free area (a second screen to the right).
        QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << QRect(240, 100, 800, 600) << QSize(600, 600);
        // The offset adds the area's origin: x = 1920 + (1920 − 800) / 2 = 2480, y = (1040 − 600)
        // / 2 = 220.
        QTest::newRow("second screen") << QRect(1920, 0, 1920, 1040) << QRect(2480, 220, 800, 600) << QSize(600, 600);
        QTest::newRow("800x600 exactly") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QSize(600, 600);
        // Less room: cut to the area, its edges on the area's.
        QTest::newRow("600x600") << QRect(0, 0, 600, 600) << QRect(0, 0, 600, 600) << QSize(600, 600);
        // With only 570 px of height below a bar at y 30, the window fills the area, and the least
        // height drops to 570 while the least width stays 600.
        QTest::newRow("task bar at the top") << QRect(0, 30, 700, 570) << QRect(0, 30, 700, 570) << QSize(600, 570);
    }

    void theFirstSizeFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QFETCH(QSize, least);
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        window.placeOnScreen(available);
        QCOMPARE(window.geometry(), placed);
        QCOMPARE(window.minimumSize(), least);
        // In every row the placed window stays inside the available area.
        QVERIFY(available.contains(window.geometry()));
    }

    void closingTheLastTabExitsWithOneAndClosingTheWindowDoesNot()
    {
        TestHost host;
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        // Closing the only tab ends the program; the fake process service records exit code 1.
        host.manage.closeTab(0);
        QCOMPARE(host.process.exitCode, std::optional<int>(1));

        TestHost other;
        MainWindow window(other.frame, tolvaneTools());
        other.manage.getActive(u"/"_s, u"欢迎"_s);
        other.manage.jump(u"/"_s);
        auto *close = window.findChild<QWidget *>(u"closeWindow"_s);
        QVERIFY(close);
        // The title bar's close button goes to the window service and leaves the exit code unset,
        // unlike closing the last tab.
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(other.window.closeCalls, 1);
        QVERIFY(!other.process.exitCode.has_value());
    }

    void screensKeepTheirStateAcrossTabSwitches()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/"_s);
        host.manage.jump(u"/ExcelSearchTools/search"_s, u"表格速查"_s);
        QWidget *first = window.currentScreen();
        QVERIFY(first);
        // A dynamic property marks this very widget, so a later check can tell a kept screen from
        // a rebuilt one.
        first->setProperty("marker", 42);
        host.manage.jump(u"/ChangeLog"_s, u"更新日志"_s);
        // A different tab shows a different screen widget.
        QVERIFY(window.currentScreen() != first);
        host.manage.jump(u"/ExcelSearchTools/search"_s);
        // Switching back brings the same object, with its state, rather than a new one.
        QCOMPARE(window.currentScreen(), first);
        QCOMPARE(first->property("marker").toInt(), 42);

        // Closing the tab discards its screen; opening the tool again starts afresh.
        host.manage.closeTab(1);
        // QTRY_VERIFY keeps running the event loop while it waits, so the screen may be removed
        // only once pending events have been processed.
        QTRY_VERIFY(!window.screenFor(u"/ExcelSearchTools/search"_s));
        host.manage.jump(u"/ExcelSearchTools/search"_s, u"表格速查"_s);
        // A fresh screen carries no marker property.
        QVERIFY(!window.currentScreen()->property("marker").isValid());
    }

    void unknownKeyShowsTheErrorPageWithAWayHome()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/NoSuchTool"_s, u"x"_s);
        QVERIFY(window.showsErrorPage());
        // The error page shows a 404 status and a "Page not found" message in the labels named
        // here.
        QCOMPARE(window.findChild<QLabel *>(u"errorStatus"_s)->text(), u"404"_s);
        QCOMPARE(window.findChild<QLabel *>(u"errorMessage"_s)->text(), u"Page not found"_s);
        auto *back = window.findChild<QLabel *>(u"errorBackHome"_s);
        QVERIFY(back->text().contains(u"回到首页 "_s));
        // Emitting the signal stands for clicking the home link; it leaves the error page and
        // makes "/" active.
        Q_EMIT back->linkActivated(u"home"_s);
        QVERIFY(!window.showsErrorPage());
        QCOMPARE(host.manage.active(), u"/"_s);
    }

    void caseInsensitiveKeyReachesTheRegisteredPage()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        // No home tab is seeded; the key differs only in case from the registered route and still
        // opens a real screen.
        host.manage.jump(u"/ExcelFileTools/WorkSheetRename"_s, u"工作表名批量修改"_s);
        QVERIFY(!window.showsErrorPage());
        QVERIFY(window.currentScreen());
    }

    void titleBarAndMenuFollowTheStore()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        window.show();
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/"_s);

        // Choosing entries in the menu opens tabs named after them.
        QTreeWidget *tree = window.sideMenu()->tree();
        // Top-level item 0 is the first group and its child 1 is the mark entry, whose key the
        // group-heading test below checks.
        QTreeWidgetItem *lookupGroup = tree->topLevelItem(0);
        QVERIFY(!lookupGroup->isExpanded()); // groups start folded
        QTreeWidgetItem *mark = lookupGroup->child(1);
        Q_EMIT tree->itemClicked(mark, 0);
        // A second click on the same entry must not open a second tab: the count stays at home
        // plus mark.
        Q_EMIT tree->itemClicked(mark, 0);
        QTabBar *tabs = window.titleBar()->tabBar();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), u"表格标记"_s);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(mark->isSelected());

        // Choosing a tab switches; the menu selection follows.
        tabs->setCurrentIndex(0);
        QCOMPARE(host.manage.active(), u"/"_s);
        QVERIFY(!mark->isSelected());

        // Collapse hides the menu; the toggle brings it back.
        auto *toggle = window.findChild<QWidget *>(u"menuToggle"_s);
        // The toggle flips the store's collapsed state; a second click shows the menu again.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(host.manage.collapsed());
        QVERIFY(!window.sideMenu()->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(window.sideMenu()->isVisible());

        // Window buttons go to the window service; maximize switches the icon state.
        QTest::mouseClick(window.findChild<QWidget *>(u"maximizeWindow"_s), Qt::LeftButton);
        QVERIFY(host.app.maximized());
        QTest::mouseClick(window.findChild<QWidget *>(u"minimizeWindow"_s), Qt::LeftButton);
        QCOMPARE(host.window.minimizeCalls, 1);

        // A double click on the free space of the tab bar toggles maximize.
        auto *drag = window.findChild<QWidget *>(u"titleDragArea"_s);
        // The window was maximized above, so the double click toggles it back.
        QTest::mouseDClick(drag, Qt::LeftButton);
        QVERIFY(!host.app.maximized());
    }

    void smokeOpenThreeToolsSwitchAndCloseThemAll()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        host.messages.setWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/"_s);
        QTreeWidget *tree = window.sideMenu()->tree();
        // The first entries of groups 0 and 1 and the second entry of group 4; the last pick
        // becomes tab 3.
        const QList<QTreeWidgetItem *> picks{tree->topLevelItem(0)->child(0), tree->topLevelItem(1)->child(0),
                                             tree->topLevelItem(4)->child(1)};
        for (QTreeWidgetItem *item : picks) {
            // Groups start folded, and a child of a folded group has no visible rect to click.
            item->parent()->setExpanded(true);
            tree->scrollToItem(item);
            // Real clicks on the viewport go through the tree's own hit testing instead of
            // emitting signals.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        }
        QTabBar *tabs = window.titleBar()->tabBar();
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(3), u"JSON转表格数据"_s);
        // Tab 1 holds the first pick, the search tool.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/search"_s);
        QVERIFY(window.currentScreen()->isVisible());
        // Always closes tab 0 until none is left; the last close ends the program with exit code
        // 1.
        while (tabs->count() > 0) {
            QWidget *closeMark = tabs->tabButton(0, QTabBar::RightSide);
            QVERIFY(closeMark);
            QTest::mouseClick(closeMark, Qt::LeftButton);
        }
        QCOMPARE(host.process.exitCode, std::optional<int>(1));
    }

    void tenTabsShowWholeTitlesAndAClickAfterScrollingOpensThatTab()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {800, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        const ToolRegistry &tools = tolvaneTools();
        // The count starts at 1 for the home tab; the post-increment lets entries pass while it
        // reads 1 to 9, so nine tools open and, with home, ten tabs result.
        int opened = 1;
        for (const ToolGroup &group : tools.groups()) {
            for (const ToolEntry &entry : group.entries) {
                if (opened++ < 10)
                    host.manage.jump(entry.key, entry.title);
            }
        }
        QTabBar *tabs = window.titleBar()->tabBar();
        QCOMPARE(tabs->count(), 10);
        for (int i = 0; i < tabs->count(); ++i) {
            // Each tab is at least as wide as its text, so no title is elided, and the tooltip
            // repeats the full title.
            QVERIFY2(tabs->tabRect(i).width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)),
                     qPrintable(tabs->tabText(i)));
            QCOMPARE(tabs->tabToolTip(i), tabs->tabText(i));
        }
        // The strip scrolls with buttons big enough to hit, and shows whole tabs only.
        TabStrip *strip = window.titleBar()->tabStrip();
        QToolButton *left = strip->scrollLeftButton();
        QToolButton *right = strip->scrollRightButton();
        QVERIFY(left->isVisible() && right->isVisible());
        for (QToolButton *arrow : {left, right})
            QVERIFY(arrow->width() >= 24 && arrow->height() >= 24);
        // The last tab opened is current, so the strip shows the far end.
        QVERIFY(strip->firstShown() > 0);
        QVERIFY(strip->shownArea().contains(tabs->tabRect(9)));
        // At the far end there is nothing further to the right, so the right arrow is disabled.
        QVERIFY(!right->isEnabled());
        QCOMPARE(tornTab(*strip), -1);

        // Back to the start a tab at a time: no step leaves a sliver of a tab at either edge.
        int steps = 0;
        // Each click must move exactly one tab; the cap of 12 stops the loop if the left arrow
        // never turns off.
        while (left->isEnabled() && steps++ < 12) {
            const int before = strip->firstShown();
            QTest::mouseClick(left, Qt::LeftButton);
            QCOMPARE(strip->firstShown(), before - 1);
            QCOMPARE(tornTab(*strip), -1);
        }
        QCOMPARE(strip->firstShown(), 0);
        QVERIFY(right->isEnabled());
        // Scrolling moves the view only; the current tab stays 9.
        QCOMPARE(tabs->currentIndex(), 9); // scrolling alone changes nothing

        // A click on a tab in view after scrolling opens that tab and highlights it; then once
        // more after scrolling the other way.
        for (QToolButton *arrow : {static_cast<QToolButton *>(nullptr), right}) {
            if (arrow) {
                QTest::mouseClick(arrow, Qt::LeftButton);
                QTest::mouseClick(arrow, Qt::LeftButton);
            }
            int target = -1;
            for (int i = 0; i < tabs->count(); ++i) {
                // Picks the last tab, other than the current one, that lies wholly in view.
                if (i != tabs->currentIndex() && strip->shownArea().contains(tabs->tabRect(i)))
                    target = i;
            }
            QVERIFY(target >= 0);
            const int shownBefore = strip->firstShown();
            // The click point is 8 px left of the centre, away from the close mark on the tab's
            // right side.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(target).center() + QPoint(-8, 0));
            QCOMPARE(tabs->currentIndex(), target);
            QCOMPARE(host.manage.active(), host.manage.tabs()[target].key);
            QCOMPARE(window.currentScreen(), window.screenFor(host.manage.tabs()[target].key));
            // A click on a tab that is already wholly in view does not scroll the strip.
            QCOMPARE(strip->firstShown(), shownBefore); // the tab was in view: nothing moves
        }

        // A tab made current from elsewhere (the menu, Ctrl+Tab) is brought into view whole.
        host.manage.jump(host.manage.tabs()[9].key);
        QVERIFY(strip->shownArea().contains(tabs->tabRect(9)));
        host.manage.jump(host.manage.tabs()[0].key);
        QCOMPARE(strip->firstShown(), 0);

        // With room for every tab the buttons go away.
        window.resize(1900, 800);
        QTRY_VERIFY(!right->isVisible());
        // QRect::right() is left + width − 1, so the shown area reaching right() + 1 covers the
        // whole bar from x 0.
        QCOMPARE(strip->shownArea().width(), tabs->tabRect(9).right() + 1);
    }

    void everyToolsTabShowsWholeAtTheSmallestWindow()
    {
        // 600 px with the menu open leaves the strip the least room; even the longest titles
        // show whole, with their close marks, between the scroll buttons.
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {600, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        TabStrip *strip = window.titleBar()->tabStrip();
        QTabBar *tabs = strip->tabBar();
        for (const ToolGroup &group : tolvaneTools().groups()) {
            for (const ToolEntry &entry : group.entries) {
                host.manage.jump(entry.key, entry.title);
                // Lets the strip lay itself out and scroll before its geometry is checked.
                QCoreApplication::processEvents();
                const int current = tabs->currentIndex();
                QVERIFY2(strip->shownArea().contains(tabs->tabRect(current)), qPrintable(entry.title));
                QWidget *closeMark = tabs->tabButton(current, QTabBar::RightSide);
                QVERIFY(closeMark && closeMark->isVisible());
                QVERIFY(strip->shownArea().contains(closeMark->geometry()));
                QCOMPARE(tornTab(*strip), -1);
                // The strip must end left of the drag area, so it never covers the space used to
                // move the window.
                QVERIFY(strip->geometry().right()
                        < window.titleBar()->findChild<QWidget *>(u"titleDragArea"_s)->geometry().left());
            }
        }
    }

    void clickingAGroupHeadingKeepsTheActiveToolMarked()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {800, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        QTreeWidget *tree = window.sideMenu()->tree();
        QTreeWidgetItem *lookup = tree->topLevelItem(0);
        // A click on a group heading expands that group.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(lookup).center());
        QVERIFY(lookup->isExpanded());
        QTreeWidgetItem *mark = lookup->child(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(mark).center());
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/mark"_s);
        QVERIFY(mark->isSelected());
        // Group 3's heading expands on click but does not take the selection: mark stays the only
        // selected item.
        QTreeWidgetItem *records = tree->topLevelItem(3);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(records).center());
        QVERIFY(records->isExpanded());
        QVERIFY(mark->isSelected());
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{mark});
    }

    void ctrlTabMovesBetweenTabsAndCtrlWClosesTheCurrentOne()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {800, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/ExcelSearchTools/search"_s, u"表格速查"_s);
        host.manage.jump(u"/ExcelSearchTools/mark"_s, u"表格标记"_s);
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/mark"_s);
        // Ctrl+Tab on the last tab wraps round to the first.
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(host.manage.active(), u"/"_s); // round the end
        // Ctrl+Shift+Tab steps back and wraps from the first tab to the last.
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/mark"_s);
        // Shift+Tab usually arrives from Qt as Key_Backtab, so that form must also step back.
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/search"_s);
        QCOMPARE(window.titleBar()->tabBar()->currentIndex(), 1);

        // Ctrl+W closes the active tab by the closing rules: the one to its left takes over.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(tabKeys(host.manage), (QStringList{u"/"_s, u"/ExcelSearchTools/mark"_s}));
        QCOMPARE(host.manage.active(), u"/"_s);
        // Two more closes remove "/" and then mark; the last one ends the program with exit code
        // 1.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(host.process.exitCode, std::optional<int>(1));
    }

    void closingUnexportedWorkAsksFirst()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {800, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/ExcelSearchTools/mark"_s, u"表格标记"_s);
        auto *mark = qobject_cast<MarkScreen *>(window.currentScreen());
        QVERIFY(mark);
        paste(*mark, u"姓名\n张三\n李四"_s);
        QTabBar *tabs = window.titleBar()->tabBar();

        // A fresh paste holds nothing to lose: the tab closes without a question.
        QTest::mouseClick(tabs->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
        QVERIFY(host.dialogs.confirmTexts.isEmpty());
        QCOMPARE(tabs->count(), 1);

        host.manage.jump(u"/ExcelSearchTools/note"_s, u"表格备注"_s);
        auto *note = qobject_cast<NoteScreen *>(window.currentScreen());
        QVERIFY(note);
        paste(*note, u"姓名\n张三"_s);
        auto *box = note->findChild<QPlainTextEdit *>(u"noteBox"_s);
        QVERIFY(box);
        // Typing a note is work that has not been exported, so the next close must ask.
        box->setPlainText(u"已到"_s);

        // Declined: the tab stays; confirmed: it closes by the usual rules.
        host.dialogs.confirmAnswers.enqueue(false);
        QTest::mouseClick(tabs->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
        QCOMPARE(host.dialogs.confirmTexts, QList<QString>{MainWindow::unsavedWorkQuestion()});
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(host.manage.active(), u"/ExcelSearchTools/note"_s);

        // Closing the window asks too, and a "no" keeps it open.
        host.dialogs.confirmAnswers.enqueue(false);
        // With the answer no, close() returns false and the window stays shown.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(host.dialogs.confirmTexts.size(), 2);

        host.dialogs.confirmAnswers.enqueue(true);
        // Ctrl+W asks the same question; with yes the note tab closes and only home is left.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(host.dialogs.confirmTexts.size(), 3);
        QCOMPARE(tabKeys(host.manage), QStringList{u"/"_s});
        // With no unexported work left, the window closes without a fourth question.
        QVERIFY(window.close());
        QCOMPARE(host.dialogs.confirmTexts.size(), 3);
    }

    void homePageFitsTheWindowWithoutAScrollBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("600x600") << QSize(600, 600);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void homePageFitsTheWindowWithoutAScrollBar()
    {
        QFETCH(QSize, size);
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, size));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/"_s);
        QCoreApplication::processEvents();
        // The screen is the scroll area's inner widget, so its parent is the viewport and the
        // viewport's parent is the QScrollArea.
        auto *page = qobject_cast<QScrollArea *>(window.currentScreen()->parentWidget()->parentWidget());
        QVERIFY(page);
        // A scroll bar maximum of 0 means there is no range to scroll in that direction.
        QCOMPARE(page->verticalScrollBar()->maximum(), 0);
        QCOMPARE(page->horizontalScrollBar()->maximum(), 0);
        // The last line, the contact, is in view.
        const QList<QLabel *> labels = window.currentScreen()->findChildren<QLabel *>();
        QLabel *contact = nullptr;
        for (QLabel *label : labels) {
            if (label->text().contains(u"欢迎联系我"_s))
                contact = label;
        }
        QVERIFY(contact);
        // The label's bottom edge, mapped into viewport coordinates, must not fall below the
        // viewport.
        QVERIFY(contact->mapTo(page->viewport(), QPoint(0, contact->height())).y() <= page->viewport()->height());
    }

    void noScreenScrollsSidewaysAtTheSmallestWindow()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {600, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        QStringList wide;
        for (const ToolGroup &group : tolvaneTools().groups()) {
            for (const ToolEntry &entry : group.entries) {
                host.manage.jump(entry.key, entry.title);
                // Runs the event loop for 50 ms so the new screen is laid out before its scroll
                // range is read.
                QTest::qWait(50);
                auto *page = qobject_cast<QScrollArea *>(window.currentScreen()->parentWidget()->parentWidget());
                QVERIFY(page);
                // Titles are collected rather than failing on the first, so one run reports every
                // tool that scrolls sideways.
                if (page->horizontalScrollBar()->maximum() > 0)
                    wide << entry.title;
            }
        }
        QCOMPARE(wide, QStringList());
    }

    void homePageChangeLogLinkOpensOneTab()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/"_s);
        auto *version = window.currentScreen()->findChild<QLabel *>(u"versionLine"_s);
        QVERIFY(version->text().contains(u"当前版本：1.3.5 "_s));
        Q_EMIT version->linkActivated(u"changelog"_s);
        host.manage.jump(u"/"_s);
        // The link is used twice with a return home between, and still only one ChangeLog tab
        // exists.
        Q_EMIT version->linkActivated(u"changelog"_s);
        QCOMPARE(tabKeys(host.manage), (QStringList{u"/"_s, u"/ChangeLog"_s}));
        QCOMPARE(host.manage.tabs()[1].name, u"更新日志"_s);
        auto *log = window.currentScreen()->findChild<QLabel *>(u"changeLog"_s);
        // The newer version comes first in the log text.
        QVERIFY(log->text().indexOf(u"1.3.5"_s) < log->text().indexOf(u"1.3.4"_s));
        QVERIFY(log->text().contains(u"一款专注于提升工作效率的自动化工具合集"_s));
    }
};

QTEST_MAIN(NavigationTest)
#include "NavigationTest.moc"
