// Quick search and similarity search driven as a user would: paste through the dialog, type
// into the search box, pick suggestions, change the key column, page through the table.
#include "ExcelSearchTools/screens/SearchScreen.h"
#include "ExcelSearchTools/screens/SimilarityScreen.h"
#include "ui/Pager.h"
#include "ui/PasteTableDialog.h"
#include "ExcelSearchTools/screens/LookupTableView.h"
#include "ui/SuggestBox.h"
#include "frame/ContextMenus.h"
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// The shown page as rows of cell texts.
QList<QStringList> page(const LookupScreen &screen)
{
    // Reads the model's display text. The model holds only the current page, so this is at most
    // ten rows and not the whole table.
    QList<QStringList> rows;
    const LookupTableModel *m = screen.model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells;
    }
    return rows;
}

// `value(0)` gives an empty string for a row without cells instead of asserting.
QStringList firstColumn(const LookupScreen &screen)
{
    QStringList values;
    for (const QStringList &row : page(screen))
        values << row.value(0);
    return values;
}

// Clearing first makes the typed text replace the earlier query. An empty `text` leaves the box
// empty.
void type(QLineEdit *box, const QString &text)
{
    box->clear();
    typeInto(box, text);
}

// Puts `text` into the key column field and moves the focus away.
void leaveKeyField(LookupScreen &screen, const QString &text)
{
    // Focus goes to the field before the text is set, so moving focus to the search box afterwards
    // is a real leave, and that leave applies the key column.
    screen.keyColumnField()->setFocus();
    screen.keyColumnField()->setText(text);
    screen.searchBox()->setFocus();
}

} // namespace

class LookupScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Initials are expected to match case-sensitively, since ZS finds nothing. An empty query
    // lists every row in pasted order.
    void searchFiltersByValuePinyinAndInitials_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("full pinyin") << u"zhang"_s << QStringList{u"张三"_s, u"张伟"_s};
        QTest::newRow("initials") << u"zs"_s << QStringList{u"张三"_s};
        QTest::newRow("upper-case initials find nothing") << u"ZS"_s << QStringList{};
        QTest::newRow("Chinese text") << u"李"_s << QStringList{u"李四"_s};
        // The query 三|zh is expected to match only 张三.
        QTest::newRow("across the separator") << u"三|zh"_s << QStringList{u"张三"_s};
        QTest::newRow("empty query shows all") << QString() << QStringList{u"张三"_s, u"李四"_s, u"张伟"_s};
    }
    void searchFiltersByValuePinyinAndInitials()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        // The helper pastes through the dialog, which must end closed.
        paste(screen, u"姓名\t电话\n张三\t1\n李四\t2\n张伟\t3\n"_s);
        QVERIFY(!screen.pasteDialog()->isOpen());
        type(screen.searchBox(), query);
        QCOMPARE(firstColumn(screen), names);
        // The empty-state label is visible exactly when the filtered page has no rows.
        QCOMPARE(screen.findChild<QLabel *>(u"emptyText"_s)->isVisible(), names.isEmpty());
    }

    void pasteDialogKeepsItsTextWhenDismissed()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
        PasteTableDialog *dialog = screen.pasteDialog();
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->findChild<QLabel *>(u"overlayTitle"_s)->text(), u"放入表格数据"_s);
        QCOMPARE(dialog->textBox()->placeholderText(),
                 u"直接将Excel表格内的数据框选后复制粘贴进此文本框（注意第一行必须是列标题）"_s);
        typeInto(dialog->textBox(), u"姓名\n王五"_s);
        // Escape closes the dialog without parsing, so the table stays empty, but the typed text
        // is kept for the next opening.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isOpen());
        QCOMPARE(screen.table().rows.size(), size_t(0)); // not parsed
        QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
        QCOMPARE(dialog->text(), u"姓名\n王五"_s);
        // Cancel also closes without clearing the text.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pasteCancel"_s), Qt::LeftButton);
        QVERIFY(!dialog->isOpen());
        QCOMPARE(dialog->text(), u"姓名\n王五"_s);
    }

    void searchKeyColumnReparsesTheDialogsCurrentText()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\t城市\n张三\t北京\n李四\t上海"_s);
        // Searching now uses the 城市 column. bj, the initials of 北京, finds the 张三 row.
        leaveKeyField(screen, u"城市"_s);
        type(screen.searchBox(), u"bj"_s);
        QCOMPARE(firstColumn(screen), QStringList{u"张三"_s});

        // A text typed and dismissed is parsed when the field is left, even unchanged.
        QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
        screen.pasteDialog()->setText(u"城市\t人口\n北京\t21\n广州\t18"_s);
        // Cancel does not parse, so the columns stay those of the first paste.
        QTest::mouseClick(screen.pasteDialog()->findChild<QPushButton *>(u"pasteCancel"_s), Qt::LeftButton);
        QCOMPARE(screen.table().columns, (QStringList{u"姓名"_s, u"城市"_s}));
        // Leaving the key field parses the dialog's current text again, even though the field
        // value has not changed. The query bj then matches 北京 in the new table.
        leaveKeyField(screen, u"城市"_s);
        QCOMPARE(screen.table().columns, (QStringList{u"城市"_s, u"人口"_s}));
        QCOMPARE(firstColumn(screen), QStringList{u"北京"_s}); // the query bj still applies

        // Empty field: back to "姓名", which this table lacks, so a query finds nothing.
        leaveKeyField(screen, QString());
        // An empty key field falls back to 姓名.
        QCOMPARE(screen.keyColumn(), u"姓名"_s);
        QCOMPARE(firstColumn(screen), QStringList{});
    }

    // There is one suggestion per matching row, duplicates included. Both 张三 rows match zs, while
    // 张伟 has the initials zw and does not.
    void suggestionsListEveryMatchingRowAndEnterPicksTheFirst()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n李四\n张三\n张伟"_s);
        screen.searchBox()->setFocus();
        QTest::keyClicks(screen.searchBox(), u"zs"_s);
        const QList<SuggestBox::Option> options = screen.searchBox()->suggestions();
        QCOMPARE(options.size(), 2);
        QCOMPARE(options[0].value, u"张三"_s);
        QCOMPARE(options[1].label, u"张三"_s);
        QVERIFY(screen.searchBox()->suggestionsVisible());
        auto *list = screen.searchBox()->findChild<QAbstractItemView *>(u"suggestions"_s);
        // The first suggestion is current as soon as the list opens, so Return picks it without
        // any arrow key.
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(screen.query(), u"张三"_s);
        // The picked value becomes the query, which shows both 张三 rows.
        QCOMPARE(firstColumn(screen), (QStringList{u"张三"_s, u"张三"_s}));
    }

    void ctrlEnterConfirmsThePasteAndTabTypesATab()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
        // The text box has focus as soon as the dialog opens, so typing needs no click.
        auto *box = screen.pasteDialog()->findChild<QPlainTextEdit *>(u"pasteText"_s);
        QVERIFY(box && box->hasFocus());
        typeInto(box, u"姓名"_s);
        // Tab inserts a tab character instead of moving focus, which is how a column separator
        // gets typed.
        QTest::keyClick(box, Qt::Key_Tab);
        typeInto(box, u"电话\n张三"_s);
        QTest::keyClick(box, Qt::Key_Tab);
        typeInto(box, u"1"_s);
        QCOMPARE(screen.pasteDialog()->text(), u"姓名\t电话\n张三\t1"_s);
        // Ctrl+Return confirms the paste: the dialog hides and the model gets the parsed titles
        // and rows.
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!screen.pasteDialog()->isVisible());
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"电话"_s}));
        QCOMPARE(page(screen), (QList<QStringList>{{u"张三"_s, u"1"_s}}));
    }

    void aPickedSuggestionDoesNotOpenTheListAgain()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n张三丰"_s);
        SuggestBox *box = screen.searchBox();
        box->setFocus();
        QTest::keyClicks(box, u"zs"_s);
        QVERIFY(box->suggestionsVisible());
        // Down moves the current suggestion to 张三丰, the second option.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(screen.query(), u"张三丰"_s);
        // Processing queued events lets any deferred reopening run before the list is checked to
        // stay closed.
        QCoreApplication::processEvents();
        QVERIFY(!box->suggestionsVisible());
        QCOMPARE(firstColumn(screen), QStringList{u"张三丰"_s});
        // Typing again opens it again.
        QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(box->suggestionsVisible());
    }

    void inputMethodTextGoesToTheBoxWhileTheListIsOpen()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n李四"_s);
        SuggestBox *box = screen.searchBox();
        box->setFocus();
        QTest::keyClicks(box, u"z"_s);
        QVERIFY(box->suggestionsVisible());
        // What an input method commits goes to the object that has the focus now.
        QInputMethodEvent commit;
        commit.setCommitString(u"三"_s);
        QVERIFY(QGuiApplication::focusObject());
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
        QCOMPARE(box->text(), u"z三"_s);
        QCOMPARE(screen.query(), u"z三"_s);
        // The list itself hands committed text on to the box as well.
        QInputMethodEvent more;
        more.setCommitString(u"丰"_s);
        // The list forwards committed text to the box when the event is sent to the list itself.
        QCoreApplication::sendEvent(box->suggestionList(), &more);
        QCOMPARE(box->text(), u"z三丰"_s);
    }

    void aClickOutsideTheOpenListClosesItAndReachesItsTarget()
    {
        TestHost host;
        SimilarityScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n李四"_s);
        SuggestBox *box = screen.searchBox();
        box->setFocus();
        QTest::keyClicks(box, u"zs"_s);
        QVERIFY(box->suggestionsVisible());
        QVERIFY(!screen.pinyinCheck()->isChecked());
        // The click closes the list and still reaches the checkbox, which becomes checked.
        QTest::mouseClick(screen.pinyinCheck(), Qt::LeftButton);
        QVERIFY(!box->suggestionsVisible());
        QVERIFY(screen.pinyinCheck()->isChecked());

        // Leaving the box by the keyboard closes the list too.
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, u"zs"_s);
        QVERIFY(box->suggestionsVisible());
        // Moving focus to the key field also closes the list.
        screen.keyColumnField()->setFocus();
        QVERIFY(!box->suggestionsVisible());
    }

    void theSuggestionListIsDrawnOpaque()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n李四"_s);
        screen.searchBox()->setFocus();
        QTest::keyClicks(screen.searchBox(), u"zs"_s);
        QListView *list = screen.searchBox()->suggestionList();
        QVERIFY(list->isVisible());
        // The list is its own top-level window and does not use a translucent background.
        QVERIFY(list->isWindow());
        QVERIFY(!list->testAttribute(Qt::WA_TranslucentBackground));
        const QImage picture = list->grab().toImage();
        // Below the last row: ground, not a see-through (black) hole.
        const QColor ground = picture.pixelColor(picture.width() / 2, picture.height() - 3);
        QCOMPARE(ground.alpha(), 255);
        QVERIFY(ground.lightness() > 200);
    }

    void cellsCanBeSelectedAndCopiedAsTabSeparatedText()
    {
        TestHost host;
        MarkScreen screen(host.services);
        QVERIFY(showActive(screen));
        // The quoted 东街\t1号 is one cell containing a tab. Row 1's tick column (index 3) is checked
        // directly below, so row 0 reads 否 and row 1 reads 是.
        paste(screen, u"姓名\t电话\t住址\n张三\t138\t\"东街\t1号\"\n李四\t139\t西街"_s);
        LookupTableView *view = screen.tableView();
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(view->focusPolicy() & Qt::ClickFocus);
        screen.model()->setData(screen.model()->index(1, 3), Qt::Checked, Qt::CheckStateRole);

        // One cell by a click, then Ctrl+C.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(screen.model()->index(0, 1)).center());
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(host.clipboard.content, std::optional<QString>(u"138"_s));

        // A block, through the copy-only menu: a cell with a tab is quoted, ticks read 是/否.
        view->selectionModel()->select(QItemSelection(screen.model()->index(0, 1), screen.model()->index(1, 3)),
                                       QItemSelectionModel::ClearAndSelect);
        // The context menu built for the view has exactly one action, and it copies.
        std::unique_ptr<QMenu> menu(buildTextContextMenu(view, host.clipboard));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(menu->actions()[0]->isEnabled());
        menu->actions()[0]->trigger();
        // A cell holding a tab is wrapped in double quotes. Cells are joined by tabs and rows by
        // \n, with no trailing newline.
        QCOMPARE(host.clipboard.content, std::optional<QString>(u"138\t\"东街\t1号\"\t否\n139\t西街\t是"_s));

        // Nothing selected: the menu's copy is disabled.
        view->clearSelection();
        // With no selection, the same menu is built with its copy action disabled.
        std::unique_ptr<QMenu> empty(buildTextContextMenu(view, host.clipboard));
        QVERIFY(!empty->actions()[0]->isEnabled());
    }

    void noPageScrollBarAtTheDefaultSize_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("search") << u"/ExcelSearchTools/search"_s;
        QTest::newRow("mark") << u"/ExcelSearchTools/mark"_s;
        QTest::newRow("vote") << u"/ExcelSearchTools/vote"_s;
        QTest::newRow("note") << u"/ExcelSearchTools/note"_s;
        QTest::newRow("similarity") << u"/ExcelSearchTools/similarity"_s;
    }
    // Each tool is opened inside the main window at 800×600, and its page must fit without a
    // vertical scroll bar.
    void noPageScrollBarAtTheDefaultSize()
    {
        QFETCH(QString, route);
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {800, 600}));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(route, u"工具"_s);
        QWidget *screen = window.currentScreen();
        QVERIFY(screen);
        // The screen's grandparent is expected to be the page's scroll area.
        auto *page = qobject_cast<QScrollArea *>(screen->parentWidget()->parentWidget());
        QVERIFY(page);
        // Processing events lets the layout settle before the scroll bar's visibility is read.
        QCoreApplication::processEvents();
        QVERIFY2(!page->verticalScrollBar()->isVisible(), qPrintable(route));
    }

    // 25 rows at ten per page give three pages. Page numbers start at 1, so page 3 holds rows 21
    // to 25, which is five rows starting with 人21.
    void tenRowsToAPage()
    {
        TestHost host;
        SearchScreen screen(host.services);
        QVERIFY(showActive(screen));
        QString text = u"姓名\t序号\n"_s;
        for (int i = 1; i <= 25; ++i)
            text += u"人%1\t%1\n"_s.arg(i);
        paste(screen, text);
        QCOMPARE(screen.model()->rowCount(), 10);
        QCOMPARE(screen.pager()->pageCount(), 3);
        screen.pager()->setPage(3);
        QCOMPARE(page(screen).size(), 5);
        QCOMPARE(page(screen).first(), (QStringList{u"人21"_s, u"21"_s}));
    }

    // Jumping away and back must return the same screen object, with its query, filtered rows and
    // dialog text intact.
    void stateSurvivesTabSwitches()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window));
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/ExcelSearchTools/search"_s, u"表格速查"_s);
        auto *screen = qobject_cast<SearchScreen *>(window.currentScreen());
        QVERIFY(screen);
        paste(*screen, u"姓名\n张三\n李四"_s);
        screen->searchBox()->setText(u"ls"_s);
        // Jumping to the root route switches away from the search screen before jumping back to
        // it.
        host.manage.jump(u"/"_s);
        host.manage.jump(u"/ExcelSearchTools/search"_s);
        QCOMPARE(window.currentScreen(), screen);
        QCOMPARE(screen->query(), u"ls"_s);
        QCOMPARE(firstColumn(*screen), QStringList{u"李四"_s});
        QCOMPARE(screen->pasteDialog()->text(), u"姓名\n张三\n李四"_s);
    }

    void similarityRanksByCharacterSets_data()
    {
        QTest::addColumn<bool>("pinyin");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<QStringList>>("expected");
        // 三张 has the same characters as 张三, so it weighs 1. 张三丰 shares two of its three distinct
        // characters, giving 2/3. Equal weights keep pasted order, with 张三 before 三张.
        QTest::newRow("plain") << false << u"张三"_s
                               << QList<QStringList>{{u"张三"_s, u"1"_s},
                                                     {u"三张"_s, u"1"_s},
                                                     {u"张三丰"_s, u"0.6666666666666666"_s},
                                                     {u"李四"_s, u"0"_s}};
        // With pinyin on, the weights are expected in descending order: 0.2857 for 李四 comes before
        // 0.25 for 张三丰.
        QTest::newRow("with pinyin") << true << u"zs"_s
                                     << QList<QStringList>{{u"张三"_s, u"0.3333333333333333"_s},
                                                           {u"三张"_s, u"0.3333333333333333"_s},
                                                           {u"李四"_s, u"0.2857142857142857"_s},
                                                           {u"张三丰"_s, u"0.25"_s}};
        // With an empty query the weight cells are blank and the pasted order stays.
        QTest::newRow("empty query keeps pasted order")
            << false << QString()
            << QList<QStringList>{
                   {u"张三"_s, QString()}, {u"李四"_s, QString()}, {u"张三丰"_s, QString()}, {u"三张"_s, QString()}};
    }
    void similarityRanksByCharacterSets()
    {
        QFETCH(bool, pinyin);
        QFETCH(QString, query);
        QFETCH(QList<QStringList>, expected);
        TestHost host;
        SimilarityScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\n张三\n李四\n张三丰\n三张"_s);
        // A 权重 column is added after the pasted key column.
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"权重"_s}));
        screen.pinyinCheck()->setChecked(pinyin);
        screen.searchBox()->setText(query);
        QCOMPARE(page(screen), expected);
    }

    void similarityOverwritesAPastedWeightColumnAndKeepsRowsOnKeyChange()
    {
        TestHost host;
        SimilarityScreen screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"姓名\t权重\t别名\n张三\t9\t三张\n李四\t8\t李四"_s);
        QCOMPARE(screen.model()->titles(), (QStringList{u"姓名"_s, u"权重"_s, u"别名"_s}));
        // A pasted 权重 column is shown as pasted until a query is given.
        QCOMPARE(page(screen)[0][1], u"9"_s);
        screen.searchBox()->setText(u"李"_s);
        // 李 against 李四 shares one of two characters, so the weight is 0.5, written over the pasted
        // 8.
        QCOMPARE(page(screen)[0], (QStringList{u"李四"_s, u"0.5"_s, u"李四"_s}));

        // The key column is applied to the rows in place: the dialog text is not parsed again.
        screen.pasteDialog()->setText(u"姓名\n别人"_s);
        leaveKeyField(screen, u"别名"_s);
        QCOMPARE(screen.table().rows.size(), size_t(2));
        // With 别名 as the key column, 三张 matches 张三's alias exactly, so 张三 tops the list with
        // weight 1.
        screen.searchBox()->setText(u"三张"_s);
        QCOMPARE(page(screen)[0][0], u"张三"_s);
        QCOMPARE(page(screen)[0][1], u"1"_s);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class in this file.
QTEST_MAIN(LookupScreensTest)
#include "LookupScreensTest.moc"
