// "文档模板生成" driven as a user would through the test host's fakes: save the sample archive,
// drop its workbook and its template, look at the preview, export the whole table and one
// document per record, name the documents by another column and by one no record fills; a
// broken template or workbook; the latest of several requests winning.
#include "TemplateGenerators/screens/WordTemplateGenerator.h"
#include "app/Application.h"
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
#include "TemplateGenerators/screens/DocxPageView.h"
#include "ui/FileDropArea.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSample = u":/files/文档模板生成_示例文件.zip"_s;
const QString kTemplateFailed = u"模板生成失败，请检查文档模板是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s;

QByteArray sampleEntry(const QString &name)
{
    QFile file(kSample);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto zip = ZipArchive::read(file.readAll());
    if (!zip)
        return {};
    const ZipEntry *entry = zip->find(name);
    return entry ? entry->data : QByteArray();
}

// The sample template with its title changed to `title`.
QByteArray retitledTemplate(const QString &title)
{
    auto zip = ZipArchive::read(sampleEntry(u"文档模板.docx"_s));
    if (!zip)
        return {};
    QList<ZipEntry> entries = zip->entries();
    for (ZipEntry &e : entries) {
        if (e.name == u"word/document.xml")
            e.data.replace(QString(u"个人信息登记表"_s).toUtf8(), title.toUtf8());
    }
    return ZipArchive::write(entries).value_or(QByteArray());
}

QByteArray documentXml(const QByteArray &docx)
{
    auto zip = ZipArchive::read(docx);
    const ZipEntry *e = zip ? zip->find(u"word/document.xml"_s) : nullptr;
    return e ? e->data : QByteArray();
}

// The text of the document's body, its markup left out.
QString documentText(const QByteArray &docx)
{
    return QString::fromUtf8(documentXml(docx)).remove(QRegularExpression(u"<[^>]*>"_s));
}

void drop(TestHost &host, FileDropArea *area, const QString &name, const QByteArray &bytes)
{
    const QString path = host.resourceDir.filePath(name);
    writeFile(path, bytes);
    area->takeFiles({path});
}

bool settle(const WordTemplateGenerator &screen)
{
    return QTest::qWaitFor([&] { return !screen.isBusy() && !screen.isExporting(); }, 30000);
}

int count(const QStringList &list, const QString &text)
{
    return int(list.count(text));
}

// Types into the naming field and moves the focus away from it.
void setNaming(WordTemplateGenerator &screen, const QString &text)
{
    screen.namingField()->setFocus();
    QTRY_VERIFY(screen.namingField()->hasFocus());
    screen.namingField()->setText(text);
    screen.exportButton()->setFocus();
    QTRY_VERIFY(!screen.namingField()->hasFocus());
}

} // namespace

class WordTemplateGeneratorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initAssets(); }

    void menuEntryOpensTheScreen()
    {
        TestHost host;
        const std::optional<Route> route = tolvaneTools().findRoute(u"/TemplateGenerators/WordTemplateGenerator"_s);
        QVERIFY(route.has_value());
        QCOMPARE(route->title, u"文档模板生成"_s);
        std::unique_ptr<QWidget> screen(ToolRegistry::createScreen(*route, host.frame));
        QVERIFY(qobject_cast<WordTemplateGenerator *>(screen.get()));
    }

    void startsEmpty()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        QCOMPARE(screen.sampleButton()->text(), u"下载示例文件"_s);
        QCOMPARE(screen.findChild<QLabel *>(u"formatNote"_s)->text(), u"注意：只支持 xlsx 和 docx 格式文件"_s);
        QCOMPARE(screen.dataDropArea()->findChild<QLabel *>(u"dropText"_s)->text(), u"点击或拖拽表格文件"_s);
        QCOMPARE(screen.templateDropArea()->findChild<QLabel *>(u"dropText"_s)->text(), u"点击或拖拽文档模板"_s);
        QVERIFY(screen.templateDropArea()->x() > screen.dataDropArea()->x()); // side by side
        QCOMPARE(screen.exportButton()->text(), u"点击导出"_s);
        QVERIFY(!screen.exportButton()->isEnabled());
        QCOMPARE(screen.previewBox()->text(), u"开启预览"_s);
        QCOMPARE(screen.onePerRecordBox()->text(), u"一条数据一个文件"_s);
        QVERIFY(!screen.previewBox()->isChecked());
        QVERIFY(!screen.onePerRecordBox()->isChecked());
        QVERIFY(screen.onePerRecordBox()->x() > screen.previewBox()->x());
        QVERIFY(!screen.namingField()->isVisible());
        QCOMPARE(screen.namingField()->placeholderText(), u"文件名格式(默认以序号命名)"_s);
        QVERIFY(!screen.previewArea()->isVisible());
        QVERIFY(!screen.dataCheckMark()->isVisible());
        QVERIFY(!screen.templateCheckMark()->isVisible());
        QCOMPARE(screen.namingColumn(), u"序号"_s);
    }

    // sample → workbook → template → preview → both exports → naming by 姓名 and by a column
    // no record fills.
    void sampleFromEndToEnd()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));

        const QString samplePath = host.resourceDir.filePath(u"sample.zip"_s);
        host.dialogs.saveAnswers.enqueue(samplePath);
        QTest::mouseClick(screen.sampleButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].defaultName, u"文档模板生成_示例文件.zip"_s);
        QCOMPARE(host.dialogs.saveRequests[0].title, u"保存示例文件"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].extensions, QStringList{u"zip"_s});
        QCOMPARE(host.toastTexts(), QStringList{u"下载成功"_s});
        auto zip = ZipArchive::read(readFile(samplePath));
        QVERIFY(zip.has_value());

        drop(host, screen.dataDropArea(), u"表格数据.xlsx"_s, zip->find(u"表格数据.xlsx"_s)->data);
        QVERIFY(screen.isBusy());
        QVERIFY(settle(screen));
        QCOMPARE(screen.records().size(), 9);
        QVERIFY(screen.dataCheckMark()->isVisible());
        QVERIFY(!screen.exportButton()->isEnabled()); // no template yet
        QCOMPARE(host.toastTexts().last(), u"表格数据上传成功"_s);

        drop(host, screen.templateDropArea(), u"文档模板.docx"_s, zip->find(u"文档模板.docx"_s)->data);
        QCOMPARE(host.toastTexts().last(), u"模板上传完成"_s); // before the rendering's own message
        QVERIFY(screen.templateCheckMark()->isVisible());
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"模板生成成功"_s);
        QVERIFY(screen.previewDocument().has_value());
        QCOMPARE(documentXml(*screen.previewDocument()).count("w:type=\"page\""), 8);
        // The pages show the nine people in order, each on a page of their own at least.
        const DocxPageLayout &pages = screen.pageView()->pages();
        QVERIFY(pages.pageCount() >= 9);
        QString text;
        for (int page = 0; page < pages.pageCount(); ++page)
            text += pages.facts(page).bodyText;
        QVERIFY(text.indexOf(u"苏映雪"_s) >= 0);
        QVERIFY(text.indexOf(u"顾明哲"_s) > text.indexOf(u"苏映雪"_s));
        QVERIFY(text.indexOf(u"沈知秋"_s) > text.indexOf(u"顾明哲"_s));
        QVERIFY(screen.exportButton()->isEnabled());

        // The preview shows and hides without rendering again.
        const qsizetype toasts = host.toastTexts().size();
        screen.previewBox()->click();
        QVERIFY(screen.previewArea()->isVisible());
        QVERIFY(!screen.isBusy());
        screen.previewBox()->click();
        QVERIFY(!screen.previewArea()->isVisible());
        QCOMPARE(host.toastTexts().size(), toasts);

        // Whole table.
        const QString whole = host.resourceDir.filePath(u"whole.docx"_s);
        host.dialogs.saveAnswers.enqueue(whole);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(screen.isExporting());
        QCOMPARE(screen.exportButton()->text(), u"导出中"_s);
        QVERIFY(!screen.exportButton()->isEnabled());
        QVERIFY(settle(screen));
        QCOMPARE(screen.exportButton()->text(), u"点击导出"_s);
        QVERIFY(screen.exportButton()->isEnabled());
        QCOMPARE(host.dialogs.saveRequests.size(), 2);
        QCOMPARE(host.dialogs.saveRequests[1].defaultName, u"文档模板生成.docx"_s);
        QCOMPARE(host.dialogs.saveRequests[1].title, u"导出文件"_s);
        QCOMPARE(host.dialogs.saveRequests[1].filters.size(), 2);
        QCOMPARE(host.dialogs.saveRequests[1].filters[0].extensions, QStringList{u"docx"_s});
        QCOMPARE(host.dialogs.saveRequests[1].filters[1].extensions, QStringList{u"zip"_s});
        QCOMPARE(documentXml(readFile(whole)).count("<wp:extent cx=\"1143000\" cy=\"1143000\"/>"), 9);
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);

        // One document per record, named by 序号.
        screen.onePerRecordBox()->click();
        QVERIFY(screen.namingField()->isVisible());
        const QString perRecord = host.resourceDir.filePath(u"each.zip"_s);
        host.dialogs.saveAnswers.enqueue(perRecord);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"文档模板生成.zip"_s);
        QCOMPARE(host.dialogs.saveRequests.last().filters.size(), 2);
        auto archive = ZipArchive::read(readFile(perRecord));
        QVERIFY(archive.has_value());
        QStringList names;
        for (const ZipEntry &e : archive->entries()) {
            names << e.name;
            QCOMPARE(documentXml(e.data).count("w:type=\"page\""), 0);
        }
        QCOMPARE(names,
                 (QStringList{u"1.docx"_s, u"2.docx"_s, u"3.docx"_s, u"4.docx"_s, u"5.docx"_s, u"6.docx"_s, u"7.docx"_s,
                              u"8.docx"_s, u"9.docx"_s}));
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        // The held records keep their next flags for the next whole-table export.
        QCOMPARE(*screen.records().first().find(u"next"_s), TemplateValue(true));

        // Named by 姓名.
        setNaming(screen, u"姓名"_s);
        QCOMPARE(screen.namingColumn(), u"姓名"_s);
        const QString byName = host.resourceDir.filePath(u"names.zip"_s);
        host.dialogs.saveAnswers.enqueue(byName);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        archive = ZipArchive::read(readFile(byName));
        QVERIFY(archive.has_value());
        QCOMPARE(archive->entries().first().name, u"苏映雪.docx"_s);

        // A column no record fills: the message with the position, nothing saved.
        setNaming(screen, u"手机号码"_s);
        const qsizetype requests = host.dialogs.saveRequests.size();
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"第 1 条数据没有用于文件命名“手机号码”的数据"_s);
        QCOMPARE(host.dialogs.saveRequests.size(), requests);

        // Hiding the field keeps its text and the column; emptying it names by 序号 again.
        screen.onePerRecordBox()->click();
        QVERIFY(!screen.namingField()->isVisible());
        QCOMPARE(screen.namingField()->text(), u"手机号码"_s);
        QCOMPARE(screen.namingColumn(), u"手机号码"_s);
        screen.onePerRecordBox()->click();
        setNaming(screen, QString());
        QCOMPARE(screen.namingColumn(), u"序号"_s);

        // A failed write.
        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"no/such/folder/x.zip"_s));
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QVERIFY(host.toastTexts().last().startsWith(u"导出失败："_s));
    }

    void brokenFilesAreReported()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(settle(screen));
        drop(host, screen.templateDropArea(), u"a.docx"_s, sampleEntry(u"文档模板.docx"_s));
        QVERIFY(settle(screen));
        QVERIFY(screen.pageView()->pages().pageCount() > 0);

        // Templates that break the tag rules: the engine's message, which names the tag, not
        // the advice about the file's format; the template dropped, and its predecessor's
        // preview with it.
        for (const QString &title : {u"{坏"_s, u"{#坏块}"_s}) {
            drop(host, screen.templateDropArea(), u"b.docx"_s, sampleEntry(u"文档模板.docx"_s));
            QVERIFY(settle(screen));
            QVERIFY(screen.previewDocument().has_value());
            drop(host, screen.templateDropArea(), u"b.docx"_s, retitledTemplate(title));
            QVERIFY(settle(screen));
            QCOMPARE(host.toastTexts().at(host.toastTexts().size() - 2), u"模板上传完成"_s);
            const QString told = host.toastTexts().last();
            QVERIFY2(told.startsWith(u"模板生成失败："_s) && told != kTemplateFailed && told.contains(u"标签"_s),
                     qPrintable(told));
            QVERIFY(!screen.templateBytes().has_value());
            QVERIFY(!screen.templateCheckMark()->isVisible());
            QVERIFY(!screen.exportButton()->isEnabled());
            QVERIFY(!screen.previewDocument().has_value());
            QCOMPARE(screen.pageView()->pages().pageCount(), 0);
        }

        // Not a .docx at all.
        drop(host, screen.templateDropArea(), u"c.docx"_s, QByteArray("PK but not a zip"));
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), kTemplateFailed);

        // An unreadable workbook keeps the records held.
        drop(host, screen.dataDropArea(), u"b.xlsx"_s, QByteArray("not a workbook"));
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"表格数据上传失败，请检查表格文件是否正确"_s);
        QCOMPARE(screen.records().size(), 9);
    }

    // The program ends while a preview is still being laid out: finishBackgroundWork() (what the
    // program does once its event loop has ended, before the application object goes) returns
    // only when no worker runs any more, so no layout uses fonts after the application is gone;
    // the stopped rendering still ends the screen's busy state.
    void endingWhileAPreviewRendersWaitsForIt()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(settle(screen));
        // A long title in each of the nine records makes the layout take a while.
        drop(host, screen.templateDropArea(), u"long.docx"_s, retitledTemplate(QString(60000, u'长')));
        QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 10000));
        QVERIFY(screen.isBusy());
        finishBackgroundWork();
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(settle(screen));
    }

    void aWorkbookWithoutRowsDisablesExport()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(settle(screen));
        drop(host, screen.templateDropArea(), u"a.docx"_s, sampleEntry(u"文档模板.docx"_s));
        QVERIFY(settle(screen));
        const QByteArray shown = *screen.previewDocument();

        // Titles only.
        auto zip = ZipArchive::read(sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(zip.has_value());
        QList<ZipEntry> entries = zip->entries();
        for (ZipEntry &e : entries) {
            if (e.name == u"xl/worksheets/sheet1.xml") {
                const qsizetype second = e.data.indexOf("<row r=\"2\"");
                const qsizetype end = e.data.indexOf("</sheetData>");
                QVERIFY(second > 0 && end > second);
                e.data.remove(second, end - second);
            }
        }
        drop(host, screen.dataDropArea(), u"empty.xlsx"_s, *ZipArchive::write(entries));
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"表格内无数据"_s);
        QVERIFY(screen.records().isEmpty());
        QVERIFY(!screen.dataCheckMark()->isVisible());
        QVERIFY(!screen.exportButton()->isEnabled());
        QCOMPARE(*screen.previewDocument(), shown);
    }

    // Several templates in a row: only the latest rendering shows its result and message.
    void theLatestRequestWins()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(settle(screen));
        host.messages.clearHistory();

        drop(host, screen.templateDropArea(), u"a.docx"_s, retitledTemplate(u"甲表"_s));
        drop(host, screen.templateDropArea(), u"b.docx"_s, retitledTemplate(u"{坏"_s)); // would fail
        drop(host, screen.templateDropArea(), u"c.docx"_s, retitledTemplate(u"丙表"_s));
        QVERIFY(screen.isBusy());
        QVERIFY(settle(screen));
        QTest::qWait(100); // let the dropped workers end too
        QCOMPARE(count(host.toastTexts(), u"模板上传完成"_s), 3);
        QCOMPARE(count(host.toastTexts(), u"模板生成成功"_s), 1);
        QCOMPARE(count(host.toastTexts(), kTemplateFailed), 0);
        QVERIFY(screen.templateBytes().has_value());
        QVERIFY(documentXml(*screen.previewDocument()).contains(QString(u"丙表"_s).toUtf8()));
        QVERIFY(!documentXml(*screen.previewDocument()).contains(QString(u"甲表"_s).toUtf8()));
    }

    // Nothing moves under the pointer: the drop areas are framed like every other tool's,
    // ticking "一条数据一个文件" leaves the check boxes in place, and Tab out of the naming
    // field scrolls only as far as the next control needs to be seen.
    void theLayoutHoldsStill()
    {
        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen, {800, 600}));
        for (FileDropArea *area : {screen.dataDropArea(), screen.templateDropArea()}) {
            const QImage shot = area->grab().toImage();
            const QColor inside = shot.pixelColor(12, shot.height() / 2);
            int edge = 0;
            for (int x = 8; x < shot.width() - 8; ++x)
                edge += shot.pixelColor(x, 0) != inside ? 1 : 0;
            QVERIFY2(edge > shot.width() / 4, qPrintable(area->objectName() + u" has no frame"_s));
        }

        auto at = [&screen](QWidget *w) { return w->mapTo(&screen, QPoint(0, 0)); };
        const QPoint preview = at(screen.previewBox()), onePerRecord = at(screen.onePerRecordBox());
        const QPoint dates = at(screen.datesAsShownBox());
        screen.onePerRecordBox()->click();
        QCoreApplication::processEvents();
        QVERIFY(screen.namingField()->isVisible());
        QCOMPARE(at(screen.previewBox()), preview);
        QCOMPARE(at(screen.onePerRecordBox()), onePerRecord);
        QCOMPARE(at(screen.datesAsShownBox()), dates);
        QVERIFY(at(screen.namingField()).y() >= onePerRecord.y() + screen.onePerRecordBox()->height());

        screen.previewBox()->click();
        QCoreApplication::processEvents();
        auto *page = qobject_cast<QScrollArea *>(screen.previewArea()->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(page);
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
        screen.namingField()->setFocus();
        QTRY_VERIFY(screen.namingField()->hasFocus());
        const int scrolled = page->verticalScrollBar()->value();
        QTest::keyClick(screen.namingField(), Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != screen.namingField());
        const QRect shown(next->mapTo(page->viewport(), QPoint(0, 0)), next->size());
        QVERIFY(page->viewport()->rect().intersects(shown));
        QCOMPARE(page->verticalScrollBar()->value(), scrolled);
    }

    // "日期按表格显示": off at first, a date cell prints as its serial day number; on, as the
    // sheet shows it; the records are read again from the spreadsheet held.
    void datesPrintAsTheSheetShowsThemWhenAsked()
    {
        Workbook workbook = makeBlankWorkbook();
        Worksheet &sheet = *workbook.sheetAt(0);
        sheet.setCellValue(1, 1, CellValue::text(u"生日"_s));
        sheet.setCellValue(2, 1, CellValue::date(45292));
        CellStyle style;
        style.numberFormat = u"yyyy\"年\"m\"月\"d\"日\""_s;
        sheet.setCellStyle(2, 1, workbook.styles().indexOf(style));

        TestHost host;
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen));
        QCOMPARE(screen.datesAsShownBox()->text(), u"日期按表格显示"_s);
        QVERIFY(!screen.datesAsShownBox()->isChecked());
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, *saveWorkbook(workbook));
        QVERIFY(settle(screen));
        drop(host, screen.templateDropArea(), u"a.docx"_s, retitledTemplate(u"生于{生日}"_s));
        QVERIFY(settle(screen));
        QVERIFY(documentText(*screen.previewDocument()).contains(u"生于45292"_s));
        const qsizetype told = host.toastTexts().size();

        screen.datesAsShownBox()->click();
        QVERIFY(settle(screen));
        QVERIFY(documentText(*screen.previewDocument()).contains(u"生于2024年1月1日"_s));
        QCOMPARE(host.toastTexts().mid(told), QStringList{u"模板生成成功"_s});

        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"out.docx"_s));
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        QVERIFY(documentText(readFile(host.resourceDir.filePath(u"out.docx"_s))).contains(u"生于2024年1月1日"_s));

        screen.datesAsShownBox()->click();
        QVERIFY(settle(screen));
        QVERIFY(documentText(*screen.previewDocument()).contains(u"生于45292"_s));
    }

    // Writes the screen with the sample's preview as a PNG when TOLVANE_SHOTS_DIR names a folder.
    void screenshotOfThePreview()
    {
        const QString dir = qEnvironmentVariable("TOLVANE_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("set TOLVANE_SHOTS_DIR to write the screenshot");
        TestHost host;
        qApp->setStyleSheet(applicationStyleSheet());
        WordTemplateGenerator screen(host.services);
        QVERIFY(showActive(screen, {1000, 900}));
        drop(host, screen.dataDropArea(), u"a.xlsx"_s, sampleEntry(u"表格数据.xlsx"_s));
        QVERIFY(settle(screen));
        drop(host, screen.templateDropArea(), u"a.docx"_s, sampleEntry(u"文档模板.docx"_s));
        QVERIFY(settle(screen));
        screen.previewBox()->click();
        screen.onePerRecordBox()->click();
        QTest::qWait(300);
        QVERIFY(screen.grab().save(dir + u"/word-template-screen.png"_s));
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(WordTemplateGeneratorTest)
#include "WordTemplateGeneratorTest.moc"
