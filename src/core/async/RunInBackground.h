#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace tolvane {

// Runs `work` (a callable that owns copies of what it reads) on a worker thread and hands its
// result to `done` on `owner`'s thread once it is ready. When `owner` is destroyed first, the
// result is dropped and `done` is never called. The watcher is parented to `owner` and
// connected before the work starts, so a quick result cannot be missed.
template <typename Work, typename Done>
void runInBackground(QObject *owner, Work work, Done done)
{
    using T = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>)
                             done();
                         else
                             done(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace tolvane
