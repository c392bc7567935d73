// The Tab key on the screens: it reaches the controls top to bottom and left to right (two
// panels side by side one after the other), whatever order a screen made them in, goes round
// within the page, and Shift+Tab walks the same way back.
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// The named control among the focus widget and its parents (a combo box's text field counts
// as the combo box).
QString focusName(QWidget *screen)
{
    for (QWidget *w = QApplication::focusWidget(); w && w != screen; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
            return w->objectName();
    }
    return {};
}

// Presses `key` `presses` times from the focused control and gives the names reached, the
// starting one first.
QStringList walk(QWidget *screen, int presses, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList names{focusName(screen)};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        // As between a user's key presses: controls made again (the lookup table redraws when
        // the key column field is left) show before the next press.
        QCoreApplication::processEvents();
        names << focusName(screen);
    }
    return names;
}

// Where the names of `expected` are first reached in `walked`, or -1 for one never reached.
QList<qsizetype> firstReached(const QStringList &walked, const QStringList &expected)
{
    QList<qsizetype> at;
    for (const QString &name : expected)
        at << walked.indexOf(name);
    return at;
}

} // namespace

class TabOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expected");
        // The tool's own buttons are made after the table, the row editors after everything:
        // Tab still takes them in the order they are seen.
        const QStringList vote{u"pasteButton"_s, u"searchBox"_s, u"keyColumnField"_s, u"exportButton"_s,
                               u"allMinus"_s,    u"allPlus"_s,   u"feedbackCheck"_s,  u"lookupTable"_s,
                               u"voteMinus"_s,   u"voteField"_s, u"votePlus"_s,       u"pagerNumber"_s};
        QTest::newRow("vote 800") << u"/ExcelSearchTools/vote"_s << QSize(800, 600) << vote;
        QTest::newRow("vote 600") << u"/ExcelSearchTools/vote"_s << QSize(600, 600) << vote;
        // Note boxes pass Tab on to the next row's note.
        QTest::newRow("note") << u"/ExcelSearchTools/note"_s << QSize(800, 600)
                              << QStringList{u"pasteButton"_s, u"searchBox"_s, u"keyColumnField"_s, u"exportButton"_s,
                                             u"lookupTable"_s, u"noteBox"_s,   u"pagerNumber"_s};
        // The inbox column, then the filing panel beside it.
        QTest::newRow("categorizer") << u"/ElectronicRecords/categorizer"_s << QSize(1280, 800)
                                     << QStringList{u"waitingScans"_s, u"reloadScan"_s, u"recognition"_s,
                                                    u"preview"_s,      u"fileName"_s,   u"owner"_s,
                                                    u"type"_s,         u"deleteScan"_s, u"fileScan"_s};
        // The result box is the last: it takes Tab as a character (pasted tables need it).
        QTest::newRow("JSON to table") << u"/DataConverter/JSONToExcel"_s << QSize(800, 600)
                                       << QStringList{u"inputButton"_s, u"copyButton"_s, u"exportButton"_s,
                                                      u"divideSheet"_s, u"sheetLimit"_s, u"resultText"_s};
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(QString, route);
        QFETCH(QSize, size);
        QFETCH(QStringList, expected);
        TestHost host;
        writeFile(host.resourceDir.filePath(u"file-watcher/scan-1.png"_s), pngBytes(300, 420));
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, size));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(route, u"工具"_s);
        QWidget *screen = window.currentScreen();
        QVERIFY(screen);
        if (auto *lookup = qobject_cast<LookupScreen *>(screen))
            paste(*lookup, u"姓名\t电话\n张三\t13800000001\n李四\t13800000002"_s);
        if (auto *divide = screen->findChild<QCheckBox *>(u"divideSheet"_s))
            divide->setChecked(true);
        // Every control the walk should reach is there and takes the focus (the categorizer's
        // once it has shown the scan).
        auto missing = [&] {
            for (const QString &name : expected) {
                QWidget *w = screen->findChild<QWidget *>(name);
                if (!w || !w->isVisible() || !w->isEnabled())
                    return name;
            }
            return QString();
        };
        QTRY_COMPARE(missing(), QString());

        screen->findChild<QWidget *>(expected.first())->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focusName(screen), expected.first());
        const QStringList walked = walk(screen, 60);
        const QList<qsizetype> at = firstReached(walked, expected);
        for (qsizetype i = 0; i < at.size(); ++i) {
            QVERIFY2(at[i] >= 0, qPrintable(expected[i] + u" never reached: "_s + walked.join(u' ')));
            if (i > 0)
                QVERIFY2(at[i] > at[i - 1], qPrintable(expected[i] + u" out of order: "_s + walked.join(u' ')));
        }
        // The walk never leaves the screen, and goes round to where it started (unless it ends
        // in a box that types tabs).
        QVERIFY(screen->isAncestorOf(QApplication::focusWidget()));
        if (walked.last() != u"resultText"_s)
            QVERIFY(walked.lastIndexOf(expected.first()) > 0);

        // Shift+Tab goes back the same way (from before a box that types tabs).
        QStringList reversed = expected;
        if (reversed.last() == u"resultText"_s)
            reversed.removeLast();
        screen->findChild<QWidget *>(reversed.last())->setFocus(Qt::OtherFocusReason);
        const QStringList back = walk(screen, 60, Qt::ShiftModifier);
        std::ranges::reverse(reversed);
        const QList<qsizetype> backAt = firstReached(back, reversed);
        for (qsizetype i = 1; i < backAt.size(); ++i)
            QVERIFY2(backAt[i] > backAt[i - 1], qPrintable(reversed[i] + u" out of order: "_s + back.join(u' ')));
    }
};

QTEST_MAIN(TabOrderTest)
#include "TabOrderTest.moc"
