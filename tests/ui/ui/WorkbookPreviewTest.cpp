// The workbook preview and the dialog "表格预览" as a user meets them: the spinner while the
// bytes load, the tabs of every sheet, sizes and merged ranges on the grid, no editing and no
// context menu, the error of damaged bytes, and a dialog that shows the result of the moment
// it opens.
#include "ui/ResultPreviewDialog.h"
#include "ui/Spinner.h"
#include "ui/WorkbookPreview.h"
#include "core/xlsx/display/SheetPreviewModel.h"
#include "core/xlsx/model/Workbook.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// A colour given directly as an ARGB value; the three trailing fields are left at zero.
StyleColor rgb(quint32 argb)
{
    return StyleColor{StyleColor::Kind::Rgb, argb, 0, 0.0};
}

// The side must be marked present to count as a border; its colour defaults to 0xFF909399 unless
// one is given.
StyleBorderSide thin(quint32 argb = 0xFF909399)
{
    StyleBorderSide s;
    s.style = u"thin"_s;
    s.color = rgb(argb);
    s.present = true;
    return s;
}

int addStyle(Workbook &workbook, const std::function<void(CellStyle &)> &change)
{
    // Starts from style 0, the workbook's default, so only the fields the callback sets differ
    // from it.
    CellStyle s = workbook.styles().style(0);
    change(s);
    // The index indexOf gives for the changed style is what the cells are later set to.
    return workbook.styles().indexOf(s);
}

// A small workbook like the tools make: a merged title, a framed header row, numbers,
// money, percentages, dates and times, a wrapped note, an in-cell picture, a second sheet
// and a hidden one.
QByteArray styledWorkbook(const QString &title = u"二〇二四年一季度报销明细"_s)
{
    Workbook wb;
    // addSheet's result is dereferenced unchecked; the test relies on adding a named sheet to a
    // new workbook succeeding.
    Worksheet *sheet = *wb.addSheet(CellValue::text(u"报销明细"_s));
    const int titleStyle = addStyle(wb, [](CellStyle &s) {
        s.font.size = 16;
        s.font.bold = true;
        s.font.color = rgb(0xFF1F4E79);
        s.alignment.horizontal = u"center"_s;
        s.alignment.vertical = u"center"_s;
    });
    const int headerStyle = addStyle(wb, [](CellStyle &s) {
        s.font.bold = true;
        s.font.color = rgb(0xFFFFFFFF);
        s.fill.patternType = u"solid"_s;
        s.fill.foreground = rgb(0xFF11B4A0);
        s.alignment.horizontal = u"center"_s;
        s.alignment.vertical = u"center"_s;
        s.border.left = s.border.right = s.border.top = s.border.bottom = thin();
    });
    // Every body cell gets a thin border on all four sides and vertical centring; a fill is added
    // only for a non-zero ARGB, so 0 means no fill.
    auto body = [&](const QString &format, const QString &horizontal = QString(), bool wrap = false, quint32 fill = 0) {
        return addStyle(wb, [&](CellStyle &s) {
            s.numberFormat = format;
            s.alignment.horizontal = horizontal;
            s.alignment.vertical = u"center"_s;
            s.alignment.wrapText = wrap;
            if (fill) {
                s.fill.patternType = u"solid"_s;
                s.fill.foreground = rgb(fill);
            }
            s.border.left = s.border.right = s.border.top = s.border.bottom = thin();
        });
    };
    const int text = body(u"General"_s);
    const int centred = body(u"General"_s, u"center"_s);
    const int date = body(u"yyyy-mm-dd"_s);
    const int time = body(u"h:mm"_s);
    const int money = body(u"¥#,##0.00"_s);
    const int percent = body(u"0%"_s);
    // The note column wraps its text and has a solid fill, unlike the other body styles.
    const int note = body(u"General"_s, QString(), true, 0xFFFFF2CC);

    sheet->setCellValue(1, 1, CellValue::text(title));
    sheet->setCellStyle(1, 1, titleStyle);
    sheet->setRowHeight(1, 36);
    (void)sheet->merge(*MergedRange::parse(u"A1:H1"));
    const QStringList headers{u"序号"_s, u"姓名"_s, u"部门"_s, u"日期"_s, u"时间"_s, u"金额"_s, u"占比"_s, u"备注"_s};
    for (int c = 0; c < headers.size(); ++c) {
        sheet->setCellValue(2, c + 1, CellValue::text(headers[c]));
        sheet->setCellStyle(2, c + 1, headerStyle);
    }
    sheet->setRowHeight(2, 24);
    struct Line {
        const char *name;
        const char *department;
        double date, time, amount, share;
        const char *note;
    };
    // Dates are serial day numbers and times fractions of a day: 45300 under yyyy-mm-dd is
    // expected as 2024-01-09, 0.375 under h:mm as 9:00 (0.375 × 24 = 9 hours), 1234.5 as ¥1,234.50
    // and 0.256 as 26%.
    const Line lines[] = {
        {"张三", "财务部", 45300, 0.375, 1234.5, 0.256, "差旅"},
        {"李四", "行政部", 45315, 0.6875, 89.9, 0.0188, "办公用品采购，含打印纸与墨盒"},
        {"王五", "技术部", 45342, 0.5, 12000, 0.7252, ""},
        {"赵六", "市场部", 45366, 0.4166666667, 256.78, 0.0, "图片"},
    };
    int row = 3;
    for (const Line &l : lines) {
        sheet->setCellValue(row, 1, CellValue::number(row - 2));
        sheet->setCellStyle(row, 1, centred);
        sheet->setCellValue(row, 2, CellValue::text(QString::fromUtf8(l.name)));
        sheet->setCellStyle(row, 2, text);
        sheet->setCellValue(row, 3, CellValue::text(QString::fromUtf8(l.department)));
        sheet->setCellStyle(row, 3, text);
        sheet->setCellValue(row, 4, CellValue::date(l.date));
        sheet->setCellStyle(row, 4, date);
        sheet->setCellValue(row, 5, CellValue::number(l.time));
        sheet->setCellStyle(row, 5, time);
        sheet->setCellValue(row, 6, CellValue::number(l.amount));
        sheet->setCellStyle(row, 6, money);
        sheet->setCellValue(row, 7, CellValue::number(l.share));
        sheet->setCellStyle(row, 7, percent);
        // The line whose note is "图片" gets a DISPIMG formula with a cached text value instead of
        // text, an in-cell picture the preview reports as not supported (row 6, column 8).
        if (QByteArray(l.note) == "图片")
            sheet->setCellValue(
                row, 8,
                CellValue::formula(u"_xlfn.DISPIMG(\"ID_9A7B\",1)"_s, CellValue::text(u"=DISPIMG(\"ID_9A7B\",1)"_s)));
        else
            sheet->setCellValue(row, 8, CellValue::text(QString::fromUtf8(l.note)));
        sheet->setCellStyle(row, 8, note);
        // Row 4, the line with the long wrapped note, is 40 high and the others 22; the grid test
        // reads row 4 back as 40 pixels.
        sheet->setRowHeight(row, row == 4 ? 40 : 22);
        ++row;
    }
    // Only columns 1, 4, 6 and 8 get widths; the rest stay unset so the default width can be
    // checked. The grid test expects width 6 as 36 pixels and 22 as 132, six pixels a unit.
    sheet->setColumnWidth(1, 6);
    sheet->setColumnWidth(4, 14);
    sheet->setColumnWidth(6, 14);
    sheet->setColumnWidth(8, 22);

    Worksheet *second = *wb.addSheet(CellValue::text(u"汇总"_s));
    second->setCellValue(1, 1, CellValue::text(u"合计"_s));
    second->setCellValue(1, 2, CellValue::number(13581.18));
    // A hidden sheet still gets a tab in the preview, as the tab test checks.
    Worksheet *hidden = *wb.addSheet(CellValue::text(u"隐藏的参数"_s));
    hidden->setState(SheetState::Hidden);
    hidden->setCellValue(1, 1, CellValue::text(u"参数"_s));
    // saveWorkbook's result is dereferenced unchecked, as for addSheet.
    return *saveWorkbook(wb);
}

// A workbook whose only sheet has `columns` used columns and `rows` rows.
QByteArray wideWorkbook(int columns, int rows)
{
    Workbook wb;
    Worksheet *sheet = *wb.addSheet(CellValue::text(u"宽表"_s));
    // Row 1 holds the column numbers, so cell (1, c) shows c and the cap on columns can be checked
    // by the last shown one.
    for (int c = 1; c <= columns; ++c)
        sheet->setCellValue(1, c, CellValue::number(c));
    // One cell in the last row makes the sheet `rows` rows tall without filling the rows between.
    sheet->setCellValue(rows, 1, CellValue::text(u"末行"_s));
    return *saveWorkbook(wb);
}

QString cellText(const WorkbookPreview &preview, int row, int column)
{
    // Takes one-based row and column, as in the sheet, and reads the zero-based model index.
    return preview.model()->index(row - 1, column - 1).data().toString();
}

// A window of the program's size holding a dialog anchor.
struct Window {
    QWidget window;
    QWidget *anchor;
    bool exposed = false;
    Window(int width = 1000, int height = 700)
    {
        window.resize(width, height);
        anchor = new QWidget(&window);
        // The anchor covers the whole window, so a dialog opened from it covers the window.
        anchor->setGeometry(window.rect());
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class WorkbookPreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsOnAWorkerWithASpinner()
    {
        WorkbookPreview preview;
        preview.resize(800, 500);
        preview.show();
        QSignalSpy loaded(&preview, &WorkbookPreview::loaded);
        preview.setBytes(styledWorkbook());
        // setBytes returns before the load ends: isLoading is true at once and the spinner shows
        // and spins until loaded fires.
        QVERIFY(preview.isLoading());
        auto *spinner = preview.findChild<Spinner *>();
        QVERIFY(spinner && spinner->isVisible() && spinner->isSpinning());
        QTRY_VERIFY(!preview.isLoading());
        // Exactly one loaded signal for one setBytes.
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!spinner->isVisible());
        QCOMPARE(cellText(preview, 1, 1), u"二〇二四年一季度报销明细"_s);
        QCOMPARE(cellText(preview, 3, 4), u"2024-01-09"_s);
        QCOMPARE(cellText(preview, 3, 5), u"9:00"_s);
        QCOMPARE(cellText(preview, 3, 6), u"¥1,234.50"_s);
        QCOMPARE(cellText(preview, 3, 7), u"26%"_s);
        // Row 6 is the fourth data line, whose picture formula shows as a notice instead of the
        // formula text.
        QCOMPARE(cellText(preview, 6, 8), u"暂不支持预览单元格图片"_s);
    }

    void showsATabForEverySheetHiddenOnesIncluded()
    {
        // Giving the bytes to the constructor loads them the same way as setBytes.
        WorkbookPreview preview(styledWorkbook());
        QTRY_VERIFY(!preview.isLoading());
        QTabBar *tabs = preview.sheetTabs();
        QVERIFY(!tabs->isHidden());
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), u"报销明细"_s);
        QCOMPARE(tabs->tabText(1), u"汇总"_s);
        QCOMPARE(tabs->tabText(2), u"隐藏的参数"_s);
        QCOMPARE(preview.currentSheet(), 0);

        // Switching tabs shows the sheet at once, with no wait for a load.
        tabs->setCurrentIndex(2);
        QCOMPARE(preview.currentSheet(), 2);
        QCOMPARE(cellText(preview, 1, 1), u"参数"_s);
        tabs->setCurrentIndex(1);
        QCOMPARE(cellText(preview, 1, 2), u"13581.18"_s);
        // The first sheet's A1:H1 span is gone once another sheet is shown.
        QCOMPARE(preview.table()->rowSpan(0, 0), 1); // the first sheet's spans are gone
    }

    void gridHasTheSheetsSizesAndSpans()
    {
        WorkbookPreview preview(styledWorkbook());
        QTRY_VERIFY(!preview.isLoading());
        QTableView *table = preview.table();
        QCOMPARE(table->columnSpan(0, 0), 8); // A1:H1
        QCOMPARE(table->rowSpan(0, 0), 1);
        QCOMPARE(table->horizontalHeader()->sectionSize(0), 36);  // width 6
        QCOMPARE(table->horizontalHeader()->sectionSize(1), 80);  // no width
        QCOMPARE(table->horizontalHeader()->sectionSize(7), 132); // width 22
        QCOMPARE(table->verticalHeader()->sectionSize(0), 36);    // 36 pt
        QCOMPARE(table->verticalHeader()->sectionSize(3), 40);
        // Row 51 lies past the sheet's data; rows with no height set are 24 pixels.
        QCOMPARE(table->verticalHeader()->sectionSize(50), 24); // no height
        QCOMPARE(table->verticalHeader()->width(), 60);
        // The grid shows at least 100 rows and 20 columns, here for a sheet of 6 rows and 8
        // columns.
        QCOMPARE(preview.model()->rowCount(), 100);
        QCOMPARE(preview.model()->columnCount(), 20);
        // Column headers use letters: index 7 is H.
        QCOMPARE(table->horizontalHeader()->model()->headerData(7, Qt::Horizontal).toString(), u"H"_s);
    }

    void showsAtMost999Columns()
    {
        WorkbookPreview preview(wideWorkbook(1200, 150));
        QTRY_VERIFY(!preview.isLoading());
        // 1200 used columns are cut to 999, while 150 rows, above the 100-row minimum, all show.
        QCOMPARE(preview.model()->columnCount(), 999);
        QCOMPARE(preview.model()->rowCount(), 150);
        QCOMPARE(cellText(preview, 1, 999), u"999"_s);
    }

    void cannotBeEditedAndHasNoContextMenu()
    {
        WorkbookPreview preview(styledWorkbook());
        preview.resize(800, 500);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTRY_VERIFY(!preview.isLoading());
        QTableView *table = preview.table();
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Model index (2, 1) is cell B3, holding "张三".
        const QModelIndex cell = preview.model()->index(2, 1);
        QVERIFY(!(preview.model()->flags(cell) & Qt::ItemIsEditable));
        const QPoint centre = table->visualRect(cell).center();
        // A double-click, F2 and typing, the usual ways to start editing, must open no editor and
        // leave the cell's text as it was.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::keyClick(table, Qt::Key_F2);
        QTest::keyClicks(table, u"x"_s);
        QVERIFY(table->findChildren<QLineEdit *>().isEmpty());
        QCOMPARE(cellText(preview, 3, 2), u"张三"_s);
        // Both the table and its viewport refuse the context menu, since a right click lands on
        // the viewport.
        QCOMPARE(table->contextMenuPolicy(), Qt::PreventContextMenu);
        QCOMPARE(table->viewport()->contextMenuPolicy(), Qt::PreventContextMenu);
    }

    void emptyBytesShowAnEmptyGrid()
    {
        WorkbookPreview preview;
        // With no bytes nothing loads: the empty 100 by 20 grid shows, with no tabs and
        // currentSheet -1.
        QVERIFY(!preview.isLoading());
        QCOMPARE(preview.model()->rowCount(), 100);
        QCOMPARE(preview.model()->columnCount(), 20);
        QVERIFY(preview.sheetTabs()->isHidden());
        QCOMPARE(preview.currentSheet(), -1);
        QVERIFY(preview.minimumHeight() >= 300);

        preview.setBytes(styledWorkbook());
        QTRY_VERIFY(!preview.isLoading());
        // Empty bytes after a good load clear the grid at once, without a load.
        preview.setBytes({});
        QVERIFY(!preview.isLoading());
        QCOMPARE(preview.model()->columnCount(), 20);
        QCOMPARE(cellText(preview, 1, 1), QString());
        QVERIFY(preview.sheetTabs()->isHidden());
    }

    void damagedBytesShowTheErrorInPlaceOfTheGrid()
    {
        WorkbookPreview preview;
        preview.resize(600, 400);
        preview.show();
        QSignalSpy failed(&preview, &WorkbookPreview::loadFailed);
        // Bytes that are not a workbook make the load itself fail.
        preview.setBytes("PK\x03\x04 this is no workbook");
        QTRY_VERIFY(!preview.isLoading());
        QCOMPARE(failed.count(), 1);
        auto *label = preview.findChild<QLabel *>(u"previewError"_s);
        QVERIFY(label && label->isVisible());
        QVERIFY(label->text().startsWith(u"预览失败："_s));
        // The prefix "预览失败：" is five characters, so longer text means a reason follows it.
        QVERIFY(label->text().size() > 5);
        // The grid stays at its empty size behind the error.
        QCOMPARE(preview.model()->rowCount(), 100);
        QVERIFY(preview.sheetTabs()->isHidden());

        // Good bytes afterwards clear the error.
        preview.setBytes(styledWorkbook());
        QTRY_VERIFY(!preview.isLoading());
        QVERIFY(!label->isVisible());
        QCOMPARE(preview.sheetTabs()->count(), 3);
    }

    void theLastBytesGivenWin()
    {
        WorkbookPreview preview;
        QSignalSpy loaded(&preview, &WorkbookPreview::loaded);
        // The large workbook takes longer to load, so its result would come after the second one's
        // unless it is dropped.
        preview.setBytes(wideWorkbook(1200, 3000)); // slower to load
        preview.setBytes(styledWorkbook(u"后来的"_s));
        QTRY_VERIFY(!preview.isLoading());
        // The wait gives a stale first result time to arrive; there must still be one loaded
        // signal and the second workbook's title.
        QTest::qWait(300); // the first load must not land after the second
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(cellText(preview, 1, 1), u"后来的"_s);
    }

    void dialogFillsTheWindowsWidthAndClosesLikeAnyDialog()
    {
        Window w;
        ResultPreviewDialog dialog(w.anchor);
        QVERIFY(!dialog.isOpen());
        // No preview exists before the first open; it is made when the dialog opens.
        QVERIFY(!dialog.preview());
        dialog.open(styledWorkbook());
        QVERIFY(dialog.isOpen());
        QCOMPARE(dialog.findChild<QLabel *>(u"overlayTitle"_s)->text(), u"表格预览"_s);
        QPointer<WorkbookPreview> preview = dialog.preview();
        QVERIFY(preview);
        QTRY_VERIFY(!preview->isLoading());
        // The preview must come within 100 pixels of the window's width and lie wholly inside the
        // window.
        QVERIFY(preview->width() >= w.window.width() - 100);
        QVERIFY(preview->height() >= 300);
        const QRect onWindow(preview->mapTo(&w.window, QPoint(0, 0)), preview->size());
        QVERIFY(w.window.rect().contains(onWindow));

        // Escape while the grid has the focus.
        preview->table()->setFocus();
        QTest::keyClick(preview->table(), Qt::Key_Escape);
        QVERIFY(!dialog.isOpen());
        // The preview is deleted once the dialog closes, so the guarded pointer turns null,
        // checked by waiting.
        QTRY_VERIFY(!preview); // the content is let go

        dialog.open(styledWorkbook());
        QVERIFY(dialog.isOpen());
        QTest::mouseClick(dialog.findChild<QToolButton *>(u"overlayClose"_s), Qt::LeftButton);
        QVERIFY(!dialog.isOpen());

        dialog.open(styledWorkbook());
        // Point (5, 5) of the dialog is on the mask outside the content, and a click there closes
        // the dialog.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(5, 5)); // on the mask
        QVERIFY(!dialog.isOpen());
    }

    void reopeningShowsTheResultOfThatMoment()
    {
        Window w;
        ResultPreviewDialog dialog(w.anchor);
        dialog.open(styledWorkbook(u"第一次的结果"_s));
        QTRY_VERIFY(!dialog.preview()->isLoading());
        QCOMPARE(cellText(*dialog.preview(), 1, 1), u"第一次的结果"_s);
        // Sheet 1 is shown before closing, so the next open can be checked to start again at sheet
        // 0 with the new result.
        dialog.preview()->showSheet(1);
        dialog.reject();

        dialog.open(styledWorkbook(u"新的结果"_s));
        QTRY_VERIFY(!dialog.preview()->isLoading());
        QCOMPARE(cellText(*dialog.preview(), 1, 1), u"新的结果"_s);
        QCOMPARE(dialog.preview()->currentSheet(), 0);

        dialog.reject();
        // Opening with empty bytes gives the empty 100 by 20 grid at once, with no load.
        dialog.open({}); // no result yet: an empty grid
        QVERIFY(!dialog.preview()->isLoading());
        QCOMPARE(dialog.preview()->model()->columnCount(), 20);
        QVERIFY(dialog.preview()->sheetTabs()->isHidden());
    }

    void dialogFollowsTheWindowsSize()
    {
        Window w(900, 600);
        ResultPreviewDialog dialog(w.anchor);
        dialog.open(styledWorkbook());
        const int before = dialog.preview()->height();
        w.window.resize(1200, 800);
        // The anchor has no layout to follow the window, so it is resized by hand; the dialog
        // follows the anchor.
        w.anchor->setGeometry(w.window.rect());
        QTRY_VERIFY(dialog.preview()->height() > before);
        // The window is 1200 wide, so the preview must be within 100 pixels of it.
        QVERIFY(dialog.preview()->width() >= 1100);
    }

    // Saves pictures of the dialog for a person to look at when TOLVANE_SCREENSHOT_DIR is set.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // Without the variable the test is skipped, so normal runs save nothing.
        if (folder.isEmpty())
            QSKIP("set TOLVANE_SCREENSHOT_DIR to save screenshots");
        Window w(1000, 700);
        ResultPreviewDialog dialog(w.anchor);
        dialog.open(styledWorkbook());
        QTRY_VERIFY(!dialog.preview()->isLoading());
        // Selects H4, the long wrapped note, so a selected cell shows in the picture.
        dialog.preview()->table()->setCurrentIndex(dialog.preview()->model()->index(3, 7));
        // The short wait lets the selection and grid paint before the grab.
        QTest::qWait(100);
        QVERIFY(w.window.grab().save(QDir(folder).filePath(u"preview-dialog.png"_s)));
        // An extra workbook file may be named; it is previewed too and given up to 20 seconds to
        // load.
        const QString extra = qEnvironmentVariable("TOLVANE_SCREENSHOT_XLSX");
        if (!extra.isEmpty()) {
            QFile file(extra);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The dialog is closed first so the second open starts with a new preview.
            dialog.reject();
            dialog.open(file.readAll());
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.preview()->isLoading(), 20000);
            QTest::qWait(100);
            QVERIFY(w.window.grab().save(QDir(folder).filePath(u"preview-extra.png"_s)));
        }
    }
};

QTEST_MAIN(WorkbookPreviewTest)
#include "WorkbookPreviewTest.moc"
