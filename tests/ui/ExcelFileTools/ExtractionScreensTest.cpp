// The two extraction screens driven as a user would: rules through the rules dialog (typed,
// checked on focus loss, imported and exported), files through the drop area, the option
// check boxes, deleting documents, export and preview through the fake dialogs, and the toasts.
#include "app/ToolTable.h"
#include "ExcelFileTools/screens/CellRulesDialog.h"
#include "frame/ToolRegistry.h"
#include "ExcelFileTools/screens/GetDocxTableData.h"
#include "ExcelFileTools/screens/GetWorksheetData.h"
#include "ExcelFileTools/screens/GrowingTextBox.h"
#include "ExcelFileTools/screens/LabelRulesDialog.h"
#include "ExcelFileTools/screens/PagedRowTable.h"
#include "ExcelFileTools/screens/RuleField.h"
#include "core/docx/TableTreeReader.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/zip/ZipArchive.h"
#include "support/Fakes.h"
#include "support/TestFiles.h"
#include "ui/ConfirmBubble.h"
#include "ui/FileDropArea.h"
#include "ui/Pager.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/WorkbookPreview.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// Resizes, shows and activates the widget, then waits until it is the active window. Returns false
// if activation never happens, so every caller wraps it in QVERIFY. The focus-loss checks and
// mouse clicks below rely on an active window; the default size is 1000x800.
bool showActive(QWidget &widget, QSize size = {1000, 800})
{
    widget.resize(size);
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
}

// Sends each QChar as its own key click with Qt::Key_unknown and the character as event text, so
// the box gets typed input rather than setPlainText. The events go straight to `widget`, whichever
// widget holds the focus.
void typeInto(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Unpacks a sample archive of the assets into `dir`; gives the paths of its files.
QStringList unpackSample(const QString &name, const QString &dir)
{
    // Reads from the Qt resource tree under ":/files/". An unopenable resource or an unparsable
    // archive gives an empty list, so the callers' size checks fail instead of the test crashing.
    QFile f(u":/files/"_s + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    auto zip = ZipArchive::read(f.readAll());
    if (!zip)
        return {};
    QStringList paths;
    // Each entry is written to dir/name, and the returned paths keep the archive's entry order.
    for (const ZipEntry &e : zip->entries()) {
        const QString path = dir + u'/' + e.name;
        writeFile(path, e.data);
        paths << path;
    }
    return paths;
}

// Gives the first path in list order that ends with `suffix`, or an empty string when none does.
QString firstEnding(const QStringList &paths, const QString &suffix)
{
    for (const QString &p : paths) {
        if (p.endsWith(suffix))
            return p;
    }
    return {};
}

// The row count of the first sheet of a workbook file (-1 when it does not load).
int resultRows(const QByteArray &bytes)
{
    // rowsWithValues counts the header row too: three documents give 4 rows and two give 3 further
    // down.
    auto workbook = loadWorkbook(bytes);
    return workbook ? int(workbook->sheetAt(0)->rowsWithValues().size()) : -1;
}

// Clicks "删除" in row `row` of the documents table; gives the confirmation that opened.
ConfirmBubble *askDeleteRow(GetDocxTableData &screen, int row)
{
    // Column 2 of each documents-table row holds its delete button. After the click, every
    // ConfirmBubble child is scanned for the visible one, and nullptr is returned when none is
    // shown so the caller can QVERIFY it.
    QTest::mouseClick(qobject_cast<QPushButton *>(screen.documentsTable()->cellWidget(row, 2)), Qt::LeftButton);
    for (ConfirmBubble *b : screen.findChildren<ConfirmBubble *>()) {
        if (b->isVisible())
            return b;
    }
    return nullptr;
}

QString bubbleQuestion(ConfirmBubble *bubble)
{
    // The question is taken from the first label, in child order, whose objectName is not
    // "confirmIcon".
    for (QLabel *l : bubble->findChildren<QLabel *>()) {
        if (l->objectName() != u"confirmIcon"_s)
            return l->text();
    }
    return {};
}

// Joins each document's index and file name, e.g. "1 表单1.docx", so order and numbering are
// compared in one QStringList.
QStringList documentNames(const GetDocxTableData &screen)
{
    QStringList names;
    for (const DocumentEntry &d : screen.documents())
        names << u"%1 %2"_s.arg(d.index).arg(d.fileName);
    return names;
}

} // namespace

// Each private slot runs as one QtTest case and builds its own TestHost, so the fake dialog queues
// and toast lists start empty in every case.
class ExtractionScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each route is looked up in the tool table and built through ToolRegistry. The unique_ptrs
    // delete the screens at scope end, and qobject_cast confirms the concrete type behind each
    // route.
    void menuRoutesOpenTheScreens()
    {
        TestHost host;
        std::unique_ptr<QWidget> sheets(
            ToolRegistry::createScreen(*tolvaneTools().findRoute(u"/ExcelFileTools/GetWorksheetData"_s), host.frame));
        std::unique_ptr<QWidget> documents(
            ToolRegistry::createScreen(*tolvaneTools().findRoute(u"/ExcelFileTools/GetDocxTableData"_s), host.frame));
        QVERIFY(qobject_cast<GetWorksheetData *>(sheets.get()));
        QVERIFY(qobject_cast<GetDocxTableData *>(documents.get()));
    }

    void worksheetRulesAreCheckedOnFocusLossAndConfirm()
    {
        TestHost host;
        GetWorksheetData screen(host.services);
        QVERIFY(showActive(screen));
        // The dialog pointer is taken before opening; the same dialog object serves every later
        // open of the rules button.
        CellRulesDialog *dialog = screen.rulesDialog();
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        QVERIFY(dialog->isOpen());
        // 80% of the window wide.
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QCOMPARE(dialog->entries().size(), 2);

        RuleField *title0 = dialog->titleField(0);
        RuleField *cell0 = dialog->cellField(0);
        QVERIFY(title0 && cell0);
        // Focus is set before typing so that the next focus change triggers the check on the title
        // box.
        title0->box()->setFocus();
        typeInto(title0->box(), u"姓名"_s);
        cell0->box()->setFocus(); // the title box loses the focus: checked
        QCOMPARE(title0->message(), QString());
        // Lowercase "c2" is rejected as a cell coordinate, while the same cell typed as "C2"
        // further down is accepted.
        typeInto(cell0->box(), u"c2"_s);
        // Moving the focus to the second title is what checks the cell box just typed into.
        dialog->titleField(1)->box()->setFocus();
        QCOMPARE(cell0->message(), u"请输入正确的单元格坐标，如A1、B1等"_s);
        QVERIFY(cell0->box()->hasError());
        // The second title repeats the first, and no focus change follows, so only the confirm
        // click below reveals the duplicate.
        typeInto(dialog->titleField(1)->box(), u"姓名"_s);

        // Confirm checks every rule and stays open while any is wrong.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(dialog->isOpen());
        // Both rows sharing the title are marked, and the empty cell of row 1 gets a different
        // message from the format error on row 0.
        QCOMPARE(dialog->titleField(0)->message(), u"列标题重复"_s);
        QCOMPARE(dialog->titleField(1)->message(), u"列标题重复"_s);
        QCOMPARE(dialog->cellField(1)->message(), u"请输入单元格坐标"_s);

        // A file is refused while the rules are wrong.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Cancel closes the dialog without applying the rows, yet the screen still treats the
        // rules as wrong.
        QVERIFY(!dialog->isOpen());
        // The one-byte file is refused before any work starts, so the screen never becomes busy.
        screen.addFile(u"a.xlsx"_s, QByteArray("x"));
        QCOMPARE(host.toastTexts().last(), u"请先检查规则是否有误"_s);
        QVERIFY(!screen.isBusy());

        // Exporting wrong rules is refused; deleting renumbers and says so.
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"导出失败，请检查规则是否有误"_s);
        // An empty saveRequests list shows that no save dialog was even asked for.
        QVERIFY(host.dialogs.saveRequests.isEmpty());
        // Column 3 of the rules table holds each row's delete button. Removing row 1 takes away
        // both the duplicate and the empty cell, leaving only row 0 with its lowercase cell.
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog->table()->cellWidget(1, 3)), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"删除成功"_s);
        QCOMPARE(dialog->entries().size(), 1);
        // setPlainText changes the text without a focus change; the confirm click that follows
        // checks it anyway.
        dialog->cellField(0)->box()->setPlainText(u"C2"_s);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(!dialog->isOpen());
        // rules() returns only what the last successful confirm applied, here the single title and
        // cell pair.
        QCOMPARE(screen.rulesDialog()->rules(), (QList<CellRule>{{u"姓名"_s, u"C2"_s}}));
    }

    void worksheetSampleFromImportToExport()
    {
        TestHost host;
        GetWorksheetData screen(host.services);
        QVERIFY(showActive(screen));
        // Export stays disabled until a file has produced a result.
        QVERIFY(!screen.exportButton()->isEnabled());
        const QString dir = host.resourceDir.filePath(u"sample"_s);
        const QStringList files = unpackSample(u"工作表数据提取_示例文件.zip"_s, dir);
        // The sample archive holds exactly two files: one .json rules file and one .xlsx workbook.
        QCOMPARE(files.size(), 2);

        // The example archive is offered byte for byte.
        const QString samplePath = host.resourceDir.filePath(u"saved.zip"_s);
        // The fake save dialog answers with the queued path. The screen then writes the bundled
        // asset there, which is compared byte for byte below.
        host.dialogs.saveAnswers.enqueue(samplePath);
        QTest::mouseClick(screen.sampleButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作表数据提取_示例文件.zip"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"保存示例文件"_s);
        QFile asset(u":/files/工作表数据提取_示例文件.zip"_s);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QCOMPARE(readFile(samplePath), asset.readAll());
        QCOMPARE(host.toastTexts().last(), u"下载成功"_s);

        // Import the rules file.
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        // The open-dialog answer must be queued before the import click, since the fake dialog
        // answers from the queue.
        host.dialogs.openAnswers.enqueue(firstEnding(files, u".json"_s));
        QTest::mouseClick(screen.rulesDialog()->importButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"导入成功"_s);
        QCOMPARE(screen.rulesDialog()->rules().size(), 8);
        QTest::mouseClick(screen.rulesDialog()->okButton(), Qt::LeftButton);
        QVERIFY(!screen.rulesDialog()->isOpen());

        // A file that is no workbook is refused.
        const QString bad = host.resourceDir.filePath(u"bad.xlsx"_s);
        writeFile(bad, "not a workbook");
        // The spy is created before the first drop so no emission is missed. Each later wait on
        // the same spy waits for a new workDone.
        QSignalSpy done(&screen, &GetWorksheetData::workDone);
        screen.dropArea()->takeFiles({bad});
        QVERIFY(done.wait(10000));
        QCOMPARE(host.toastTexts().last(), u"上传失败，请检查表格文件是否正确"_s);
        // A failed load leaves no file name behind on a fresh screen.
        QVERIFY(screen.loadedFileName().isEmpty());

        screen.dropArea()->takeFiles({firstEnding(files, u".xlsx"_s)});
        // Straight after takeFiles the work is still running: the screen reports busy and the drop
        // area refuses further files.
        QVERIFY(screen.isBusy());
        QVERIFY(!screen.dropArea()->isEnabled());
        QVERIFY(done.wait(10000));
        QCOMPARE(host.toastTexts().last(), u"上传成功"_s);
        QCOMPARE(screen.loadedFileName(), u"表格数据.xlsx"_s);
        QVERIFY(screen.findChild<QLabel *>(u"loadedMark"_s)->isVisible());
        QVERIFY(screen.exportButton()->isEnabled());
        QVERIFY(screen.result());
        // The result is workbook bytes whose first sheet has 10 rows with values. The export below
        // must give the same count.
        QCOMPARE(resultRows(*screen.result()), 10);

        // The same bad file now leaves the loaded one in place.
        screen.dropArea()->takeFiles({bad});
        QVERIFY(done.wait(10000));
        QCOMPARE(screen.loadedFileName(), u"表格数据.xlsx"_s);
        QVERIFY(screen.result());

        // An option rebuilds the result.
        screen.showOrderBox()->setChecked(false);
        QVERIFY(done.wait(10000));
        auto workbook = loadWorkbook(*screen.result());
        QVERIFY(workbook);
        QCOMPARE(workbook->sheetAt(0)->cellValue(1, 1).plainText(), u"姓名"_s);

        // Export.
        const QString out = host.resourceDir.filePath(u"out.xlsx"_s);
        // The queued path answers the export's save dialog. Its default name and title are checked
        // before the written file is read back.
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"工作表数据提取.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"导出文件"_s);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        QCOMPARE(resultRows(readFile(out)), 10);

        // Export the rules in their file form.
        const QString rulesOut = host.resourceDir.filePath(u"rules.json"_s);
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        host.dialogs.saveAnswers.enqueue(rulesOut);
        // The exported rules must equal the imported JSON byte for byte, so import followed by
        // export keeps the file form exactly.
        QTest::mouseClick(screen.rulesDialog()->exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"导出规则.json"_s);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        QCOMPARE(readFile(rulesOut), readFile(firstEnding(files, u".json"_s)));
        // Cancel closes the rules dialog so the preview button is reachable.
        QTest::mouseClick(screen.rulesDialog()->cancelButton(), Qt::LeftButton);

        // The preview shows the result.
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        QVERIFY(screen.previewDialog() && screen.previewDialog()->isOpen());
        // The preview is handed exactly the bytes of the current result.
        QCOMPARE(screen.previewDialog()->preview()->bytes(), *screen.result());
    }

    void worksheetWithEveryTakenSheetHiddenHasNoResult()
    {
        TestHost host;
        GetWorksheetData screen(host.services);
        // Our writer keeps one sheet visible; other programs may not: hide it in the file itself.
        auto zip = ZipArchive::read(*saveWorkbook(makeBlankWorkbook()));
        QVERIFY(zip);
        QList<ZipEntry> entries = zip->entries();
        for (ZipEntry &e : entries) {
            // The edit adds the hidden state right after the exact text sheetId="1". The load
            // check below fails early if that text was not found.
            if (e.name == u"xl/workbook.xml")
                e.data.replace("sheetId=\"1\"", "sheetId=\"1\" state=\"hidden\"");
        }
        const QByteArray hidden = *ZipArchive::write(entries);
        auto check = loadWorkbook(hidden);
        QVERIFY(check && check->sheetAt(0)->state() == SheetState::Hidden);
        QSignalSpy done(&screen, &GetWorksheetData::workDone);
        // No rules and no shown window are needed here; addFile feeds the bytes straight to the
        // screen.
        screen.addFile(u"hidden.xlsx"_s, hidden);
        QVERIFY(done.wait(10000));
        QVERIFY(!screen.result());
        // contains rather than last, because other toasts may follow this one.
        QVERIFY(host.toastTexts().contains(u"没有可提取的工作表（所有工作表均已隐藏）"_s));
        // With no result, export is refused and no save dialog is asked for.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"导出失败。请检查文件是否正确"_s);
        QVERIFY(host.dialogs.saveRequests.isEmpty());
        // Taking hidden sheets too gives a result.
        screen.onlyVisibleBox()->setChecked(false);
        QVERIFY(done.wait(10000));
        QVERIFY(screen.result());
    }

    void documentsFromDropToExportAndDeletion()
    {
        TestHost host;
        GetDocxTableData screen(host.services);
        QVERIFY(showActive(screen));
        const QString dir = host.resourceDir.filePath(u"sample"_s);
        const QStringList files = unpackSample(u"文档表格数据提取_示例文件.zip"_s, dir);
        // The archive holds the rules .json and three .docx forms.
        QCOMPARE(files.size(), 4);

        // Rules: import, then one typed rule checked on focus loss.
        LabelRulesDialog *dialog = screen.rulesDialog();
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        QVERIFY(dialog->isOpen());
        // The note under the rules says values are taken from the cell to the right of each label.
        QVERIFY(dialog->findChild<QLabel *>(u"rulesNote"_s)->text()
                == u"注意：提取的逻辑为匹配对应标签名右边一格的单元格"_s);
        host.dialogs.openAnswers.enqueue(firstEnding(files, u".json"_s));
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"导入成功"_s);
        // The import replaces the dialog's rules with the file's three labels. The added fourth
        // row is at index 3.
        QCOMPARE(dialog->rules().size(), 3);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        RuleField *fourth = dialog->labelField(3);
        QVERIFY(fourth);
        fourth->box()->setFocus();
        // The typed label repeats one of the imported labels.
        typeInto(fourth->box(), u"邮箱"_s);
        // Moving the focus to the same row's strict check box is enough to check the label box.
        dialog->strictBox(3)->setFocus();
        QCOMPARE(fourth->message(), u"列标题重复"_s);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(dialog->isOpen());
        // The label is mended without a focus change, and strict is turned on. The confirm click
        // then checks all rows and applies them as one LabelRule.
        fourth->box()->setPlainText(u"地址"_s);
        dialog->strictBox(3)->setChecked(true);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(!dialog->isOpen());
        QCOMPARE(dialog->rules().last(), (LabelRule{u"地址"_s, true}));

        // Three forms and one broken file in one drop.
        const QString bad = dir + u"/坏文件.docx"_s;
        writeFile(bad, "no document");
        QStringList dropped;
        for (const QString &f : files) {
            if (f.endsWith(u".docx"))
                dropped << f;
        }
        // Inserting it at position 1 places it between the forms; the documents keep the drop
        // order without it.
        dropped.insert(1, bad);
        QSignalSpy done(&screen, &GetDocxTableData::workDone);
        screen.dropArea()->takeFiles(dropped);
        QVERIFY(screen.isBusy());
        // The completion toast comes once the whole drop is read. The failure toast names the
        // broken file by its name.
        QTRY_VERIFY_WITH_TIMEOUT(host.toastTexts().contains(u"上传完成"_s), 10000);
        QVERIFY(host.toastTexts().contains(
            u"坏文件.docx 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s));
        // Only the three readable forms are listed.
        QCOMPARE(screen.documents().size(), 3);
        // The result is built after the upload finishes, so it needs its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(screen.result().has_value(), 10000);
        QVERIFY(!screen.isBusy());
        // 4 rows: the header plus one per document.
        QCOMPARE(resultRows(*screen.result()), 4);
        {
            auto workbook = loadWorkbook(*screen.result());
            QVERIFY(workbook);
            const Worksheet &sheet = *workbook->sheetAt(0);
            // The added label's column is 5, with the file name after it in 6, and the first data
            // row has a value under the added label.
            QCOMPARE(sheet.cellValue(1, 5).plainText(), u"地址"_s);
            QCOMPARE(sheet.cellValue(1, 6).plainText(), u"文件名"_s);
            QVERIFY(!sheet.cellValue(2, 5).plainText().isEmpty());
        }

        // The first picture of the tables as a column of its own.
        screen.firstImageBox()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen.result().has_value(), 10000);
        {
            auto workbook = loadWorkbook(*screen.result());
            QVERIFY(workbook);
            QCOMPARE(workbook->cellImages().size(), 3);
            QCOMPARE(workbook->sheetAt(0)->cellValue(1, 6).plainText(), u"表格内第一张图片"_s);
        }

        // Deleting asks first, in a bubble by the row's "删除"; a refusal keeps the document.
        auto *remove = qobject_cast<QPushButton *>(screen.documentsTable()->cellWidget(1, 2));
        ConfirmBubble *bubble = askDeleteRow(screen, 1);
        QVERIFY(bubble);
        QCOMPARE(bubbleQuestion(bubble), u"确定要删除此行吗？"_s);
        QVERIFY(host.dialogs.confirmTexts.isEmpty()); // no message box
        // The bubble must start at or below the button's bottom edge, at most 12 pixels lower, and
        // overlap it horizontally.
        const QRect button(remove->mapToGlobal(QPoint(0, 0)), remove->size());
        const QRect asked = bubble->frameGeometry();
        QVERIFY2(asked.top() >= button.bottom() && asked.top() - button.bottom() <= 12,
                 "the bubble opens just under 删除");
        QVERIFY(asked.left() <= button.right() && asked.right() >= button.left());
        // Cancelling the bubble leaves all three documents.
        QTest::mouseClick(bubble->cancelButton(), Qt::LeftButton);
        QCOMPARE(screen.documents().size(), 3);
        // The name is read before deleting because the success toast names the removed document.
        const QString second = screen.documents()[1].fileName;
        bubble = askDeleteRow(screen, 1);
        QVERIFY(bubble);
        QTest::mouseClick(bubble->confirmButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), second + u" 删除成功"_s);
        QCOMPARE(screen.documents().size(), 2);
        // The former third document is renumbered from 3 to 2.
        QCOMPARE(screen.documents()[1].index, 2);
        // Deleting starts a rebuild of the result.
        QTRY_VERIFY_WITH_TIMEOUT(screen.result().has_value(), 10000);

        const QString out = host.resourceDir.filePath(u"out.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"文档表格数据提取.xlsx"_s);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        // Two documents left: 3 rows with the header.
        QCOMPARE(resultRows(readFile(out)), 3);

        // Clearing removes every document without a message; nothing is left to export.
        const int toasts = int(host.toastTexts().size());
        QTest::mouseClick(screen.clearButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().size(), toasts);
        QVERIFY(screen.documents().isEmpty());
        QVERIFY(!screen.result());
        QVERIFY(!screen.exportButton()->isEnabled());
        screen.exportButton()->setEnabled(true); // even when reached, nothing from before is exported
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        // With no result left, export is refused even when the button is clicked.
        QCOMPARE(host.toastTexts().last(), u"下载失败。请检查文件是否正确"_s);
    }

    void documentsJoinInTheOrderGivenWhateverOrderTheirReadingEnds()
    {
        TestHost host;
        GetDocxTableData screen(host.services);
        QVERIFY(showActive(screen));
        // A fresh screen has nothing to export or preview.
        QVERIFY(!screen.exportButton()->isEnabled());
        QVERIFY(!screen.previewButton()->isEnabled());

        const QStringList files =
            unpackSample(u"文档表格数据提取_示例文件.zip"_s, host.resourceDir.filePath(u"sample"_s));
        const QString form = firstEnding(files, u".docx"_s);
        // The readings end when the test says so: each hand-over gets a promise of its own.
        std::vector<std::unique_ptr<QPromise<Result<DocxNode>>>> readings;
        QList<QByteArray> given;
        screen.setTreeReader([&](const QByteArray &bytes) {
            readings.push_back(std::make_unique<QPromise<Result<DocxNode>>>());
            readings.back()->start();
            given << bytes;
            return readings.back()->future();
        });
        // Finishing index i feeds the real tree reader the bytes handed over at that index and
        // finishes its promise. Only then does the screen get that reading.
        auto finish = [&](int i) {
            readings[i]->addResult(readTableTree(given[i]));
            readings[i]->finish();
        };

        // Only the broken file has different bytes; the other three share the form's bytes and
        // differ only by name.
        const QStringList picked{u"表单1.docx"_s, u"表单2.docx"_s, u"坏文件.docx"_s, u"模板.docx"_s};
        const QString dir = host.resourceDir.filePath(u"picked"_s);
        QDir().mkpath(dir);
        QStringList paths;
        for (const QString &name : picked) {
            paths << dir + u'/' + name;
            writeFile(paths.last(), name == u"坏文件.docx"_s ? QByteArray("no document") : readFile(form));
        }
        // Clicking the drop area opens the fake multi-file dialog, answered with these four paths
        // in this order.
        host.dialogs.openManyAnswers.enqueue(paths);
        QTest::mouseClick(screen.dropArea(), Qt::LeftButton);
        // All four readers are started at once, before any reading ends.
        QCOMPARE(int(readings.size()), 4); // every document is read at once
        QVERIFY(screen.isBusy());

        // The last one ends first, then the first, the broken one and the second.
        for (int i : {3, 0, 2, 1})
            finish(i);
        QTRY_VERIFY_WITH_TIMEOUT(host.toastTexts().contains(u"上传完成"_s), 10000);
        // Numbering follows the handed-over order and skips the broken file with no gap: 1 to 3.
        QCOMPARE(documentNames(screen), (QStringList{u"1 表单1.docx"_s, u"2 表单2.docx"_s, u"3 模板.docx"_s}));
        QVERIFY(host.toastTexts().contains(
            u"坏文件.docx 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s));
        // Only one completion toast for the whole drop, however the readings end.
        QCOMPARE(host.toastTexts().count(u"上传完成"_s), 1);
        QVERIFY(!screen.isBusy());
        QVERIFY(screen.exportButton()->isEnabled());
        QVERIFY(screen.previewButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(screen.result().has_value(), 10000);
        // 4 rows again: the header plus the three documents.
        QCOMPARE(resultRows(*screen.result()), 4);

        // A second drop while the first of it is still being read keeps its order too.
        screen.dropArea()->takeFiles({paths[1], paths[0]});
        finish(5);
        QCoreApplication::processEvents();
        QCOMPARE(screen.documents().size(), 3); // 表单1 waits for 表单2, handed over before it
        finish(4);
        // Finishing reading 4 releases both waiting documents.
        QTRY_COMPARE(screen.documents().size(), 5);
        // Numbering continues from 4 in the handed-over order.
        QCOMPARE(documentNames(screen).mid(3), (QStringList{u"4 表单2.docx"_s, u"5 表单1.docx"_s}));
    }

    void rulesDialogFitsTheWindowWithItsButtonsInView_data()
    {
        // Each row gives the window size and whether the rules list must scroll at that size.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("mustScroll");
        QTest::newRow("600x600") << QSize(600, 600) << true;
        QTest::newRow("800x600") << QSize(800, 600) << true;
        QTest::newRow("1280x800") << QSize(1280, 800) << false;
    }

    // Eight rules at 20 a page: the list scrolls inside the dialog where the window is small,
    // and "取消" and "确定" stay inside the window, where a click reaches them.
    void rulesDialogFitsTheWindowWithItsButtonsInView()
    {
        QFETCH(QSize, size);
        QFETCH(bool, mustScroll);
        TestHost host;
        GetWorksheetData screen(host.services);
        QVERIFY(showActive(screen, size));
        CellRulesDialog *dialog = screen.rulesDialog();
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        // A page size of 20 keeps all eight rules on one page, so only the window size decides
        // scrolling.
        dialog->table()->pager()->setPageSize(20);
        for (int i = 0; i < 8; ++i)
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Each button must lie fully inside the screen, and childAt at its centre must be the
        // button itself, so nothing covers it.
        for (QPushButton *button : {dialog->okButton(), dialog->cancelButton()}) {
            const QRect at(button->mapTo(&screen, QPoint(0, 0)), button->size());
            QVERIFY2(screen.rect().contains(at), qPrintable(button->text()));
            QCOMPARE(screen.childAt(at.center()), button);
        }
        PagedRowTable *table = dialog->table();
        // The table is given at least its minimum size hint instead of being squashed to fit.
        QVERIFY(table->height() >= table->minimumSizeHint().height()); // no box squashed
        // A scroll bar maximum above zero means the list really scrolls.
        if (mustScroll)
            QVERIFY(dialog->rulesScroll()->verticalScrollBar()->maximum() > 0);
        // The last rule can be scrolled to and typed into.
        RuleField *last = dialog->titleField(7);
        QVERIFY(last);
        last->box()->setFocus();
        // After ensureWidgetVisible, the box's rectangle mapped into the viewport must lie fully
        // within it.
        dialog->rulesScroll()->ensureWidgetVisible(last);
        QVERIFY(dialog->rulesScroll()->viewport()->rect().contains(
            QRect(last->box()->mapTo(dialog->rulesScroll()->viewport(), QPoint(0, 0)), last->box()->size())));
    }

    // Validation messages take a room kept for them: the buttons do not move under the
    // pointer. A mended duplicate clears the other rule's mark at once.
    void ruleMarksMoveNothingAndFollowEveryTitle()
    {
        TestHost host;
        GetWorksheetData screen(host.services);
        QVERIFY(showActive(screen, {800, 600}));
        CellRulesDialog *dialog = screen.rulesDialog();
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The OK button's position is recorded before any message is shown.
        const QPoint ok = dialog->okButton()->mapTo(&screen, QPoint(0, 0));

        dialog->titleField(0)->box()->setFocus();
        typeInto(dialog->titleField(0)->box(), u"姓名"_s);
        dialog->titleField(1)->box()->setFocus();
        typeInto(dialog->titleField(1)->box(), u"姓名"_s);
        // Leaving the second title checks it, and the first title, which now shares the text, is
        // marked at the same time.
        dialog->cellField(1)->box()->setFocus();
        QCOMPARE(dialog->titleField(1)->message(), u"列标题重复"_s);
        QCOMPARE(dialog->titleField(0)->message(), u"列标题重复"_s); // it shares the title now
        QCOMPARE(dialog->cellField(0)->message(), QString());        // not checked yet: no mark
        QCoreApplication::processEvents();
        // Messages appear in space already reserved for them, so the button stays where it was.
        QCOMPARE(dialog->okButton()->mapTo(&screen, QPoint(0, 0)), ok);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(dialog->isOpen());
        // Confirm checks the untouched cell box too and marks it.
        QCOMPARE(dialog->cellField(0)->message(), u"请输入单元格坐标"_s);
        QCoreApplication::processEvents();
        QCOMPARE(dialog->okButton()->mapTo(&screen, QPoint(0, 0)), ok);

        // Mending the second title clears the first one's mark when the box is left.
        dialog->titleField(1)->box()->setFocus();
        // The text is replaced while the box has the focus, and the check runs when the focus
        // moves on.
        dialog->titleField(1)->box()->setPlainText(u"年龄"_s);
        dialog->cellField(1)->box()->setFocus();
        QCOMPARE(dialog->titleField(1)->message(), QString());
        QCOMPARE(dialog->titleField(0)->message(), QString());
        QVERIFY(!dialog->titleField(0)->box()->hasError());
        QCOMPARE(dialog->cellField(0)->message(), u"请输入单元格坐标"_s); // other marks stay

        // So do the labels of the document tool, also when a duplicate is deleted.
        GetDocxTableData documents(host.services);
        QVERIFY(showActive(documents, {800, 600}));
        LabelRulesDialog *labels = documents.rulesDialog();
        QTest::mouseClick(documents.rulesButton(), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(labels->addButton(), Qt::LeftButton);
        // On the second pass, moving the focus to box 1 checks box 0 while box 1 is still empty,
        // so nothing is marked yet.
        for (int i : {0, 1}) {
            labels->labelField(i)->box()->setFocus();
            typeInto(labels->labelField(i)->box(), u"地址"_s);
        }
        // Leaving box 1 marks both rows that share the label, and the third, empty row stays
        // unmarked.
        labels->strictBox(1)->setFocus();
        QCOMPARE(labels->labelField(0)->message(), u"列标题重复"_s);
        QCOMPARE(labels->labelField(1)->message(), u"列标题重复"_s);
        QCOMPARE(labels->labelField(2)->message(), QString());
        // Deleting row 1 through its column-3 button clears row 0's duplicate mark straight away.
        QTest::mouseClick(qobject_cast<QPushButton *>(labels->table()->cellWidget(1, 3)), Qt::LeftButton);
        QCOMPARE(labels->entries().size(), 2);
        QCOMPARE(labels->labelField(0)->message(), QString());
    }

    void documentHelpAndSample()
    {
        TestHost host;
        GetDocxTableData screen(host.services);
        QVERIFY(showActive(screen));
        QTest::mouseClick(screen.helpButton(), Qt::LeftButton);
        QVERIFY(screen.helpPopup() && screen.helpPopup()->isVisible());
        const QString help = screen.helpPopup()->findChild<QLabel *>(u"helpText"_s)->text();
        QVERIFY(help.startsWith(u"如果需要批量将 doc 格式转换成 docx 格式可以参考 "_s));
        QVERIFY(help.contains(u">批量把doc格式文档转换为docx文档</a>"_s));
        // The help text must carry whatever link conversionArticleUrl returns.
        QVERIFY(help.contains(GetDocxTableData::conversionArticleUrl()));
        screen.helpPopup()->hide();

        const QString saved = host.resourceDir.filePath(u"saved.zip"_s);
        host.dialogs.saveAnswers.enqueue(saved);
        QTest::mouseClick(screen.sampleButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"文档表格数据提取_示例文件.zip"_s);
        // The first filter of the save request offers only the zip extension.
        QCOMPARE(host.dialogs.saveRequests.last().filters.first().extensions, QStringList{u"zip"_s});
        // The size check only asks for a written, non-trivial archive.
        QVERIFY(readFile(saved).size() > 1000);

        // A rules file that is no JSON array keeps the rules.
        const QString notArray = host.resourceDir.filePath(u"rules.json"_s);
        // A JSON object instead of an array.
        writeFile(notArray, "{\"label\": \"x\"}");
        QTest::mouseClick(screen.rulesButton(), Qt::LeftButton);
        host.dialogs.openAnswers.enqueue(notArray);
        QTest::mouseClick(screen.rulesDialog()->importButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"导入失败，请检查导入的文件是否正确"_s);
        // The failed import leaves the previous rules, here none.
        QVERIFY(screen.rulesDialog()->rules().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every slot. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ExtractionScreensTest)
#include "ExtractionScreensTest.moc"
