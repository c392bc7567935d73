// Work on a worker that throws (memory running out above all) comes back as an error value:
// the shared mechanism turns the exception into an Error, and screens leave their busy state,
// say what happened and keep working.
#include "DataConverter/screens/JSONToExcel.h"
#include "ElectronicRecords/screens/SearcherScreen.h"
#include "ExcelFileTools/screens/ExcelDivide.h"
#include "core/async/JobFaults.h"
#include "core/async/RunInBackground.h"
#include "core/xlsx/model/Workbook.h"
#include "support/Fakes.h"
#include "support/TestFiles.h"
#include "ui/FileDropArea.h"
#include "ui/PasteTableDialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

Q_DECLARE_METATYPE(tolvane::ErrorKind)

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

const QString outOfMemory = u"数据量过大，内存不足"_s;

// Runs `work` through runInBackground and waits for what `done` receives.
template <typename Work>
auto runAndWait(Work work)
{
    QObject owner;
    std::optional<BackgroundResult<std::invoke_result_t<Work &>>> received;
    runInBackground(&owner, std::move(work), [&](auto result) { received = std::move(result); });
    if (!QTest::qWaitFor([&] { return received.has_value(); }, 10000))
        qWarning("the job never came back");
    return received;
}

QByteArray smallWorkbook()
{
    Workbook wb;
    (void)wb.addSheet(CellValue::text(u"名单"_s));
    wb.sheetAt(0)->setCellValue(1, 1, CellValue::text(u"姓名"_s));
    return saveWorkbook(wb).value_or(QByteArray());
}

} // namespace

class BackgroundJobFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { jobfaults::injectOnce(nullptr); }

    void exceptionsBecomeErrorValues_data()
    {
        QTest::addColumn<int>("thrown"); // 0 bad_alloc, 1 runtime_error, 2 something else
        QTest::addColumn<QString>("message");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("out of memory") << 0 << outOfMemory << ErrorKind::OutOfMemory;
        QTest::newRow("standard exception") << 1 << u"处理中断：磁盘坏了"_s << ErrorKind::Internal;
        QTest::newRow("anything else") << 2 << u"处理中断：未知错误"_s << ErrorKind::Internal;
    }

    void exceptionsBecomeErrorValues()
    {
        QFETCH(int, thrown);
        QFETCH(QString, message);
        QFETCH(ErrorKind, kind);
        auto throwing = [thrown]() -> int {
            if (thrown == 0)
                throw std::bad_alloc();
            if (thrown == 1)
                throw std::runtime_error("磁盘坏了");
            throw 42;
        };
        // A plain value is wrapped in a Result; a job's own Result is handed on as it is.
        const auto plain = runAndWait(throwing);
        QVERIFY(plain.has_value());
        QVERIFY(!plain->has_value());
        QCOMPARE(plain->error().message, message);
        QCOMPARE(plain->error().kind, kind);
        const auto own = runAndWait([throwing]() -> Result<QString> { return QString::number(throwing()); });
        QVERIFY(own.has_value());
        QVERIFY(!own->has_value());
        QCOMPARE(own->error().message, message);
        QCOMPARE(own->error().kind, kind);
    }

    void valuesAndOwnErrorsPassThrough()
    {
        const auto plain = runAndWait([] { return 7; });
        QVERIFY(plain && plain->has_value());
        QCOMPARE(**plain, 7);
        const auto own = runAndWait([]() -> Result<int> { return fail(u"坏文件"_s); });
        QVERIFY(own && !own->has_value());
        QCOMPARE(own->error().message, u"坏文件"_s);
        const auto nothing = runAndWait([] {});
        QVERIFY(nothing && nothing->has_value());
    }

    void progressJobThatThrowsStillReportsProgressAndError()
    {
        QObject owner;
        QList<int> seen;
        std::optional<Result<int>> received;
        runInBackground(
            &owner,
            [](const WorkProgress &progress) -> int {
                progress(1, 2);
                throw std::bad_alloc();
            },
            [&](int value, int total) { seen << value << total; },
            [&](Result<int> result) { received = std::move(result); });
        QVERIFY(QTest::qWaitFor([&] { return received.has_value(); }, 10000));
        QVERIFY(!received->has_value());
        QCOMPARE(received->error().message, outOfMemory);
        // Qt may also pass on the value the range starts at; the last report is the job's own.
        QTRY_VERIFY(seen.size() >= 2);
        QCOMPARE(seen.mid(seen.size() - 2), (QList<int>{1, 2}));
    }

    void injectedFaultHitsOnlyTheNextJob()
    {
        jobfaults::injectOnce(std::make_exception_ptr(std::bad_alloc()));
        const auto first = runAndWait([] { return 1; });
        const auto second = runAndWait([] { return 2; });
        QVERIFY(first && !first->has_value());
        QVERIFY(second && second->has_value());
        QCOMPARE(**second, 2);
    }

    // The converter: a workbook build that runs out of memory says so, not "parse failed", and
    // the screen converts again afterwards.
    void converterLeavesBusyState()
    {
        TestHost host;
        JSONToExcel screen(host.services);
        screen.show();
        jobfaults::injectOnce(std::make_exception_ptr(std::bad_alloc()));
        QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
        screen.inputDialog()->setText(u"[{\"姓名\":\"张三\"}]"_s);
        QTest::mouseClick(screen.inputDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !screen.isBusy(); }, 10000));
        QCOMPARE(host.toastTexts(), QStringList{outOfMemory});
        QVERIFY(!screen.resultWorkbook().has_value());

        QTest::mouseClick(screen.inputButton(), Qt::LeftButton);
        QTest::mouseClick(screen.inputDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !screen.isBusy(); }, 10000));
        QCOMPARE(host.toastTexts(), (QStringList{outOfMemory, u"解析成功"_s}));
        QVERIFY(screen.resultWorkbook().has_value());
    }

    // A workbook tool: the progress bar goes, the drop area takes files again, the file held
    // before stays.
    void workbookToolLeavesBusyState()
    {
        TestHost host;
        ExcelDivide screen(host.services);
        screen.show();
        const QString path = host.resourceDir.filePath(u"s.xlsx"_s);
        writeFile(path, smallWorkbook());
        QSignalSpy busy(&screen, &WorkbookToolScreen::busyChanged);
        jobfaults::injectOnce(std::make_exception_ptr(std::bad_alloc()));
        screen.dropArea()->takeFiles({path});
        QVERIFY(QTest::qWaitFor([&] { return busy.size() == 2; }, 10000));
        QVERIFY(!screen.isBusy());
        QCOMPARE(host.toastTexts(), QStringList{outOfMemory});
        QVERIFY(screen.loadedName().isEmpty());
        QVERIFY(!screen.exportButton()->isEnabled());

        screen.dropArea()->takeFiles({path});
        QVERIFY(QTest::qWaitFor([&] { return busy.size() == 4; }, 10000));
        QCOMPARE(host.toastTexts(), (QStringList{outOfMemory, u"上传完成"_s}));
        QCOMPARE(screen.loadedName(), u"s.xlsx"_s);
    }

    // The records search: an index rebuild cut short ends the spinner and enables the button.
    void recordsSearchLeavesBusyState()
    {
        TestHost host;
        SearcherScreen screen(host.services);
        QSignalSpy read(&screen, &SearcherScreen::indexRead);
        QSignalSpy updated(&screen, &SearcherScreen::updateFinished);
        screen.show();
        // No index yet: the screen rebuilds it once on its own.
        QVERIFY(QTest::qWaitFor([&] { return read.size() == 1 && updated.size() == 1; }, 10000));
        const qsizetype before = host.toastTexts().size();

        auto *update = screen.findChild<QPushButton *>(u"updateData"_s);
        QVERIFY(update);
        jobfaults::injectOnce(std::make_exception_ptr(std::bad_alloc()));
        QTest::mouseClick(update, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return updated.size() == 2; }, 10000));
        QVERIFY(update->isEnabled());
        QCOMPARE(host.toastTexts().mid(before), QStringList{u"更新失败："_s + outOfMemory});
    }
};

QTEST_MAIN(BackgroundJobFailureTest)
#include "BackgroundJobFailureTest.moc"
