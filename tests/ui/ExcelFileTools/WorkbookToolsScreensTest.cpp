// The five workbook tools driven as a user would: a file dropped on the drop area, options
// changed, names pasted back, the result previewed and exported through the save dialog, and
// the toasts and corner notifications read back.
#include "ExcelFileTools/screens/ExcelContact.h"
#include "ExcelFileTools/screens/ExcelDivide.h"
#include "ExcelFileTools/screens/WorkSheetContact.h"
#include "ExcelFileTools/screens/WorkSheetDivide.h"
#include "ExcelFileTools/screens/WorksheetRename.h"
#include "app/ToolTable.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"
#include "frame/MainWindow.h"
#include "frame/ToolRegistry.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"
#include "support/TestFiles.h"
#include "ui/FileDropArea.h"
#include "ui/PasteTableDialog.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/WorkbookPreview.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// A workbook with sheets of these names; the first holds a title, a header 姓名/班级 and rows.
QByteArray classBook(const QStringList &names, const QString &title = u"名单"_s)
{
    // Sheets are added in the order of `names`, so the first name becomes the sheet that gets the
    // class list and every later name becomes a sheet holding only its own name.
    Workbook wb;
    for (const QString &n : names)
        (void)wb.addSheet(CellValue::text(n));
    // `names` must not be empty, because the first sheet is dereferenced without a check.
    Worksheet &s = *wb.sheetAt(0);
    // Row 1 is the title, row 2 the header and rows 3 to 5 are the people. With header row 2 and
    // key 班级, the three rows split into 一班 (甲, 丙) and 二班 (乙), which is the split the sheet-divide
    // tests expect.
    const QList<QStringList> rows{
        {title}, {u"姓名"_s, u"班级"_s}, {u"甲"_s, u"一班"_s}, {u"乙"_s, u"二班"_s}, {u"丙"_s, u"一班"_s}};
    // The list is zero-based and the cells are one-based, hence `r + 1` and `c + 1`. For example,
    // rows[2][1] (一班) lands in row 3, column 2.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            s.setCellValue(r + 1, c + 1, CellValue::text(rows[r][c]));
    }
    (void)s.merge(MergedRange{{1, 1}, {1, 2}});
    // Each later sheet gets its name in A1, so it is not empty. When the two sheets 名单 and 另一张 are
    // stacked, the five rows of the first sheet plus this one cell end at row 6.
    for (int i = 1; i < wb.sheetCount(); ++i)
        wb.sheetAt(i)->setCellValue(1, 1, CellValue::text(wb.sheetAt(i)->name()));
    // If saving fails, this returns an empty byte array instead of failing the helper.
    return saveWorkbook(wb).value_or(QByteArray());
}

// Returns sheet names in workbook order. It gives an empty list when the bytes do not load, so a
// comparison fails instead of dereferencing a null workbook.
QStringList sheetNames(const QByteArray &bytes)
{
    QStringList names;
    if (auto wb = loadWorkbook(bytes)) {
        for (const Worksheet *s : wb->sheetsInOrder())
            names << s->name();
    }
    return names;
}

// Reads column `c` from top to bottom. A row without an item gives an empty string, so the list
// always has `rowCount()` entries.
QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

// Writes a file into the test host's folder and gives its path.
QString putFile(TestHost &host, const QString &name, const QByteArray &bytes)
{
    // The same folder serves both as the source of files to pick and as the target of exports, so
    // every test's files live under one host.
    const QString path = host.resourceDir.filePath(name);
    writeFile(path, bytes);
    return path;
}

// Waits up to 20000 ms for the screen to stop being busy and returns false on timeout, so QVERIFY
// fails. If the work has not started yet, it returns at once. For this reason some tests first
// wait to see the screen busy.
bool settle(const WorkbookToolScreen &screen)
{
    return QTest::qWaitFor([&] { return !screen.isBusy(); }, 20000);
}

// Collects the corner notifications in the order they were shown. These are kept apart from the
// toasts that `toastTexts()` returns.
QStringList notificationTexts(TestHost &host)
{
    QStringList out;
    for (const ShownMessage &m : host.messages.notifications())
        out << m.text;
    return out;
}

} // namespace

// QTest runs each private slot below as its own test function, and each builds a fresh TestHost,
// so no state carries between tests.
class WorkbookToolsScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The six keys map to five screens. The rename tool is reachable under two spellings, and both
    // must build a screen named WorksheetRename.
    void menuOpensEveryToolAndRenameByBothSpellings()
    {
        // `keys` and `screens` are parallel lists, and index i pairs a route with the objectName
        // it must produce.
        const QStringList keys{u"/ExcelFileTools/ExcelDivide"_s,     u"/ExcelFileTools/ExcelContact"_s,
                               u"/ExcelFileTools/WorkSheetDivide"_s, u"/ExcelFileTools/WorkSheetContact"_s,
                               u"/ExcelFileTools/WorkSheetRename"_s, u"/ExcelFileTools/WorksheetRename"_s};
        const QStringList screens{u"ExcelDivide"_s,      u"ExcelContact"_s,    u"WorkSheetDivide"_s,
                                  u"WorkSheetContact"_s, u"WorksheetRename"_s, u"WorksheetRename"_s};
        TestHost host;
        for (int i = 0; i < keys.size(); ++i) {
            auto route = tolvaneTools().findRoute(keys[i]);
            QVERIFY2(route, qPrintable(keys[i]));
            // The unique_ptr owns each screen and deletes it at the end of the iteration, before
            // the next route is built.
            std::unique_ptr<QWidget> screen(ToolRegistry::createScreen(*route, host.frame));
            QVERIFY(screen);
            QCOMPARE(screen->objectName(), screens[i]);
        }
    }

    void divideListsSheetsAndExportsTheArchive()
    {
        TestHost host;
        ExcelDivide screen(host.services);
        // Export stays disabled until a workbook has loaded.
        QVERIFY(!screen.exportButton()->isEnabled());
        QCOMPARE(screen.noteLabel()->text(), u"注意：只支持 xlsx 格式文件"_s);
        // The fake open dialog answers the drop-area click from this queue, so the file has to be
        // queued before the click. The sheet name 备用|表 checks that a pipe survives into the table
        // and into the archive entry name.
        host.dialogs.openAnswers.enqueue(putFile(host, u"班级.xlsx"_s, classBook({u"名单"_s, u"备用|表"_s})));
        QTest::mouseClick(screen.dropArea(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"上传完成"_s);
        // Column 0 shows a one-based index and column 1 shows the sheet names.
        QCOMPARE(column(screen.sheetTable(), 0), (QStringList{u"1"_s, u"2"_s}));
        QCOMPARE(column(screen.sheetTable(), 1), (QStringList{u"名单"_s, u"备用|表"_s}));

        // An unreadable file: said so, the loaded workbook stays.
        screen.dropArea()->takeFiles({putFile(host, u"坏.xlsx"_s, "not a workbook")});
        // A failed load must leave the previously loaded file name and its two rows untouched.
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"上传失败，请检查表格文件是否正确"_s);
        QCOMPARE(screen.loadedName(), u"班级.xlsx"_s);
        QCOMPARE(screen.sheetTable()->rowCount(), 2);

        const QString out = host.resourceDir.filePath(u"out.zip"_s);
        // The fake save dialog answers from this queue, so the target path is queued before the
        // export click.
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        // Right after the click the screen is busy and the drop area is disabled, so no new file
        // can arrive during the export.
        QVERIFY(screen.isBusy());
        QVERIFY(!screen.dropArea()->isEnabled());
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作簿拆分.zip"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"导出文件"_s);
        // The archive holds one entry per sheet, named after the sheet plus .xlsx and holding only
        // that sheet. Two sheets give two entries, and entry [1] belongs to the second sheet.
        auto zip = ZipArchive::read(readFile(out));
        QVERIFY(zip);
        QCOMPARE(zip->entries().size(), 2);
        QCOMPARE(zip->entries()[1].name, u"备用|表.xlsx"_s);
        QCOMPARE(sheetNames(zip->entries()[1].data), QStringList{u"备用|表"_s});
    }

    void contactListsDeletesAndMergesInListOrder()
    {
        TestHost host;
        ExcelContact screen(host.services);
        QVERIFY(!screen.exportButton()->isEnabled());
        // Clear is enabled even while the list is empty.
        QVERIFY(screen.clearButton()->isEnabled());
        // `a` and `a2` share the file name 成绩.xlsx in different folders. The second one is
        // rejected as a duplicate by name, even though its contents differ.
        const QString a = putFile(host, u"a/成绩.xlsx"_s, classBook({u"一班"_s, u"二班"_s}));
        const QString a2 = putFile(host, u"b/成绩.xlsx"_s, classBook({u"其他"_s}));
        const QString b = putFile(host, u"B.xlsx"_s, classBook({u"二班"_s, u"三班"_s}));
        const QString bad = putFile(host, u"坏.xlsx"_s, "garbage");
        // Five picks in one go: a good file, garbage, a second good file, the duplicate, and a
        // .docx path that is never written. Only the two good, distinct files reach the table.
        host.dialogs.openManyAnswers.enqueue({a, bad, b, a2, host.resourceDir.filePath(u"x.docx"_s)});
        QTest::mouseClick(screen.dropArea(), Qt::LeftButton);
        // Loading starts asynchronously. Seeing the screen busy first keeps `settle` from
        // returning before the work has begun.
        QTRY_VERIFY(screen.isBusy());
        QVERIFY(settle(screen));
        QCOMPARE(column(screen.fileTable(), 0), (QStringList{u"成绩.xlsx"_s, u"B.xlsx"_s}));
        // The second column lists each file's sheets as bullet lines joined by newlines.
        QCOMPARE(screen.fileTable()->item(1, 1)->text(), u"• 二班\n• 三班"_s);
        QVERIFY(host.toastTexts().contains(u"文件名重复：成绩.xlsx"_s));
        QVERIFY(host.toastTexts().contains(u"上传失败，请检查表格文件是否正确：坏.xlsx"_s));
        QVERIFY(screen.exportButton()->isEnabled());

        const QString out = host.resourceDir.filePath(u"merged.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作簿合并.xlsx"_s);
        // The sheets are merged in list order. 二班 occurs in both files but appears only once,
        // giving 一班, 二班, 三班.
        QCOMPARE(sheetNames(readFile(out)), (QStringList{u"一班"_s, u"二班"_s, u"三班"_s}));

        // Deleting the first row makes the second file the base.
        auto *remove = screen.fileTable()->cellWidget(0, 2)->findChild<QPushButton *>(u"deleteButton"_s);
        // The delete button lives inside the row's cell widget and is found by its object name.
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // QTRY_COMPARE polls, so the row removal may complete after the click returns.
        QTRY_COMPARE(column(screen.fileTable(), 0), QStringList{u"B.xlsx"_s});
        QCOMPARE(host.toastTexts().last(), u"删除成功"_s);
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        // With B.xlsx now first and alone, the export holds only its sheets.
        QCOMPARE(sheetNames(readFile(out)), (QStringList{u"二班"_s, u"三班"_s}));

        // Clear acts at once, without a settle: the table empties, a toast appears and export is
        // disabled again.
        QTest::mouseClick(screen.clearButton(), Qt::LeftButton);
        QCOMPARE(screen.fileTable()->rowCount(), 0);
        QCOMPARE(host.toastTexts().last(), u"清空成功"_s);
        QVERIFY(!screen.exportButton()->isEnabled());
    }

    void sheetDivideRebuildsOnChangedOptionsOnly()
    {
        TestHost host;
        WorkSheetDivide screen(host.services);
        // The window must be active so that moving focus delivers real focus-out events. The
        // rebuilds below are triggered by leaving a box.
        QVERIFY(showActiveWindow(screen));
        QVERIFY(!screen.exportButton()->isEnabled() && !screen.previewButton()->isEnabled());
        // An export without a result.
        screen.headerBox()->setValue(2);
        screen.matchBox()->setFocus(); // the header box loses focus: remembered, nothing built
        // The header number is applied even with no file loaded, and no notification is produced.
        QCOMPARE(screen.appliedOptions().headerNumber, 2);
        QVERIFY(notificationTexts(host).isEmpty());

        // With no match text, loading a two-sheet file gives a notification about the empty match
        // and a result with the single sheet 原表.
        screen.dropArea()->takeFiles({putFile(host, u"s.xlsx"_s, classBook({u"名单"_s, u"另一张"_s}))});
        QVERIFY(settle(screen));
        QCOMPARE(notificationTexts(host), QStringList{u"匹配项无内容"_s});
        QCOMPARE(sheetNames(*screen.result()), QStringList{u"原表"_s});

        // Key 班级 with header row 2 splits rows 3 to 5 by class. The expected result is 原表 followed
        // by 一班 and 二班.
        typeInto(screen.matchBox(), u"班级"_s);
        screen.headerBox()->setFocus(); // the match box loses focus: rebuilt
        QTRY_VERIFY(!screen.isBusy());
        QVERIFY(settle(screen));
        QCOMPARE(notificationTexts(host).last(), u"生成成功"_s);
        QCOMPARE(sheetNames(*screen.result()), (QStringList{u"原表"_s, u"一班"_s, u"二班"_s}));
        // Records the notification count, so that leaving the box again without a change can be
        // shown to add nothing.
        const int shown = int(host.messages.notifications().size());
        screen.matchBox()->setFocus();
        screen.headerBox()->setFocus(); // left again without a change: nothing rebuilt
        // The short wait gives any unwanted rebuild time to start before the count is compared.
        QTest::qWait(50);
        QCOMPARE(int(host.messages.notifications().size()), shown);
        // At most three notifications may be visible at once, however many have been shown.
        QVERIFY(host.messages.visibleNotifications().size() <= 3);

        // The preview opens on the current result. The test waits for it to finish loading before
        // dismissing it.
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        QVERIFY(screen.previewDialog() && screen.previewDialog()->isOpen());
        QTRY_VERIFY(!screen.previewDialog()->preview()->isLoading());
        screen.previewDialog()->reject();

        const QString out = host.resourceDir.filePath(u"split.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        // There is no settle here, because the save dialog's request and the written bytes are
        // checked right after the click. The file must equal the result byte for byte.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作表拆分.xlsx"_s);
        QCOMPARE(readFile(out), *screen.result());
    }

    void sheetDivideLatestFileWins()
    {
        TestHost host;
        WorkSheetDivide screen(host.services);
        screen.headerBox()->setValue(2);
        screen.matchBox()->setText(u"班级"_s);
        // editingFinished is emitted directly because this window is never shown, so focus changes
        // would not trigger it.
        Q_EMIT screen.matchBox()->editingFinished();
        // Two files in quick succession: only the second one's result lands.
        screen.dropArea()->takeFiles({putFile(host, u"1.xlsx"_s, classBook({u"第一"_s}, u"第一份"_s))});
        // The first file's build is still running when the second arrives.
        QVERIFY(screen.isBusy());
        // The second file is pushed straight through the drop area's fileLoaded signal, without
        // going through disk or a dialog.
        Q_EMIT screen.dropArea()->fileLoaded(u"2.xlsx"_s, classBook({u"第二"_s}, u"第二份"_s));
        QVERIFY(settle(screen));
        // The extra wait lets a late result from the first file land, if one were coming. Only one
        // success notification and the second file's title in A1 are allowed.
        QTest::qWait(100);
        QCOMPARE(notificationTexts(host), QStringList{u"生成成功"_s});
        QCOMPARE(sheetNames(*screen.result()), (QStringList{u"原表"_s, u"一班"_s, u"二班"_s}));
        auto wb = loadWorkbook(*screen.result());
        QVERIFY(wb);
        QCOMPARE(wb->sheetAt(0)->cellValue(1, 1).plainText(), u"第二份"_s); // the second file's first sheet
    }

    void sheetContactBuildsAndRebuildsOnTheCheckBox()
    {
        TestHost host;
        WorkSheetContact screen(host.services);
        QCOMPARE(screen.widthBox()->text(), u"根据第一张表设置列宽"_s);
        // Toggling the checkbox with no file only stores the option, so no toast appears.
        screen.widthBox()->setChecked(true); // no file: only remembered
        QVERIFY(host.toastTexts().isEmpty());
        screen.dropArea()->takeFiles({putFile(host, u"s.xlsx"_s, classBook({u"名单"_s, u"另一张"_s}))});
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), QStringList{u"生成成功"_s});
        // Unchecking with a file loaded rebuilds the result, which adds a second success toast.
        screen.widthBox()->setChecked(false);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), (QStringList{u"生成成功"_s, u"生成成功"_s}));
        auto wb = loadWorkbook(*screen.result());
        QVERIFY(wb);
        // The sheets are stacked into the first sheet: five rows from 名单, then the single A1 cell
        // of 另一张 in row 6.
        QCOMPARE(wb->sheetAt(0)->lastRow(), 6);
        QCOMPARE(wb->sheetAt(0)->cellValue(6, 1).plainText(), u"另一张"_s);

        // An unreadable file keeps the result.
        const QByteArray before = *screen.result();
        // An unreadable file gives the failure toast and leaves the earlier result bytes
        // unchanged.
        screen.dropArea()->takeFiles({putFile(host, u"bad.xlsx"_s, "bad")});
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"上传失败，请检查表格文件是否正确"_s);
        QCOMPARE(*screen.result(), before);

        const QString out = host.resourceDir.filePath(u"m.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        // The success toast and the default name are checked right after the click, with no settle
        // in between.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作表合并.xlsx"_s);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
    }

    void renameOffersTheListAndAppliesPastedNames()
    {
        TestHost host;
        WorksheetRename screen(host.services);
        QVERIFY(showActiveWindow(screen));
        QCOMPARE(screen.namesButton()->text(), u"工作表名数据"_s);
        // Export is disabled before any file is loaded, so the click produces no toast.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton); // disabled: nothing happens
        QVERIFY(host.toastTexts().isEmpty());

        screen.dropArea()->takeFiles({putFile(host, u"m.xlsx"_s, classBook({u"一月"_s, u"二月"_s, u"三月"_s}))});
        QVERIFY(settle(screen));
        // Loading a file already reports success, even before any names are pasted.
        QCOMPARE(host.toastTexts(), QStringList{u"修改成功"_s});
        // Column 2 starts out with the current sheet names.
        QCOMPARE(column(screen.nameTable(), 2), (QStringList{u"一月"_s, u"二月"_s, u"三月"_s}));
        // The expected listing is a header row, then one row per sheet with a one-based index, the
        // current name and an empty new name, with lines joined by CRLF.
        const QString listed = u"序号\t当前表名\t修改后表名\r\n1\t一月\t\r\n2\t二月\t\r\n3\t三月\t"_s;
        QTest::mouseClick(screen.namesButton(), Qt::LeftButton);
        QVERIFY(screen.namesDialog()->isOpen());
        // Turns every LF into CRLF and then collapses \r\r into \r. This way the dialog text
        // compares equal to `listed` whether it uses LF or CRLF.
        QCOMPARE(screen.namesDialog()->text().replace(u"\n"_s, u"\r\n"_s).replace(u"\r\r"_s, u"\r"_s), listed);
        QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"复制成功"_s);
        QVERIFY(host.clipboard.content && host.clipboard.content->contains(u"当前表名"_s));

        // A clash: the toast names the sheet, the result stays the file as added.
        screen.namesDialog()->setText(u"当前表名\t修改后表名\n一月\tX\n二月\tX"_s);
        // Both sheets are renamed to X. The toast names sheet 1 as the clash, and the whole batch
        // is rejected.
        QTest::mouseClick(screen.namesDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"修改后表名：\"X\" 与第1张表冲突"_s);
        QCOMPARE(sheetNames(*screen.result()), (QStringList{u"一月"_s, u"二月"_s, u"三月"_s}));
        // The table shows the names the export writes: none of the batch, not the first X.
        QCOMPARE(column(screen.nameTable(), 2), (QStringList{u"一月"_s, u"二月"_s, u"三月"_s}));

        // The second paste lists only 一月 and 三月, so 二月 keeps its name. The result is A, 二月, B.
        QTest::mouseClick(screen.namesButton(), Qt::LeftButton);
        screen.namesDialog()->setText(u"当前表名\t修改后表名\n一月\tA\n三月\tB"_s);
        QTest::mouseClick(screen.namesDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"修改成功"_s);
        QCOMPARE(column(screen.nameTable(), 2), (QStringList{u"A"_s, u"二月"_s, u"B"_s}));

        const QString out = host.resourceDir.filePath(u"r.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        // The exported file carries the renamed sheets in their original order.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作表名批量修改.xlsx"_s);
        QCOMPARE(sheetNames(readFile(out)), (QStringList{u"A"_s, u"二月"_s, u"B"_s}));
    }

    void formulasIntoSheetsNotInTheResultAreNotified()
    {
        // 汇总!B2 refers to 一班 and holds no shown value, as files written by scripts do.
        Workbook wb;
        // 汇总 is added first and 一班 second. B2 gets a formula that refers to 一班 but has no stored
        // value.
        Worksheet &total = **wb.addSheet(CellValue::text(u"汇总"_s));
        (void)wb.addSheet(CellValue::text(u"一班"_s));
        total.setCellValue(1, 1, CellValue::text(u"班级"_s));
        total.setCellValue(2, 1, CellValue::text(u"甲"_s));
        total.setCellValue(2, 2, CellValue::formula(u"一班!C2*2"_s));
        const QByteArray book = saveWorkbook(wb).value_or(QByteArray());
        // %1 is filled with the name of the sheet in which the formula ends up in each tool's
        // output.
        const QString warned =
            u"工作表“%1”的单元格 B2 引用了不在此文件中的工作表“一班”，且没有可显示的值，已保留原公式"_s;

        TestHost host;
        // Dividing puts 汇总 in a file of its own, without 一班, so one warning naming 汇总 is expected
        // alongside the export success.
        ExcelDivide divide(host.services);
        divide.dropArea()->takeFiles({putFile(host, u"班级.xlsx"_s, book)});
        QVERIFY(settle(divide));
        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"out.zip"_s));
        QTest::mouseClick(divide.exportButton(), Qt::LeftButton);
        QVERIFY(settle(divide));
        QCOMPARE(notificationTexts(host), QStringList{warned.arg(u"汇总"_s)});
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);

        // The host is shared by the three screens, so the history is cleared before each one to
        // keep its notifications apart.
        host.messages.clearHistory();
        // The stacked result sheet is named Sheet1, so the warning names it. The formula text is
        // kept as written in B2.
        WorkSheetContact contact(host.services);
        contact.dropArea()->takeFiles({putFile(host, u"s.xlsx"_s, book)});
        QVERIFY(settle(contact));
        QCOMPARE(notificationTexts(host), QStringList{warned.arg(u"Sheet1"_s)});
        QCOMPARE(host.toastTexts(), QStringList{u"生成成功"_s});
        auto merged = loadWorkbook(*contact.result());
        QVERIFY(merged);
        QCOMPARE(merged->sheetAt(0)->cellValue(2, 2).formulaText(), u"一班!C2*2"_s);

        host.messages.clearHistory();
        // With 班级 in A1 as the key column, the one data row makes a sheet named 甲. Both 原表 and 甲
        // carry the formula, so two warnings come before the success notification.
        WorkSheetDivide divideSheet(host.services);
        divideSheet.matchBox()->setText(u"班级"_s);
        Q_EMIT divideSheet.matchBox()->editingFinished();
        divideSheet.dropArea()->takeFiles({putFile(host, u"d.xlsx"_s, book)});
        QVERIFY(settle(divideSheet));
        QCOMPARE(notificationTexts(host), (QStringList{warned.arg(u"原表"_s), warned.arg(u"甲"_s), u"生成成功"_s}));
    }

private:
    // Shows the widget at 900×700 and waits until it is the active window. It returns false if
    // activation never happens, for tests that depend on focus.
    static bool showActiveWindow(QWidget &w)
    {
        w.resize(900, 700);
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(WorkbookToolsScreensTest)
#include "WorkbookToolsScreensTest.moc"
