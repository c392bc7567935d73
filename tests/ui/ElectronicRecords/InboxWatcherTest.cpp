/*
 * Drives InboxWatcher against real temporary folders and checks the text payloads of its
 * fileChanged signal, where each payload is a kind such as "created: " or "modified: " joined to
 * the path with native separators. Every test starts the watcher through startWatching, which
 * blocks until watchStarted arrives, so changes made afterwards cannot be missed by a watch that
 * is not yet in place. The cases cover new files, new and nested folders that must be watched in
 * turn, rename and delete order, a folder removed and made again, and a missing inbox that must
 * give one diagnostic line and then stay silent.
 */
#include "ElectronicRecords/InboxWatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <unistd.h>
#endif

using tolvane::InboxWatcher;

namespace {

// Creates or truncates the file; the QFile closes when it leaves scope, so the bytes are on disk
// before the caller starts waiting for an event. A failed QVERIFY here only returns from the
// helper, so the calling test goes on after the failure is recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Whether any payload received so far starts with `kind` and names `path`.
bool sawEvent(const QSignalSpy &spy, const QString &kind, const QString &path)
{
    // The whole first signal argument must equal the kind plus the native path, so on Windows
    // "created: " with C:/in/a.jpg wants "created: C:\in\a.jpg".
    const QString wanted = kind + QDir::toNativeSeparators(path);
    for (const QList<QVariant> &args : spy) {
        if (args.at(0).toString() == wanted)
            return true;
    }
    return false;
}

// Gives the arrival position of the first matching payload, or -1 when none matched, so callers
// can compare which of two events came first.
qsizetype indexOfEvent(const QSignalSpy &spy, const QString &kind, const QString &path)
{
    const QString wanted = kind + QDir::toNativeSeparators(path);
    for (qsizetype i = 0; i < spy.size(); ++i) {
        if (spy.at(i).at(0).toString() == wanted)
            return i;
    }
    return -1;
}

} // namespace

class InboxWatcherTest : public QObject {
    Q_OBJECT

private:
    // Starts a watcher on `inbox` with a spy on its events; waits until it watches.
    void startWatching(InboxWatcher &watcher, const QString &inbox)
    {
        // The spy exists before start, so a watchStarted emitted during start itself is still
        // counted; QTRY_COMPARE then runs the event loop until its timeout.
        QSignalSpy ready(&watcher, &InboxWatcher::watchStarted);
        watcher.start(inbox);
        QTRY_COMPARE(ready.size(), 1);
    }

private Q_SLOTS:
    void reportsANewFileOnTheUiThread()
    {
        QTemporaryDir dir;
        InboxWatcher watcher;
        QSignalSpy spy(&watcher, &InboxWatcher::fileChanged);
        QList<QThread *> threads;
        // Collects the thread each delivery runs on; the loop at the end requires every one to be
        // the test's own thread.
        connect(&watcher, &InboxWatcher::fileChanged, this, [&threads] { threads.append(QThread::currentThread()); });
        startWatching(watcher, dir.path());
        // Starting to watch an empty folder must report nothing.
        QVERIFY(spy.isEmpty());

        // A non-ASCII name checks that the path reaches the payload unchanged.
        const QString scan = dir.filePath(QStringLiteral("扫描1.jpg"));
        writeFile(scan, "page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), scan));
        for (QThread *t : threads)
            QCOMPARE(t, QThread::currentThread());
    }

    void reportsASubFolderAndTheFileInIt()
    {
        QTemporaryDir dir;
        InboxWatcher watcher;
        QSignalSpy spy(&watcher, &InboxWatcher::fileChanged);
        startWatching(watcher, dir.path());

        const QString sub = dir.filePath(QStringLiteral("子文件夹"));
        QVERIFY(QDir().mkdir(sub));
        // The folder itself is reported before anything inside it.
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), sub));
        // the new folder is watched in turn
        const QString inner = sub + QStringLiteral("/扫描3.jpg");
        writeFile(inner, "page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), inner));
        // Clearing drops the creation events, so the next wait can only be met by a modification
        // of the same file.
        spy.clear();
        writeFile(inner, "a longer page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("modified: "), inner));
    }

    void reportsATreeMadeFasterThanItCanBeWatched()
    {
        QTemporaryDir dir;
        InboxWatcher watcher;
        QSignalSpy spy(&watcher, &InboxWatcher::fileChanged);
        startWatching(watcher, dir.path());

        const QString deep = dir.filePath(QStringLiteral("a/b/c"));
        // mkpath makes all three levels at once, before any watch on a or b can exist, so x.png is
        // found only if a newly seen folder is also searched for content made before its watch was
        // added.
        QVERIFY(QDir().mkpath(deep));
        writeFile(deep + QStringLiteral("/x.png"), "page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), deep + QStringLiteral("/x.png")));
        // The top new folder is reported as well, not just the deep file.
        QVERIFY(sawEvent(spy, QStringLiteral("created: "), dir.filePath(QStringLiteral("a"))));
        // and everything in it is watched from then on
        spy.clear();
        writeFile(deep + QStringLiteral("/y.png"), "page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), deep + QStringLiteral("/y.png")));
    }

    void reportsRenameAndDeleteInOrder()
    {
        QTemporaryDir dir;
        const QString before = dir.filePath(QStringLiteral("扫描2.jpg"));
        const QString after = dir.filePath(QStringLiteral("扫描20.jpg"));
        // The file exists before watching, so the rename is the first change the watcher sees for
        // it.
        writeFile(before, "page");
        InboxWatcher watcher;
        QSignalSpy spy(&watcher, &InboxWatcher::fileChanged);
        startWatching(watcher, dir.path());

        // A rename must appear as a creation of the new name and a removal of the old one.
        QVERIFY(QFile::rename(before, after));
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), after));
        QVERIFY(sawEvent(spy, QStringLiteral("removed: "), before));

        QVERIFY(QFile::remove(after));
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("removed: "), after));
        // For the same path, the creation must sit earlier in the spy than the removal.
        QVERIFY(indexOfEvent(spy, QStringLiteral("created: "), after)
                < indexOfEvent(spy, QStringLiteral("removed: "), after));
    }

    void keepsWatchingAFolderMadeAgain()
    {
        QTemporaryDir dir;
        InboxWatcher watcher;
        QSignalSpy spy(&watcher, &InboxWatcher::fileChanged);
        const QString sub = dir.filePath(QStringLiteral("sub"));
        // The subfolder exists before start, so it is watched from the outset rather than found
        // later.
        QVERIFY(QDir().mkdir(sub));
        startWatching(watcher, dir.path());

        // The watched folder itself goes away; the file written after it is made again is reported
        // only if the watcher watches the same path again.
        QVERIFY(QDir(sub).removeRecursively());
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("removed: "), sub));
        QVERIFY(QDir().mkdir(sub));
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), sub));
        writeFile(sub + QStringLiteral("/p.jpg"), "page");
        QTRY_VERIFY(sawEvent(spy, QStringLiteral("created: "), sub + QStringLiteral("/p.jpg")));
    }

    void aMissingInboxGivesOneLineAndNothingElse()
    {
        QTemporaryDir dir;
        // A path inside the temporary folder that does not exist yet.
        const QString missing = dir.filePath(QStringLiteral("file-watcher"));
        InboxWatcher watcher;
        QSignalSpy events(&watcher, &InboxWatcher::fileChanged);
        QSignalSpy lines(&watcher, &InboxWatcher::diagnostic);
        QSignalSpy ready(&watcher, &InboxWatcher::watchStarted);

#ifdef Q_OS_UNIX
        // Catch what the watcher writes to the real standard output.
        std::fflush(stdout);
        // stdout was flushed just before, so earlier buffered text does not land in the capture
        // file.
        const QString captured = dir.filePath(QStringLiteral("stdout.txt"));
        FILE *file = std::fopen(QFile::encodeName(captured).constData(), "w");
        QVERIFY(file);
        // dup keeps the real stdout descriptor for restoring later; dup2 then sends anything the
        // process writes to stdout into the capture file.
        const int saved = ::dup(fileno(stdout));
        ::dup2(fileno(file), fileno(stdout));
#endif
        watcher.start(missing);
        QTRY_COMPARE(lines.size(), 1);
        // The extra wait leaves room for a second line or any event to appear before the counts
        // are checked.
        QTest::qWait(100);
#ifdef Q_OS_UNIX
        // Flushing before restoring makes buffered stdio text reach the capture file rather than
        // the terminal.
        std::fflush(stdout);
        ::dup2(saved, fileno(stdout));
        ::close(saved);
        std::fclose(file);
        QFile out(captured);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QList<QByteArray> written = out.readAll().split('\n');
        QCOMPARE(written.size(), 2); // one line and the empty rest after its line break
        QVERIFY(written.at(0).startsWith("Failed to watch: "));
        // The line names the missing path with native separators, in the file system's encoding.
        QVERIFY(written.at(0).contains(QFile::encodeName(QDir::toNativeSeparators(missing))));
#endif
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).at(0).toString().startsWith(QStringLiteral("Failed to watch: ")));

        // creating the folder later changes nothing: the watcher has stopped
        QVERIFY(QDir().mkdir(missing));
        writeFile(missing + QStringLiteral("/x.jpg"), "page");
        // After the fixed wait there must be no event, no second diagnostic and no watchStarted.
        QTest::qWait(300);
        QCOMPARE(events.size(), 0);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(ready.size(), 0);
    }
};

QTEST_MAIN(InboxWatcherTest)
#include "InboxWatcherTest.moc"
