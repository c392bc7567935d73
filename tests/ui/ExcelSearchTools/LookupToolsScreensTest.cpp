// The mark, vote and notes tools from the window's side: paste, act on rows (also rows the
// search hides), the corner notifications, and the export written through the save dialog.
#include "ExcelSearchTools/LookupExport.h"
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"
#include "ExcelSearchTools/screens/VoteScreen.h"
#include "core/text/JsNumber.h"
#include "ExcelSearchTools/screens/LookupTableView.h"
#include "ui/PasteTableDialog.h"
#include "ui/SuggestBox.h"
#include "ui/Theme.h"
#include "core/xlsx/records/TableRecords.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// The editor widget of the added column in view row `row`.
template <class T>
T *editorAt(LookupScreen &screen, int row, const QString &name)
{
    // The tool's own column is taken to be the last title, so titles 姓名, 电话, 选择 give column 2; the
    // row is a row of the model as it is shown, after the search has filtered it.
    const int column = int(screen.model()->titles().size()) - 1;
    // indexWidget gives the widget placed on that cell, or null when the row has none, in which
    // case the helper returns null and a caller such as QVERIFY(box) fails.
    QWidget *cell = screen.tableView()->indexWidget(screen.model()->index(row, column));
    if (!cell)
        return nullptr;
    // The cell widget may be the named editor itself; the name check keeps another widget of the
    // same type from being taken for it.
    if (auto *self = qobject_cast<T *>(cell); self && cell->objectName() == name)
        return self;
    // Otherwise the editor sits inside a container, so its children are searched by name; null
    // when none matches.
    return cell->findChild<T *>(name);
}

// Exports through the save dialog and reads the written workbook back as text rows.
QList<QStringList> exportAndRead(TestHost &host, LookupScreen &screen, const QString &fileName)
{
    // The file goes into the host's folder so the same path can be read back below.
    const QString path = host.resourceDir.filePath(fileName);
    // The answer is queued before the click because the fake save dialog takes the next queued
    // path when the export asks for one.
    host.dialogs.saveAnswers.enqueue(path);
    // Counting the toasts first lets the wait below react only to the toast of this export, not to
    // an earlier one.
    const qsizetype toastsBefore = host.messages.toasts().size();
    QTest::mouseClick(screen.findChild<QPushButton *>(u"exportButton"_s), Qt::LeftButton);
    // The workbook is built on a worker; the save dialog follows when it is done.
    if (!QTest::qWaitFor([&] { return host.messages.toasts().size() > toastsBefore; }, 10000))
        return {};
    // A file that cannot be opened gives an empty list, which then fails the caller's comparison
    // of rows.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The title row comes from the first record, so an export without records reads back as no
    // rows at all.
    const auto records = readRecords(file.readAll());
    QList<QStringList> rows;
    if (!records)
        return rows;
    if (!records->isEmpty())
        rows << records->first().titles();
    for (const TableRecord &record : *records) {
        QStringList cells;
        for (const CellValue &value : record.values())
            cells << (value.kind() == CellValue::Kind::Number ? formatJsNumber(value.numberValue())
                                                              : value.plainText());
        rows << cells;
    }
    return rows;
}

} // namespace

class LookupToolsScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void markTicksSurviveTheSearchAndExportEveryRow()
    {
        TestHost host;
        MarkScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\t电话\n张三\t001\n李四\t002\n王五\t003"_s);
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"电话"_s, u"选择"_s}));
        // The search leaves one row; the marks checked below show it is 李四, the second pasted row.
        screen.searchBox()->setText(u"ls"_s);
        QCOMPARE(screen.model()->rowCount(), 1);
        // Clicking the check box of the one row shown.
        QVERIFY(screen.model()->setData(screen.model()->index(0, 2), Qt::Checked, Qt::CheckStateRole));
        screen.searchBox()->clear();
        // marks() holds one entry per pasted row, in paste order, whatever the search shows.
        QCOMPARE(screen.marks(), (std::vector<bool>{false, true, false}));
        QVERIFY(host.messages.notifications().isEmpty()); // feedback is off at first

        // The marks export as 是 and 否 in the tool's column, after the pasted columns.
        const QList<QStringList> rows = exportAndRead(host, screen, u"marks.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"表格标记.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"导出文件"_s);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        QCOMPARE(rows,
                 (QList<QStringList>{{u"姓名"_s, u"电话"_s, u"选择"_s},
                                     {u"张三"_s, u"001"_s, u"否"_s},
                                     {u"李四"_s, u"002"_s, u"是"_s},
                                     {u"王五"_s, u"003"_s, u"否"_s}}));
    }

    void markFeedbackKeepsTheLastThreeNotifications()
    {
        TestHost host;
        MarkScreen screen(host.services);
        // The message fake is given the screen as its window before any notification is raised.
        host.messages.setWindow(&screen);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n甲\n乙\n丙\n丁\n戊"_s);
        screen.feedbackCheck()->setChecked(true);
        // Marks 甲, 乙, 丙 and 戊 as ticked and 丁 as not, one notification each; only the last three,
        // 丙, 丁 and 戊, are expected to stay visible, oldest first.
        for (qsizetype row = 0; row < 5; ++row)
            screen.setMark(row, row != 3);
        const QList<ShownMessage> visible = host.messages.visibleNotifications();
        QCOMPARE(visible.size(), 3);
        QCOMPARE(visible[0].title, u"姓名:丙"_s);
        QCOMPARE(visible[1].title, u"姓名:丁"_s);
        QCOMPARE(visible[1].text, u"当前标记为：否"_s);
        QCOMPARE(visible[2].text, u"当前标记为：是"_s);
    }

    void votesFromButtonsFieldsAndAllButtons()
    {
        TestHost host;
        VoteScreen screen(host.services);
        QVERIFY(showActive(screen));
        // 李四 has no count and 王五 has text that is no number; the later "全部减1" giving -1 for 王五
        // shows that such a count is taken as 0.
        paste(screen, u"姓名\t投票数\n张三\t2\n李四\t\n王五\tabc"_s);
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"投票数"_s}));
        QVERIFY(screen.feedbackCheck()->isChecked()); // on at first

        // 张三's count 2 goes up by one to 3, and the notification names the row by its first title
        // and value.
        QTest::mouseClick(editorAt<QToolButton>(screen, 0, u"votePlus"_s), Qt::LeftButton);
        QCOMPARE(host.messages.notifications().last().title, u"姓名:张三"_s);
        QCOMPARE(host.messages.notifications().last().text, u"投票+1，当前票数3"_s);
        QCOMPARE(editorAt<QLineEdit>(screen, 0, u"voteField"_s)->text(), u"3"_s);

        // Clearing a field leaves the count empty; the next vote counts from 0.
        QLineEdit *field = editorAt<QLineEdit>(screen, 1, u"voteField"_s);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // A cleared field stores no count at all, not 0.
        QCOMPARE(screen.votes()[1], std::optional<double>());
        QTest::keyClicks(field, u"4.5"_s);
        QCOMPARE(screen.votes()[1], std::optional<double>(4.5));
        // Only the "+" click has notified so far; editing the field raised nothing.
        QCOMPARE(host.messages.notifications().size(), 1); // typing shows nothing

        // "全部减1" changes the rows the search hides too.
        screen.searchBox()->setText(u"zs"_s);
        QTest::mouseClick(screen.findChild<QPushButton *>(u"allMinus"_s), Qt::LeftButton);
        QCOMPARE(host.messages.notifications().last().title, u"投票已全部减1"_s);
        // 3 − 1 = 2 for 张三, 4.5 − 1 = 3.5 for 李四, and 0 − 1 = −1 for 王五.
        QCOMPARE(screen.votes(), (std::vector<std::optional<double>>{2.0, 3.5, -1.0}));

        screen.feedbackCheck()->setChecked(false);
        // With feedback off the "−" takes 张三 from 2 to 1 and the notification count stays at two.
        QTest::mouseClick(editorAt<QToolButton>(screen, 0, u"voteMinus"_s), Qt::LeftButton);
        QCOMPARE(host.messages.notifications().size(), 2);
        // Clearing 王五's count makes its exported cell empty.
        screen.setCount(2, std::nullopt);

        const QList<QStringList> rows = exportAndRead(host, screen, u"votes.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"投票统计.xlsx"_s);
        QCOMPARE(rows,
                 (QList<QStringList>{
                     {u"姓名"_s, u"投票数"_s}, {u"张三"_s, u"1"_s}, {u"李四"_s, u"3.5"_s}, {u"王五"_s, QString()}}));
    }

    void notesAreWrittenInTheRowAndExported()
    {
        TestHost host;
        NoteScreen screen(host.services);
        QVERIFY(showActive(screen));
        // The note column 备注 is added after the pasted column.
        paste(screen, u"姓名\n甲\n乙\n丙"_s);
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"备注"_s}));
        auto *box = editorAt<QPlainTextEdit>(screen, 2, u"noteBox"_s);
        QVERIFY(box);
        // The height before any text is kept to show that the row grows below.
        const int oneLine = screen.tableView()->rowHeight(2);
        box->setPlainText(u"第一行\n第二行\n第三行"_s);
        QCOMPARE(screen.notes()[2], std::optional<QString>(u"第一行\n第二行\n第三行"_s));
        // The row is at least as tall as the box wants, and the box at least three lines tall for
        // the three lines written.
        QVERIFY(screen.tableView()->rowHeight(2) > oneLine); // the box grows with its lines
        QVERIFY(screen.tableView()->rowHeight(2) >= box->sizeHint().height());
        QVERIFY(box->height() >= 3 * box->fontMetrics().lineSpacing());
        // The table grows with its rows: every row shows without a scroll bar of its own.
        QVERIFY(!screen.tableView()->verticalScrollBar()->isVisible());
        QVERIFY(screen.tableView()->viewport()->height() >= screen.tableView()->verticalHeader()->length());

        // The note stays while the search hides and shows the row again.
        screen.searchBox()->setText(u"j"_s);
        screen.searchBox()->clear();
        QCOMPARE(editorAt<QPlainTextEdit>(screen, 2, u"noteBox"_s)->toPlainText(), u"第一行\n第二行\n第三行"_s);

        const QList<QStringList> rows = exportAndRead(host, screen, u"notes.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"表格备注.xlsx"_s);
        // Rows without a note export an empty cell.
        QCOMPARE(rows,
                 (QList<QStringList>{{u"姓名"_s, u"备注"_s},
                                     {u"甲"_s, QString()},
                                     {u"乙"_s, QString()},
                                     {u"丙"_s, u"第一行\n第二行\n第三行"_s}}));
    }

    void columnsShareTheWidthAtTheDefaultWindowSize_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QSize>("size");
        // Each width gives one data row per tool, named like "mark@800", eight rows in all.
        for (QSize size : {QSize(800, 600), QSize(600, 600)}) {
            const QByteArray at = "@" + QByteArray::number(size.width());
            QTest::newRow("mark" + at) << u"/ExcelSearchTools/mark"_s << size;
            QTest::newRow("vote" + at) << u"/ExcelSearchTools/vote"_s << size;
            QTest::newRow("note" + at) << u"/ExcelSearchTools/note"_s << size;
            QTest::newRow("similarity" + at) << u"/ExcelSearchTools/similarity"_s << size;
        }
    }
    void columnsShareTheWidthAtTheDefaultWindowSize()
    {
        QFETCH(QString, route);
        QFETCH(QSize, size);
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, size));
        // The welcome route is made active first; the jump then opens the tool under test.
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(route, u"工具"_s);
        // Fails when the route does not show a LookupScreen.
        auto *screen = qobject_cast<LookupScreen *>(window.currentScreen());
        QVERIFY(screen);
        paste(*screen, u"姓名\t电话\t住址\n张三\t13800000000\t东大街1号\n李四\t13900000000\t西大街2号"_s);
        // Lets the layout after the paste settle before widths are measured.
        QCoreApplication::processEvents();
        LookupTableView *view = screen->tableView();
        // No sideways scrolling inside the table, and no scroll bar of its own at all.
        QVERIFY2(!view->horizontalScrollBar()->isVisible(), qPrintable(route));
        QVERIFY(!view->verticalScrollBar()->isVisible());
        // The header's length equals the viewport width, so the columns fill the table exactly, no
        // more.
        QCOMPARE(view->horizontalHeader()->length(), view->viewport()->width());
        // Text columns share the width; the tool's own column fits its control.
        const int last = screen->model()->columnCount() - 1;
        QVERIFY(view->columnWidth(0) >= LookupScreen::minimumTextWidth);
        // The first two text columns differ by at most one pixel, which allows for rounding when
        // the width is shared.
        QVERIFY(qAbs(view->columnWidth(0) - view->columnWidth(1)) <= 1);
        // Only tools that put an editor on the row are checked here.
        if (QWidget *editor = view->indexWidget(screen->model()->index(0, last))) {
            // Every control of the editor (the vote tool's "+") is inside the visible table.
            for (QWidget *part : editor->findChildren<QWidget *>()) {
                // The part's rectangle in viewport coordinates; a part cut off by the right edge
                // would fail the contains check.
                const QRect inView(part->mapTo(view->viewport(), QPoint(0, 0)), part->size());
                QVERIFY2(view->viewport()->rect().contains(inView), qPrintable(part->objectName()));
            }
        }
        // The page scrolls sideways for nothing either.
        auto *page = qobject_cast<QScrollArea *>(screen->parentWidget()->parentWidget());
        QVERIFY(page && !page->horizontalScrollBar()->isVisible());
    }

    void weightsShowWholeAndCellTextLinesUpWithItsHeading()
    {
        // The program's own style sheet sets the paddings.
        qApp->setStyleSheet(applicationStyleSheet());
        // The guard puts back an empty style sheet on every exit, a failed check included, so
        // later tests run unstyled.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {600, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/ExcelSearchTools/similarity"_s, u"近似查找"_s);
        auto *screen = qobject_cast<LookupScreen *>(window.currentScreen());
        QVERIFY(screen);
        // The search below matches 甲 against 甲乙丙 and against 甲.
        paste(*screen, u"姓名\t电话\t住址\n甲乙丙\t13800000000\t东大街1号\n甲\t13900000000\t西大街2号"_s);
        screen->searchBox()->setText(u"甲"_s);
        QCoreApplication::processEvents();
        LookupTableView *view = screen->tableView();
        const int weight = screen->model()->columnCount() - 1;
        QCOMPARE(screen->model()->titles()[weight], u"权重"_s);
        // 甲 against 甲乙丙 gives 1/3, the longest number there is: it shows whole, and the
        // table still does not scroll sideways at the smallest window.
        const QString longest = screen->model()->data(screen->model()->index(1, weight), Qt::DisplayRole).toString();
        QCOMPARE(longest, u"0.3333333333333333"_s);
        // The weight column leaves room for the text plus the cell padding on both sides.
        QVERIFY(view->columnWidth(weight) >= view->fontMetrics().horizontalAdvance(longest) + 2 * theme::cellPadding);
        QVERIFY(!view->horizontalScrollBar()->isVisible());

        // The first ink of a cell's text is as far from the column's edge as its heading's.
        const QImage shot = view->grab().toImage();
        // Scans column 0 from left to right, top to bottom within the given band, skipping its
        // edge pixels, and returns the first pixel darker than grey 110 as an offset from the
        // column's left edge, or −1 when there is none.
        auto firstInk = [&](int top, int bottom) {
            // The viewport's offset inside the view is added, as the grabbed image is in view
            // coordinates.
            const int left = view->viewport()->mapTo(view, QPoint(view->columnViewportPosition(0), 0)).x();
            for (int x = left + 1; x < left + view->columnWidth(0) - 1; ++x) {
                for (int y = top; y < bottom; ++y) {
                    if (qGray(shot.pixel(x, y)) < 110)
                        return x - left;
                }
            }
            return -1;
        };
        const QRect header = view->horizontalHeader()->geometry();
        const int cellTop = view->viewport()->mapTo(view, QPoint(0, view->rowViewportPosition(0))).y();
        // Each band is kept two pixels inside its row so that borders are not taken for text.
        const int headingInk = firstInk(header.top() + 2, header.bottom() - 2);
        const int cellInk = firstInk(cellTop + 2, cellTop + view->rowHeight(0) - 2);
        QVERIFY(headingInk > 0 && cellInk > 0);
        // Heading and cell text may start at most one pixel apart.
        QVERIFY2(qAbs(headingInk - cellInk) <= 1, qPrintable(u"%1 / %2"_s.arg(headingInk).arg(cellInk)));
        QVERIFY(headingInk >= theme::cellPadding);
    }

    void failedWriteIsReported()
    {
        TestHost host;
        NoteScreen screen(host.services);
        paste(screen, u"姓名\n甲"_s);
        // The folder does not exist, so the write fails.
        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"missing/folder/x.xlsx"_s));
        QTest::mouseClick(screen.findChild<QPushButton *>(u"exportButton"_s), Qt::LeftButton);
        // QTRY waits because the workbook is built on a worker before the write is tried.
        QTRY_VERIFY(!host.messages.toasts().isEmpty());
        QVERIFY(host.toastTexts().last().startsWith(u"导出失败："_s));
    }
};

QTEST_MAIN(LookupToolsScreensTest)
#include "LookupToolsScreensTest.moc"
