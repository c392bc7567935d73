// "表格模板生成" driven as a user would through the test host's fakes: save the sample archive,
// paste its text, drop its template, read the count, look at the preview, download; the
// warnings; the latest request winning; options taking effect at the next generation; the
// records table with its pager; refused sheet names reported in a notification.
#include "TemplateGenerators/screens/ExcelTemplateGenerator.h"
#include "app/ToolTable.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "core/zip/ZipArchive.h"
#include "frame/Assets.h"
#include "frame/ToolRegistry.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"
#include "support/TestFiles.h"
#include "ui/FileDropArea.h"
#include "ui/Pager.h"
#include "ui/PasteTableDialog.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/Theme.h"
#include "ui/WorkbookPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// A Qt resource path; the leading ":/" makes QFile read it from the resources built into the
// program.
const QString kSample = u":/files/表格模板生成_示例文件.zip"_s;

// The named entry of the sample archive.
QByteArray sampleEntry(const QString &name)
{
    // An empty array comes back when the resource cannot be opened, the archive cannot be read or
    // the entry is not found.
    QFile file(kSample);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto zip = ZipArchive::read(file.readAll());
    if (!zip)
        return {};
    const ZipEntry *entry = zip->find(name);
    return entry ? entry->data : QByteArray();
}

// A one-sheet template whose A1 says `title` and whose B2 holds {姓名}.
QByteArray smallTemplate(const QString &title)
{
    // The blank workbook's first sheet is used as is; nothing here checks that one exists.
    Workbook wb = makeBlankWorkbook();
    Worksheet &s = *wb.sheetAt(0);
    s.setCellValue(u"A1", CellValue::text(title));
    s.setCellValue(u"B2", CellValue::text(u"{姓名}"_s));
    // Empty bytes when saving fails.
    return saveWorkbook(wb).value_or(QByteArray());
}

// Pastes `text` through the screen's dialog and confirms it.
void paste(ExcelTemplateGenerator &screen, const QString &text)
{
    // A failing check here only returns from the helper; the test that called it is still marked
    // as failed.
    QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
    QVERIFY(screen.pasteDialog()->isOpen());
    screen.pasteDialog()->setText(text);
    QTest::mouseClick(screen.pasteDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
    QVERIFY(!screen.pasteDialog()->isOpen());
}

// Drops files written into the host's folder onto the drop area.
void drop(TestHost &host, ExcelTemplateGenerator &screen, const QList<std::pair<QString, QByteArray>> &files)
{
    QStringList paths;
    for (const auto &[name, bytes] : files) {
        const QString path = host.resourceDir.filePath(name);
        writeFile(path, bytes);
        paths << path;
    }
    // All paths reach the drop area in one call, in the order given; theLatestRequestWins relies
    // on the last one being c.xlsx.
    screen.dropArea()->takeFiles(paths);
}

bool settle(const ExcelTemplateGenerator &screen)
{
    // Waits up to 20 s for the generation to end; false on timeout.
    return QTest::qWaitFor([&] { return !screen.isBusy(); }, 20000);
}

int count(const QStringList &list, const QString &text)
{
    return int(list.count(text));
}

QString sheetCell(const QByteArray &bytes, int sheet, QStringView address)
{
    auto wb = loadWorkbook(bytes);
    if (!wb || !wb->sheetAt(sheet))
        return u"<none>"_s;
    return wb->sheetAt(sheet)->cellValue(address).plainText();
}

} // namespace

class ExcelTemplateGeneratorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the assets are set up for every test below.
    void initTestCase() { initAssets(); }

    void menuEntryOpensTheScreen()
    {
        TestHost host;
        const std::optional<Route> route = tolvaneTools().findRoute(u"/TemplateGenerators/ExcelTemplateGenerator"_s);
        QVERIFY(route.has_value());
        QCOMPARE(route->title, u"表格模板生成"_s);
        // The unique_ptr owns the created screen and deletes it at the end of the test.
        std::unique_ptr<QWidget> screen(ToolRegistry::createScreen(*route, host.frame));
        QVERIFY(qobject_cast<ExcelTemplateGenerator *>(screen.get()));
    }

    void startsEmptyWithTheOptionsOn()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        QCOMPARE(screen.sampleButton()->text(), u"下载示例文件"_s);
        QCOMPARE(screen.pasteButton()->text(), u"放入表格数据"_s);
        QVERIFY(screen.findChild<QLabel *>(u"formatNote"_s)->text() == u"注意：只支持 xlsx 格式文件"_s);
        QCOMPARE(screen.dropArea()->findChild<QLabel *>(u"dropText"_s)->text(), u"点击或拖拽文件"_s);
        QCOMPARE(screen.previewButton()->text(), u"预览"_s);
        QCOMPARE(screen.downloadButton()->text(), u"下载"_s);
        QVERIFY(!screen.previewButton()->isEnabled());
        QVERIFY(!screen.downloadButton()->isEnabled());
        QVERIFY(!screen.changedLine()->isVisible());
        QVERIFY(!screen.checkMark()->isVisible());
        QVERIFY(!screen.busyVeil()->isVisible());
        const QList<QCheckBox *> boxes = {screen.sameCellSizeBox(), screen.samePrintAreaBox(),
                                          screen.hideUnchangedBox(), screen.showResourceDataBox()};
        const QStringList labels = {u"统一长宽"_s, u"统一打印范围"_s, u"隐藏未改动表"_s, u"查看数据表"_s};
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes[i]->text(), labels[i]);
            // The first three options start ticked and 查看数据表 starts unticked.
            QCOMPARE(boxes[i]->isChecked(), i < 3);
            if (i > 0)
                QVERIFY(boxes[i]->x() > boxes[i - 1]->x()); // in this order, left to right
        }
        QVERIFY(!screen.recordsTable()->isVisible());
    }

    // sample → paste its text → drop its template → 共有 9 张表被变动！ → preview → download
    void sampleFromEndToEnd()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));

        const QString samplePath = host.resourceDir.filePath(u"sample.zip"_s);
        host.dialogs.saveAnswers.enqueue(samplePath);
        QTest::mouseClick(screen.sampleButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].defaultName, u"表格模板生成_示例文件.zip"_s);
        QCOMPARE(host.dialogs.saveRequests[0].title, u"保存示例文件"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].name, u"zip"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].extensions, QStringList{u"zip"_s});
        QFile asset(kSample);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // The saved file is byte for byte the sample resource.
        QCOMPARE(readFile(samplePath), asset.readAll());
        QCOMPARE(host.toastTexts(), QStringList{u"下载成功"_s});

        auto zip = ZipArchive::read(readFile(samplePath));
        QVERIFY(zip.has_value());
        const QString text = QString::fromUtf8(zip->find(u"表格文本数据.txt"_s)->data);
        paste(screen, text);
        QCOMPARE(screen.records()->rows.size(), size_t(9));
        // Records alone start nothing; a generation needs a template as well.
        QVERIFY(!screen.isBusy()); // no template yet: nothing to generate

        drop(host, screen, {{u"表格模板.xlsx"_s, zip->find(u"表格模板.xlsx"_s)->data}});
        // The drop starts a generation at once: the veil shows and the drop area is disabled until
        // it ends.
        QVERIFY(screen.isBusy());
        QVERIFY(screen.busyVeil()->isVisible());
        QVERIFY(!screen.dropArea()->isEnabled());
        QVERIFY(settle(screen));
        QVERIFY(!screen.busyVeil()->isVisible());
        QVERIFY(screen.dropArea()->isEnabled());
        QVERIFY(screen.result().has_value());
        QCOMPARE(screen.changedCount(), 9);
        QVERIFY(screen.changedLine()->isVisible());
        QCOMPARE(screen.changedLine()->text(), u"共有 <b>9</b> 张表被变动！"_s);
        QVERIFY(screen.checkMark()->isVisible());
        QVERIFY(screen.previewButton()->isEnabled());
        QVERIFY(screen.downloadButton()->isEnabled());
        QCOMPARE(host.toastTexts().last(), u"模板生成成功"_s);

        // The preview shows the result: the template and the nine sheets.
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        QVERIFY(screen.previewDialog() && screen.previewDialog()->isOpen());
        WorkbookPreview *preview = screen.previewDialog()->preview();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->isLoading());
        QCOMPARE(preview->bytes(), *screen.result());
        // Ten tabs: the template sheet followed by one sheet per changed record.
        QCOMPARE(preview->sheetTabs()->count(), 10);
        QCOMPARE(preview->sheetTabs()->tabText(0), u"表格模板"_s);
        QCOMPARE(preview->sheetTabs()->tabText(1), u"苏映雪"_s);
        screen.previewButton()->click(); // the same button closes it
        QVERIFY(!screen.previewDialog()->isOpen());

        const QString out = host.resourceDir.filePath(u"out.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(out);
        QTest::mouseClick(screen.downloadButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.size(), 2);
        QCOMPARE(host.dialogs.saveRequests[1].defaultName, u"表格模板生成.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests[1].title, u"导出文件"_s);
        QCOMPARE(host.dialogs.saveRequests[1].filters[0].name, u"xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests[1].filters[0].extensions, QStringList{u"xlsx"_s});
        QCOMPARE(readFile(out), *screen.result());
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        // A cancelled save says nothing.
        const qsizetype toasts = host.toastTexts().size();
        // No answer is queued for this click, which the test treats as a cancelled save: the
        // number of toasts must not change.
        QTest::mouseClick(screen.downloadButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().size(), toasts);
    }

    void warningsLeaveEverythingAsItWas()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        // Dropping before any data is refused, and the template is not kept.
        drop(host, screen, {{u"a.xlsx"_s, smallTemplate(u"甲"_s)}});
        QCOMPARE(host.toastTexts(), QStringList{u"请先放入表格数据"_s});
        QVERIFY(!screen.templateBytes().has_value());

        paste(screen, u"表名\t姓名\n"_s); // titles only: still no records
        drop(host, screen, {{u"a.xlsx"_s, smallTemplate(u"甲"_s)}});
        QCOMPARE(host.toastTexts().last(), u"请先放入表格数据"_s);

        paste(screen, u"表名\t姓名\n张\t张三\n"_s);
        // The signal is emitted directly so that the file name ends in .xls while the bytes are a
        // valid workbook; the name alone gets it refused.
        Q_EMIT screen.dropArea()->fileLoaded(u"a.xls"_s, smallTemplate(u"甲"_s));
        QCOMPARE(host.toastTexts().last(), u"请放入 xlsx 格式的表格文件"_s);
        QVERIFY(!screen.templateBytes().has_value());
        QVERIFY(!screen.isBusy());

        drop(host, screen, {{u"a.xlsx"_s, smallTemplate(u"甲"_s)}});
        QVERIFY(settle(screen));
        const QByteArray first = *screen.result();
        // Sheet 0 is the template, so sheet 1 is the first generated sheet, with {姓名} filled in as
        // 张三.
        QCOMPARE(sheetCell(first, 1, u"B2"), u"张三"_s);

        // A file that is no workbook: the error, and the previous result stays.
        drop(host, screen, {{u"b.xlsx"_s, QByteArray("PK not really")}});
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(),
                 u"上传失败，请检查表格文件是否是正确的 xlsx 格式文件，而不是只修改了文件后缀"_s);
        QCOMPARE(*screen.result(), first);
        // The failed run leaves the earlier result, count and download button as they were.
        QCOMPARE(screen.changedCount(), 1);
        QVERIFY(screen.downloadButton()->isEnabled());
        QCOMPARE(*screen.templateBytes(), QByteArray("PK not really")); // kept although it failed
        // A new paste generates again from those bytes, and fails again.
        paste(screen, u"表名\t姓名\n李\t李四\n"_s);
        QVERIFY(settle(screen));
        QCOMPARE(
            count(host.toastTexts(), u"上传失败，请检查表格文件是否是正确的 xlsx 格式文件，而不是只修改了文件后缀"_s),
            2);
        QCOMPARE(*screen.result(), first);
    }

    // Several files at once and a paste during a generation: the latest request wins, the
    // earlier ones show nothing, busy ends with the latest.
    void theLatestRequestWins()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"表名\t姓名\n张\t张三\n"_s);
        // Three templates in one drop; only the last, c.xlsx with A1 丙, may give the result and
        // the one success toast.
        drop(host, screen,
             {{u"a.xlsx"_s, smallTemplate(u"甲"_s)},
              {u"b.xlsx"_s, smallTemplate(u"乙"_s)},
              {u"c.xlsx"_s, smallTemplate(u"丙"_s)}});
        QVERIFY(screen.isBusy());
        QVERIFY(settle(screen));
        // Gives a superseded worker time to finish, so that a late result from it would show in
        // the checks below.
        QTest::qWait(50); // let any dropped worker finish too
        QCOMPARE(sheetCell(*screen.result(), 0, u"A1"), u"丙"_s);
        QCOMPARE(count(host.toastTexts(), u"模板生成成功"_s), 1);

        drop(host, screen, {{u"d.xlsx"_s, smallTemplate(u"丁"_s)}});
        QVERIFY(screen.isBusy());
        // A paste while the template 丁 is still generating starts a new request; the result must
        // combine 丁 with 李四.
        paste(screen, u"表名\t姓名\n李\t李四\n"_s);
        QVERIFY(screen.isBusy());
        QVERIFY(settle(screen));
        QTest::qWait(50);
        QCOMPARE(count(host.toastTexts(), u"模板生成成功"_s), 2);
        QCOMPARE(sheetCell(*screen.result(), 0, u"A1"), u"丁"_s);
        QCOMPARE(sheetCell(*screen.result(), 1, u"B2"), u"李四"_s);
        QVERIFY(!screen.isBusy());
    }

    void optionsApplyAtTheNextGeneration()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, u"表名\t姓名\n张\t张三\n"_s);
        drop(host, screen, {{u"a.xlsx"_s, smallTemplate(u"甲"_s)}});
        QVERIFY(settle(screen));
        const QByteArray first = *screen.result();
        auto wb = loadWorkbook(first);
        QVERIFY(wb.has_value());
        // With 统一打印范围 on, the generated sheet has this print area.
        QCOMPARE(wb->sheetAt(1)->printArea(), u"$A$1:$G$20"_s);

        screen.samePrintAreaBox()->click();
        screen.sameCellSizeBox()->click();
        // Clicking the two options changes neither the busy state nor the result.
        QVERIFY(!screen.isBusy()); // changing an option never regenerates by itself
        QCOMPARE(*screen.result(), first);

        // Pasting the same data again regenerates, now with both options off.
        paste(screen, u"表名\t姓名\n张\t张三\n"_s);
        QVERIFY(settle(screen));
        wb = loadWorkbook(*screen.result());
        QVERIFY(wb.has_value());
        QCOMPARE(wb->sheetAt(1)->printArea(), QString());
        // With 统一长宽 off, column 3 of the generated sheet has no width of its own.
        QCOMPARE(wb->sheetAt(1)->columnWidth(3), std::nullopt);
    }

    void recordsTableShowsFiveRowsAPage()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        paste(screen, QString::fromUtf8(sampleEntry(u"表格文本数据.txt"_s)));
        QVERIFY(!screen.recordsTable()->isVisible());
        screen.showResourceDataBox()->click();
        QVERIFY(screen.recordsTable()->isVisible());
        QVERIFY(screen.pager()->isVisible());
        QAbstractItemModel *model = screen.recordsTable()->model();
        // 18 columns, the first being the 序号 column added before the pasted titles.
        QCOMPARE(model->columnCount(), 18);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"序号"_s);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"表名"_s);
        for (int c = 0; c < model->columnCount(); ++c)
            QVERIFY(model->headerData(c, Qt::Horizontal).toString() != u"关键词"_s);
        // Five rows a page: 9 records give 5 on page 1 and 4 on page 2, which starts at 序号 6.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(0, 2).data().toString(), u"苏映雪"_s);
        QCOMPARE(screen.pager()->total(), 9);
        screen.pager()->setPage(2);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(0, 0).data().toString(), u"6"_s);
        auto *sizes = screen.pager()->findChild<QComboBox *>(u"pagerSizes"_s);
        QVERIFY(sizes && sizes->isVisible());
        sizes->setCurrentIndex(sizes->findData(10));
        // setCurrentIndex does not emit activated, which a QComboBox sends only on user
        // interaction, so it is emitted by hand.
        Q_EMIT sizes->activated(sizes->currentIndex());
        // With ten a page all nine records fit on one page.
        QCOMPARE(model->rowCount(), 9);
        screen.showResourceDataBox()->click();
        QVERIFY(!screen.recordsTable()->isVisible());
    }

    void refusedNamesAreReportedAndTheRestIsMade()
    {
        TestHost host;
        ExcelTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        // Rows 2 (a/b, with a refused character) and 4 (an empty name) are refused, so only 张 and
        // 李 make sheets.
        paste(screen, u"表名\t姓名\n张\t张三\na/b\t甲\n李\t李四\n\t乙\n"_s);
        drop(host, screen, {{u"a.xlsx"_s, smallTemplate(u"甲"_s)}});
        QVERIFY(settle(screen));
        QCOMPARE(screen.changedCount(), 2);
        QCOMPARE(host.toastTexts().last(), u"模板生成成功"_s);
        QCOMPARE(host.messages.notifications().size(), 1);
        const ShownMessage &note = host.messages.notifications().first();
        QCOMPARE(note.kind, MessageKind::Warning);
        // Both refusals arrive in one warning, one line each, numbered by data row from 1.
        QCOMPARE(note.text,
                 u"第 2 行数据的表名“a/b”未生成工作表：工作表名不能包含以下字符：* ? : \\ / [ ]\n"
                 u"第 4 行数据未生成工作表：工作表名不能为空"_s);
    }

    // Writes the preview of the sample's result as a PNG when TOLVANE_SHOTS_DIR names a folder.
    void screenshotOfThePreview()
    {
        // Skipped unless the variable names a folder.
        const QString dir = qEnvironmentVariable("TOLVANE_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("set TOLVANE_SHOTS_DIR to write the screenshot");
        TestHost host;
        qApp->setStyleSheet(applicationStyleSheet());
        QWidget window;
        window.resize(1100, 760);
        // The screen is a child of the window, which owns and deletes it.
        auto *screen = new ExcelTemplateGenerator(host.services, &window);
        screen->resize(window.size());
        QVERIFY(showActive(window, window.size()));
        paste(*screen, QString::fromUtf8(sampleEntry(u"表格文本数据.txt"_s)));
        drop(host, *screen, {{u"表格模板.xlsx"_s, sampleEntry(u"表格模板.xlsx"_s)}});
        QVERIFY(settle(*screen));
        QVERIFY(window.grab().save(dir + u"/excel-template-screen.png"_s));
        screen->previewButton()->click();
        WorkbookPreview *preview = screen->previewDialog()->preview();
        QTRY_VERIFY(!preview->isLoading());
        // Shows the first generated sheet; the wait lets it paint before the grab.
        preview->showSheet(1);
        QTest::qWait(200);
        QVERIFY(window.grab().save(dir + u"/excel-template-preview.png"_s));
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(ExcelTemplateGeneratorTest)
#include "ExcelTemplateGeneratorTest.moc"
