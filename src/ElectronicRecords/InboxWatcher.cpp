/*
 * Runs a RecursiveDirWatcher on a QThread owned by this object, passes its change and start
 * signals on as queued signals, and turns its error signals into lines on standard output plus
 * diagnostic signals. start creates the worker and moves it to the thread before connecting
 * anything. The worker begins watching once the thread's event loop runs, and it is handed to
 * deleteLater when the thread finishes. A failure to watch also ends the thread.
 */
#include "ElectronicRecords/InboxWatcher.h"

#include "ElectronicRecords/RecursiveDirWatcher.h"

#include <QThread>
#include <cstdio>

namespace tolvane {

namespace {

// Flushing at once makes each line appear immediately, even when standard output is a pipe or file
// and would otherwise be buffered.
void writeLine(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

InboxWatcher::InboxWatcher(QObject *parent) : QObject(parent) {}

InboxWatcher::~InboxWatcher()
{
    // thread_ stays null when start was never called, so there is nothing to stop.
    if (thread_) {
        thread_->quit();
        // Waiting until the event loop has ended means no worker lambda capturing this can still
        // run once the destructor returns.
        thread_->wait();
    }
}

void InboxWatcher::start(const QString &inboxPath)
{
    if (thread_)
        return;
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("InboxWatcher"));
    auto *worker = new RecursiveDirWatcher;
    // The worker is moved first, so connections that use the worker as context run on the
    // background thread.
    worker->moveToThread(thread_);

    // Signals from the worker's thread reach this object through its event queue: in order, on
    // this object's thread.
    connect(worker, &RecursiveDirWatcher::changed, this, &InboxWatcher::fileChanged);
    connect(worker, &RecursiveDirWatcher::started, this, &InboxWatcher::watchStarted);
    // The lines are written by the worker's thread as they happen, then handed over as well.
    connect(worker, &RecursiveDirWatcher::watchError, worker, [this](const QString &description) {
        const QString line = QStringLiteral("watch error: ") + description;
        writeLine(stdout, line);
        QMetaObject::invokeMethod(
            this, [this, line] { Q_EMIT diagnostic(line); }, Qt::QueuedConnection);
    });
    connect(worker, &RecursiveDirWatcher::failedToWatch, worker, [this](const QString &description) {
        const QString line = QStringLiteral("Failed to watch: ") + description;
        writeLine(stdout, line);
        writeLine(stderr, QStringLiteral("Failed to watch."));
        QMetaObject::invokeMethod(
            this, [this, line] { Q_EMIT diagnostic(line); }, Qt::QueuedConnection);
        // Quitting ends the thread's event loop; finished then schedules the worker's deletion, so
        // no further changes are reported.
        QThread::currentThread()->quit();
    });
    // start is called from inside the new thread once its loop runs, so watching happens on the
    // background thread.
    connect(thread_, &QThread::started, worker, [worker, inboxPath] { worker->start(inboxPath); });
    connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_->start();
}

} // namespace tolvane
