// The two converters driven as a user would: put data in through the input dialog, read the
// result box, copy, change the split, export through the save dialog, and read the toasts.
#include "ui/PasteTableDialog.h"
#include "DataConverter/screens/ExcelToJSON.h"
#include "DataConverter/screens/JSONToExcel.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/WorkbookPreview.h"
#include "core/xlsx/display/SheetPreviewModel.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "app/ToolTable.h"
#include "frame/ToolRegistry.h"
#include "support/Fakes.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QSpinBox>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// Opens the input dialog, puts `text` into it and confirms with "确定".
void putIn(ConverterScreen &screen, const QString &text)
{
    // A failing QVERIFY here leaves only this helper, so the calling test goes on to set text on a
    // closed dialog. The failure is still recorded, and the caller's next check reports the
    // consequence.
    QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
    QVERIFY(screen.inputDialog()->isOpen());
    screen.inputDialog()->setText(text);
    // The OK button is found by its object name. The tests rely on this click doing two things:
    // closing the dialog and setting the result text before the click returns. Only the workbook
    // is built later, which is why callers follow up with settle().
    QTest::mouseClick(screen.inputDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
}

// Waits until the screen has no workbook being built.
bool settle(const ConverterScreen &screen)
{
    // qWaitFor keeps processing events while it polls, for up to ten seconds. It returns false on
    // timeout, so every caller wraps it in QVERIFY rather than assuming the workbook is ready.
    return QTest::qWaitFor([&] { return !screen.isBusy(); }, 10000);
}

// Types `text` key by key into the widget, characters without a key of their own included.
void typeInto(QWidget *widget, const QString &text)
{
    // Each character is sent as a single click event that carries only its text. The widget
    // inserts it as typed input and replaces any selection, which is how the copy test overwrites
    // the whole result box.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Sizes, shows and activates the widget, then waits until the window system reports it active.
// Mouse clicks and focus changes in the tests depend on an active window. The default 900×700 size
// leaves the toolbar on one line, unlike the 560-wide case below.
bool showActive(QWidget &widget, QSize size = {900, 700})
{
    widget.resize(size);
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
}

// A file that cannot be opened reads back as an empty array. A missing export therefore fails any
// comparison with non-empty content.
QByteArray readBack(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows per sheet of a workbook.
QList<qsizetype> sheetRowCounts(const QByteArray &bytes)
{
    QList<qsizetype> counts;
    const auto workbook = loadWorkbook(bytes);
    // A failed load yields {-1}. This keeps it apart from a workbook with no sheets ({}) and from
    // one empty sheet ({0}).
    if (!workbook)
        return {-1};
    for (const Worksheet *sheet : workbook->sheetsInOrder())
        counts << readRecords(*sheet).size();
    return counts;
}

// A cell's text as the preview shows it (1-based row and column).
QString cellText(const WorkbookPreview &preview, int row, int column)
{
    // Model indexes are 0-based, so both arguments are shifted down by one. Row 1 is the title row
    // of the sheet shown.
    return preview.model()->index(row - 1, column - 1).data().toString();
}

// Builds a JSON array of `count` objects with keys 序号 and 姓名. For example, jsonList(2) is
// [{"序号":1,"姓名":"人1"},{"序号":2,"姓名":"人2"}], which lets the split tests tell from the first cell
// which item starts a sheet.
QString jsonList(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << u"{\"序号\":%1,\"姓名\":\"人%1\"}"_s.arg(i);
    return u'[' + items.join(u',') + u']';
}

} // namespace

// Each private slot is one QtTest case, and each builds its own TestHost, so no state carries from
// one case to the next. Save-dialog answers are queued on host.dialogs.saveAnswers and the
// requests are read back from saveRequests; toasts are read back through host.toastTexts().
class ConvertersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routesOpenTheConverters()
    {
        TestHost host;
        std::unique_ptr<QWidget> toJson(
            ToolRegistry::createScreen(*tolvaneTools().findRoute(u"/DataConverter/ExcelToJSON"_s), host.frame));
        std::unique_ptr<QWidget> toTable(
            ToolRegistry::createScreen(*tolvaneTools().findRoute(u"/DataConverter/JSONToExcel"_s), host.frame));
        // qobject_cast yields null when the registry built a screen of another class, so these
        // checks pin each route to its converter.
        QVERIFY(qobject_cast<ExcelToJSON *>(toJson.get()));
        QVERIFY(qobject_cast<JSONToExcel *>(toTable.get()));
    }

    // paste → convert → export → file written → toast
    void tableToJsonEndToEnd()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));
        QCOMPARE(screen.inputButton()->text(), u"放入表格数据"_s);
        QCOMPARE(screen.inputDialog()->textBox()->placeholderText(),
                 u"直接将Excel表格内的数据框选后复制粘贴进此文本框（注意第一行必须是列标题）"_s);
        QVERIFY(screen.skipEmptyLinesBox()->isChecked());
        QVERIFY(screen.formatBox()->isChecked());

        // The second data row has three cells under two titles. The surplus cell must land in a
        // "__parsed_extra" array, and "001" must stay a string with its leading zeros.
        putIn(screen, u"姓名\t电话\n张三\t001\n李四\t2\t多\n"_s);
        QVERIFY(!screen.inputDialog()->isOpen());
        const QString expected =
            u"[\n  {\n    \"姓名\": \"张三\",\n    \"电话\": \"001\"\n  },\n"
            u"  {\n    \"姓名\": \"李四\",\n    \"电话\": \"2\",\n    \"__parsed_extra\": [\n      \"多\"\n    ]\n  }\n]"_s;
        QCOMPARE(screen.resultBox()->toPlainText(), expected);
        // The JSON text is already there once the dialog closes, but the workbook is built in the
        // background, so settle() must come before resultWorkbook() is read.
        QVERIFY(settle(screen));
        QVERIFY(screen.resultWorkbook().has_value());
        const auto records = readRecords(*screen.resultWorkbook());
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 2);
        // The first record's titles already include "__parsed_extra" as a third column, even
        // though only the second row had a surplus cell.
        QCOMPARE(records->at(0).titles(), (QStringList{u"姓名"_s, u"电话"_s, u"__parsed_extra"_s}));
        QCOMPARE(records->at(0).value(u"电话"_s).plainText(), u"001"_s);

        const QString path = host.resourceDir.filePath(u"out.json"_s);
        // The queued path becomes the save dialog's answer. Once the queue is empty the next
        // dialog counts as cancelled, which the second export click below relies on.
        host.dialogs.saveAnswers.enqueue(path);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].defaultName, u"表格数据.json"_s);
        QCOMPARE(host.dialogs.saveRequests[0].title, u"导出文件"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].name, u"json"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].extensions, QStringList{u"json"_s});
        // The exported file holds exactly the UTF-8 bytes of the formatted result text.
        QCOMPARE(readBack(path), expected.toUtf8());
        QCOMPARE(host.toastTexts(), QStringList{u"导出成功"_s});

        // A cancelled save dialog says nothing.
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        // The queue is empty now, so the dialog is cancelled and the toast list stays at its
        // single entry.
        QCOMPARE(host.toastTexts(), QStringList{u"导出成功"_s});
    }

    void tableToJsonOptionsCountAtConversion()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));
        QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
        // Both options are changed while the dialog is open and before OK. This shows they are
        // read when OK converts.
        screen.skipEmptyLinesBox()->setChecked(false);
        screen.formatBox()->setChecked(false);
        screen.inputDialog()->setText(u"姓名\t电话\r\n张三\t1\r\n"_s);
        QTest::mouseClick(screen.inputDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
        // With CRLF endings and skipping of empty lines off, the trailing empty line becomes a
        // record. That record holds only the first title, with an empty value, and the output is
        // compact because formatting is off.
        const QString compact = u"[{\"姓名\":\"张三\",\"电话\":\"1\"},{\"姓名\":\"\"}]"_s;
        QCOMPARE(screen.resultText(), compact);
        QVERIFY(settle(screen));

        // Changing an option afterwards changes nothing until the next conversion.
        screen.formatBox()->setChecked(true);
        QCOMPARE(screen.resultText(), compact);
        // Resubmitting the text the dialog kept converts again, this time with the formatting
        // option now in force.
        putIn(screen, screen.inputDialog()->text());
        QVERIFY(screen.resultText().startsWith(u"[\n  {"_s));
        QVERIFY(settle(screen));
    }

    void tableToJsonEmptyPasteAndCancel()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));

        // Export before any conversion is refused, whatever the box holds.
        screen.resultBox()->setPlainText(u"[1]"_s);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts(), QStringList{u"请先放入表格数据"_s});
        QVERIFY(host.dialogs.saveRequests.isEmpty());

        // Cancel keeps the text and converts nothing.
        QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
        screen.inputDialog()->setText(u"a\n1\n"_s);
        QTest::mouseClick(screen.inputDialog()->findChild<QPushButton *>(u"pasteCancel"_s), Qt::LeftButton);
        QVERIFY(!screen.inputDialog()->isOpen());
        // Cancelling leaves rows() null, so nothing was converted.
        QCOMPARE(screen.rows(), nullptr);
        QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
        QCOMPARE(screen.inputDialog()->text(), u"a\n1\n"_s);
        // Escape closes the dialog the same way cancel does.
        QTest::keyClick(screen.inputDialog(), Qt::Key_Escape);
        QVERIFY(!screen.inputDialog()->isOpen());

        // An empty paste gives [] and an empty sheet, and may be exported.
        putIn(screen, QString());
        QCOMPARE(screen.resultText(), u"[]"_s);
        QVERIFY(settle(screen));
        QVERIFY(screen.resultWorkbook().has_value());
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), QList<qsizetype>{0});
        const QString path = host.resourceDir.filePath(u"empty.json"_s);
        host.dialogs.saveAnswers.enqueue(path);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(readBack(path), QByteArray("[]"));
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
    }

    void tableToJsonCopyTakesTheBoxAsItStands()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));
        // The value keeps its leading and trailing spaces and the no-break space between a and b.
        // The copied JSON below shows it is not trimmed.
        putIn(screen, u"名称\n a\u00a0b \n"_s);
        QVERIFY(settle(screen));
        QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
        QCOMPARE(host.clipboard.content, std::optional<QString>(u"[\n  {\n    \"名称\": \" a\u00a0b \"\n  }\n]"_s));
        QCOMPARE(host.toastTexts(), QStringList{u"复制成功"_s});

        // The user's edits are what is copied and exported; the preview keeps the workbook.
        const QByteArray workbook = *screen.resultWorkbook();
        screen.resultBox()->setFocus();
        screen.resultBox()->selectAll();
        // After selectAll, the typed characters replace the whole formatted text.
        typeInto(screen.resultBox(), u"[\"改\u00a0过\"]"_s);
        QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
        QCOMPARE(host.clipboard.content, std::optional<QString>(u"[\"改\u00a0过\"]"_s));
        const QString path = host.resourceDir.filePath(u"edited.json"_s);
        host.dialogs.saveAnswers.enqueue(path);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(readBack(path), u"[\"改\u00a0过\"]"_s.toUtf8());
        QCOMPARE(*screen.resultWorkbook(), workbook);
    }

    void tableToJsonCellTooLongForTheWorkbook()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));
        // 32768 characters is one more than the 32767 an xlsx cell can hold, so the JSON succeeds
        // while the workbook cannot be built.
        const QString tooLong(32768, u'长');
        putIn(screen, u"姓名\t备注\n张三\t"_s + tooLong + u'\n');
        QVERIFY(!screen.inputDialog()->isOpen());
        QCOMPARE(screen.resultText(),
                 u"[\n  {\n    \"姓名\": \"张三\",\n    \"备注\": \""_s + tooLong + u"\"\n  }\n]"_s);
        QVERIFY(settle(screen));
        // With no workbook, the single toast is a warning. It keeps the JSON and names cell B2:
        // column 2, in row 2 below the title row.
        QVERIFY(!screen.resultWorkbook().has_value());
        QCOMPARE(host.messages.toasts().size(), 1);
        QCOMPARE(host.messages.toasts()[0].kind, MessageKind::Warning);
        QVERIFY2(host.toastTexts()[0].startsWith(u"JSON已生成，但无法生成表格："_s), qPrintable(host.toastTexts()[0]));
        QVERIFY2(host.toastTexts()[0].contains(u"B2"_s), qPrintable(host.toastTexts()[0]));

        // The JSON text can still be exported.
        const QString path = host.resourceDir.filePath(u"long.json"_s);
        host.dialogs.saveAnswers.enqueue(path);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        // Export takes the result text, so it still works when there is no workbook.
        QCOMPARE(readBack(path), screen.resultText().toUtf8());
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
    }

    void previewShowsTheWorkbookOfTheLastConversion()
    {
        TestHost host;
        ExcelToJSON screen(host.services);
        QVERIFY(showActive(screen));
        // Before any conversion, the preview opens with empty bytes rather than being refused.
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        QVERIFY(screen.previewDialog() && screen.previewDialog()->isOpen());
        QVERIFY(screen.previewDialog()->preview()->bytes().isEmpty());
        screen.previewDialog()->reject();

        putIn(screen, u"姓名\t编号\n张三\t001\t多余\n"_s);
        QVERIFY(settle(screen));
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        WorkbookPreview *preview = screen.previewDialog()->preview();
        QVERIFY(preview);
        // The preview loads the workbook asynchronously, so QTRY waits before cells are read.
        QTRY_VERIFY(!preview->isLoading());
        QCOMPARE(preview->bytes(), *screen.resultWorkbook());
        QCOMPARE(cellText(*preview, 1, 1), u"姓名"_s);
        QCOMPARE(cellText(*preview, 1, 3), u"__parsed_extra"_s);
        QCOMPARE(cellText(*preview, 2, 2), u"001"_s);
        QCOMPARE(cellText(*preview, 2, 3), QString()); // the surplus cells' column is empty
        screen.previewDialog()->reject();

        // Edits of the result box do not reach the preview; a new conversion does.
        screen.resultBox()->setPlainText(u"[]"_s);
        putIn(screen, u"城市\n北京\n"_s);
        QVERIFY(settle(screen));
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        preview = screen.previewDialog()->preview();
        QTRY_VERIFY(!preview->isLoading());
        QCOMPARE(cellText(*preview, 2, 1), u"北京"_s);
    }

    void previewShowsEverySheetOfTheSplit()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        screen.divideSheetBox()->setChecked(true);
        // 120 items at the default limit of 50 give three sheets named Sheet1 to Sheet3.
        putIn(screen, jsonList(120));
        QVERIFY(settle(screen));
        QTest::mouseClick(screen.previewButton(), Qt::LeftButton);
        WorkbookPreview *preview = screen.previewDialog()->preview();
        QTRY_VERIFY(!preview->isLoading());
        QCOMPARE(preview->sheetTabs()->count(), 3);
        QCOMPARE(preview->sheetTabs()->tabText(2), u"Sheet3"_s);
        QCOMPARE(cellText(*preview, 2, 1), u"1"_s);
        // showSheet is 0-based, so this is the second sheet; its first data row is item 51.
        preview->showSheet(1);
        QCOMPARE(cellText(*preview, 2, 1), u"51"_s);
    }

    // paste → convert → export → file written → toast
    void jsonToTableEndToEnd()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        QCOMPARE(screen.inputButton()->text(), u"放入JSON数据"_s);
        QCOMPARE(screen.inputDialog()->textBox()->placeholderText(), u"直接将JSON内的数据复制粘贴进此文本框"_s);
        // Splitting is off by default, and the limit box is hidden while already holding 50.
        QVERIFY(!screen.divideSheetBox()->isChecked());
        QVERIFY(screen.sheetLimitBox()->isHidden());
        QCOMPARE(screen.sheetLimitBox()->value(), 50);

        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts(), QStringList{u"请先放入JSON数据"_s});

        // The two objects have different keys, and the second name has inner and trailing spaces.
        putIn(screen, uR"([{"姓名":"张三","年龄":18,"编号":"001"},{"姓名":"李 四 ","电话":"138"}])"_s);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"解析成功"_s);
        // The text's columns are the first object's keys only, so 电话 is absent and the second
        // row's missing values are empty. A value with spaces is quoted, and lines are joined by
        // CRLF with no final line break.
        const QString text = u"姓名\t年龄\t编号\r\n张三\t18\t001\r\n\"李 四 \"\t\t"_s;
        QCOMPARE(screen.resultText(), text);
        QTest::mouseClick(screen.copyButton(), Qt::LeftButton);
        QCOMPARE(host.clipboard.content, std::optional<QString>(text));
        QCOMPARE(host.toastTexts().last(), u"复制成功"_s);

        const QString path = host.resourceDir.filePath(u"表格.xlsx"_s);
        host.dialogs.saveAnswers.enqueue(path);
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.dialogs.saveRequests.size(), 1);
        QCOMPARE(host.dialogs.saveRequests[0].defaultName, u"表格数据.xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests[0].title, u"导出文件"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].name, u"xlsx"_s);
        QCOMPARE(host.dialogs.saveRequests[0].filters[0].extensions, QStringList{u"xlsx"_s});
        QCOMPARE(host.toastTexts().last(), u"导出成功"_s);
        const auto records = readRecords(readBack(path));
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 2);
        // Unlike the text, the workbook's titles add 电话 from the second object after the first
        // object's keys.
        QCOMPARE(records->at(0).titles(), (QStringList{u"姓名"_s, u"年龄"_s, u"编号"_s, u"电话"_s}));
        // 18 is stored as a number while "001" stays text.
        QCOMPARE(records->at(0).value(u"年龄"_s).kind(), CellValue::Kind::Number);
        QCOMPARE(records->at(0).value(u"编号"_s).plainText(), u"001"_s);
        QCOMPARE(records->at(1).value(u"电话"_s).plainText(), u"138"_s);
    }

    void jsonToTableRefusesDataWithoutTableForm_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not JSON") << u"{姓名: 张三}"_s;
        QTest::newRow("a string") << u"\"张三\""_s;
        QTest::newRow("a list of numbers") << u"[1,2]"_s;
        QTest::newRow("null after the first element") << u"[{\"a\":1},null]"_s;
    }
    void jsonToTableRefusesDataWithoutTableForm()
    {
        QFETCH(QString, json);
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        // A good conversion runs first, so the failure can be shown to keep the earlier text and
        // workbook.
        putIn(screen, u"[{\"a\":1}]"_s);
        QVERIFY(settle(screen));
        const QByteArray workbook = *screen.resultWorkbook();
        // The earlier "解析成功" toast is cleared so the failure toast can be compared on its own.
        host.messages.clearHistory();

        putIn(screen, json);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), QStringList{u"解析失败。请确认放入的是正确的JSON数据"_s});
        QCOMPARE(host.messages.toasts()[0].kind, MessageKind::Error);
        QCOMPARE(screen.resultText(), u"a\r\n1"_s);
        QCOMPARE(*screen.resultWorkbook(), workbook);
        // The rejected text stays in the dialog for the user to correct.
        QCOMPARE(screen.inputDialog()->text(), json);
    }

    void jsonToTableObjectGivesTextButNoWorkbook()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        putIn(screen, u"[{\"a\":1}]"_s);
        QVERIFY(settle(screen));
        host.messages.clearHistory();

        // A single object is refused like the cases above. Unlike them, it empties the result text
        // and drops the workbook, which is why export is refused afterwards.
        putIn(screen, u"{\"a\":1}"_s);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), QStringList{u"解析失败。请确认放入的是正确的JSON数据"_s});
        QCOMPARE(screen.resultText(), QString());
        QVERIFY(!screen.resultWorkbook().has_value());
        QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
        QCOMPARE(host.toastTexts().last(), u"请先放入JSON数据"_s);
        QVERIFY(host.dialogs.saveRequests.isEmpty());

        // Changing the split does nothing for an object.
        host.messages.clearHistory();
        // With no list to split, ticking the box builds nothing and shows no toast.
        screen.divideSheetBox()->setChecked(true);
        QVERIFY(settle(screen));
        QVERIFY(host.toastTexts().isEmpty());
    }

    void tickingTheSplitKeepsTheCountAndItsUnitTogetherAndThePageStill()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        // A width at which the toolbar wraps.
        QVERIFY(showActive(screen, {560, 600}));
        auto *unit = screen.findChild<QLabel *>(u"sheetLimitUnit"_s);
        // The tick box's position and the screen's preferred height are recorded before ticking.
        // Showing the count box and its unit must change neither.
        const QPoint toolbarEnd = screen.divideSheetBox()->mapTo(&screen, QPoint(0, 0));
        const int contentHeight = screen.sizeHint().height();
        QTest::mouseClick(screen.divideSheetBox(), Qt::LeftButton);
        // Lets the layout apply the newly shown widgets before their positions are read.
        QCoreApplication::processEvents();
        QVERIFY(unit->isVisible());
        const QPoint box = screen.sheetLimitBox()->mapTo(&screen, screen.sheetLimitBox()->rect().center());
        const QPoint label = unit->mapTo(&screen, unit->rect().center());
        // "条/表" stays on the line of its count, and nothing moves.
        QVERIFY(qAbs(label.y() - box.y()) <= 2);
        QVERIFY(label.x() > box.x());
        QCOMPARE(screen.divideSheetBox()->mapTo(&screen, QPoint(0, 0)), toolbarEnd);
        QCOMPARE(screen.sizeHint().height(), contentHeight);
    }

    void jsonToTableSplitsByCount()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        QTest::mouseClick(screen.divideSheetBox(), Qt::LeftButton);
        QVERIFY(screen.divideSheetBox()->isChecked());
        QVERIFY(screen.sheetLimitBox()->isVisible());
        QVERIFY(screen.findChild<QLabel *>(u"sheetLimitUnit"_s)->isVisible());
        // No data yet: the split changes nothing.
        QVERIFY(host.toastTexts().isEmpty());

        putIn(screen, jsonList(120));
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), QStringList{u"解析成功"_s});
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), (QList<qsizetype>{50, 50, 20}));
        const QString text = screen.resultText();

        // The number box counts once the user presses Enter.
        QLineEdit *edit = screen.sheetLimitBox()->findChild<QLineEdit *>();
        screen.sheetLimitBox()->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, u"70"_s);
        // Typing alone starts no build; only Return does.
        QVERIFY(!screen.isBusy());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"生成成功"_s);
        // 120 items at 70 per sheet give {70, 50}.
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), (QList<qsizetype>{70, 50}));

        // Only whole numbers of at least 1 are taken.
        edit->selectAll();
        QTest::keyClicks(edit, u"0"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        edit->selectAll();
        // The integer box does not take the dot, so "2.5" is read as 25. The 0 before it is not
        // kept either.
        QTest::keyClicks(edit, u"2.5"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(settle(screen));
        QVERIFY(screen.sheetLimitBox()->value() >= 1);
        QCOMPARE(screen.sheetLimitBox()->value(), 25);
        // 120 at 25 per sheet gives {25, 25, 25, 25, 20}.
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), (QList<qsizetype>{25, 25, 25, 25, 20}));

        const qsizetype toasts = host.toastTexts().size();
        // Unticking rebuilds once, with one "生成成功" toast and a single sheet of all 120 records.
        QTest::mouseClick(screen.divideSheetBox(), Qt::LeftButton);
        QVERIFY(screen.sheetLimitBox()->isHidden());
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().size(), toasts + 1);
        QCOMPARE(host.toastTexts().last(), u"生成成功"_s);
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), QList<qsizetype>{120});
        QCOMPARE(screen.resultText(), text);           // the text never changes with the split
        QCOMPARE(screen.sheetLimitBox()->value(), 25); // the hidden box keeps its value
    }

    void jsonToTableEmptyList()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        putIn(screen, u"[]"_s);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts(), QStringList{u"解析成功"_s});
        // An empty list gives empty text but a workbook with one sheet holding no records.
        QCOMPARE(screen.resultText(), QString());
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), QList<qsizetype>{0});

        screen.divideSheetBox()->setChecked(true);
        QVERIFY(settle(screen));
        // An empty list: the split changes nothing.
        QCOMPARE(host.toastTexts(), QStringList{u"解析成功"_s});

        // Submitting "[]" a second time is refused with the failure toast and leaves no workbook.
        putIn(screen, u"[]"_s);
        QVERIFY(settle(screen));
        QCOMPARE(host.toastTexts().last(), u"解析失败。请确认放入的是正确的JSON数据"_s);
        QVERIFY(!screen.resultWorkbook().has_value());
    }

    void jsonToTableLaterConversionWins()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        QVERIFY(showActive(screen));
        // The second paste arrives while the 3000-item workbook may still be building. Only the
        // 2-item result and a single toast may remain.
        putIn(screen, jsonList(3000));
        putIn(screen, jsonList(2));
        QVERIFY(settle(screen));
        QCOMPARE(sheetRowCounts(*screen.resultWorkbook()), QList<qsizetype>{2});
        QCOMPARE(host.toastTexts(), QStringList{u"解析成功"_s});
    }
};

// QTEST_MAIN supplies main() and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConvertersTest)
#include "ConvertersTest.moc"
