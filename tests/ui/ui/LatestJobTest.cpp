// The latest job wins: a job started after another makes the earlier one's result (and its
// progress) arrive unseen; the busy state lasts from the first start to the latest job's end;
// a failed job is told with the failure prefix.
#include "ui/LatestJob.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <new>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// Lets every job that has ended deliver what it hands back on this thread.
void deliverEndedJobs()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class LatestJobTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void earlierResultArrivingLateIsDropped()
    {
        QObject owner;
        QList<bool> busyChanges;
        LatestJob job([&](bool busy) { busyChanges << busy; }, u"上传失败："_s);
        QList<int> received;
        QList<int> progress;
        auto gate = std::make_shared<QSemaphore>();

        // The first job waits at the gate, and reports progress only once it is stale.
        job.run(
            &owner,
            [gate](const WorkProgress &report) {
                gate->acquire();
                report(1, 2);
                return 1;
            },
            [&](int done, int) { progress << done; }, [&](Result<int> result) { received << result.value_or(-1); });
        QVERIFY(job.isBusy());
        job.run(
            &owner, [] { return 2; }, [&](Result<int> result) { received << result.value_or(-1); });
        QTRY_COMPARE(received, QList<int>{2});
        QVERIFY(!job.isBusy());
        QCOMPARE(busyChanges, (QList<bool>{true, true, false}));

        gate->release();
        deliverEndedJobs();
        QCOMPARE(received, QList<int>{2});
        QVERIFY(progress.isEmpty());
        QVERIFY(!job.isBusy());
        QCOMPARE(busyChanges, (QList<bool>{true, true, false}));
    }

    void cancelledJobIsDroppedAndNotBusy()
    {
        QObject owner;
        LatestJob job;
        bool received = false;
        auto gate = std::make_shared<QSemaphore>();
        job.run(
            &owner, [gate] { gate->acquire(); }, [&](Result<void>) { received = true; });
        QVERIFY(job.isBusy());
        job.cancel();
        QVERIFY(!job.isBusy());
        gate->release();
        deliverEndedJobs();
        QVERIFY(!received);
    }

    void failureIsHandedOnWithItsKindAndToldWithThePrefix()
    {
        QObject owner;
        LatestJob job({}, u"上传失败："_s);
        std::optional<Result<int>> received;
        job.run(
            &owner, []() -> int { throw std::bad_alloc(); }, [&](Result<int> result) { received = std::move(result); });
        QTRY_VERIFY(received.has_value());
        QVERIFY(!job.isBusy());
        QVERIFY(!received->has_value());
        QCOMPARE(received->error().kind, ErrorKind::OutOfMemory);
        QCOMPARE(job.failureText(received->error()), u"上传失败：数据量过大，内存不足"_s);
    }

    // The parts a screen uses when it ends its busy state itself: only the latest ticket counts.
    void ticketsByHand()
    {
        LatestJob job;
        const quint64 first = job.start();
        const quint64 second = job.start();
        QVERIFY(!job.isLatest(first));
        QVERIFY(job.isLatest(second));
        QVERIFY(job.isBusy());
        job.finish();
        QVERIFY(!job.isBusy());
        QVERIFY(job.isLatest(second));
    }
};

QTEST_MAIN(LatestJobTest)
#include "LatestJobTest.moc"
