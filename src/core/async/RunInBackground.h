#pragma once

#include "core/async/JobFaults.h"
#include "core/text/Error.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tolvane {

namespace async_detail {

// True for Result<T>.
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, Error>> : std::true_type {};

} // namespace async_detail

// What a job run in the background hands back: its own Result when it returns one, else its
// value wrapped in a Result. Either way a job that throws comes back as an error value.
template <class T>
using BackgroundResult = std::conditional_t<async_detail::IsResult<T>::value, T, Result<T>>;

// Reports how far a job has come: `done` of `total` steps. Called on the worker thread.
using WorkProgress = std::function<void(int done, int total)>;

// The error a job that threw gives: out of memory is told as such; any other exception by
// its text, as an internal failure, so that the screen can still report it and leave its busy
// state.
inline Error backgroundError(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc &) {
        return outOfMemoryError();
    } catch (const std::exception &e) {
        return Error{QStringLiteral("处理中断：%1").arg(QString::fromLocal8Bit(e.what())), ErrorKind::Internal};
    } catch (...) {
        return Error{QStringLiteral("处理中断：未知错误"), ErrorKind::Internal};
    }
}

// Calls `work` and turns what it returns or throws into a BackgroundResult.
template <typename Work, typename... Args>
auto runGuarded(Work &work, Args &&...args) -> BackgroundResult<std::invoke_result_t<Work &, Args...>>
{
    using T = std::invoke_result_t<Work &, Args...>;
    using R = BackgroundResult<T>;
    try {
        if (std::exception_ptr fault = jobfaults::take())
            std::rethrow_exception(fault);
        if constexpr (std::is_void_v<T>) {
            work(std::forward<Args>(args)...);
            return R();
        } else {
            return R(work(std::forward<Args>(args)...));
        }
    } catch (...) {
        // Building the error may itself need memory; the exception then leaves the worker and
        // Qt keeps it in the future, as before.
        return R(std::unexpected(backgroundError(std::current_exception())));
    }
}

// Runs `work` (a callable that owns copies of what it reads) on a worker thread and hands its
// BackgroundResult to `done` on `owner`'s thread once it is ready: an exception thrown by the
// work (out of memory above all) arrives as an error value, so a screen always leaves its busy
// state. When `owner` is destroyed first, the result is dropped and `done` is never called.
// The watcher is parented to `owner` and connected before the work starts, so a quick result
// cannot be missed.
template <typename Work, typename Done>
void runInBackground(QObject *owner, Work work, Done done)
{
    using R = BackgroundResult<std::invoke_result_t<Work &>>;
    static_assert(std::is_invocable_v<Done &, R>,
                  "done takes the job's result as a Result (the error of a job that threw)");
    auto *watcher = new QFutureWatcher<R>(owner);
    QObject::connect(watcher, &QFutureWatcher<R>::finished, owner, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() mutable { return runGuarded(work); }));
}

// The same with progress: `work` takes a WorkProgress, and each report reaches `progress`
// (done, total) on `owner`'s thread.
template <typename Work, typename Progress, typename Done>
void runInBackground(QObject *owner, Work work, Progress progress, Done done)
{
    using R = BackgroundResult<std::invoke_result_t<Work &, const WorkProgress &>>;
    static_assert(std::is_invocable_v<Done &, R>,
                  "done takes the job's result as a Result (the error of a job that threw)");
    auto *watcher = new QFutureWatcher<R>(owner);
    QObject::connect(
        watcher, &QFutureWatcher<R>::progressValueChanged, owner,
        [watcher, progress = std::move(progress)](int value) mutable { progress(value, watcher->progressMaximum()); });
    QObject::connect(watcher, &QFutureWatcher<R>::finished, owner, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)](QPromise<R> &promise) mutable {
        const WorkProgress report = [&promise](int value, int total) {
            promise.setProgressRange(0, total);
            promise.setProgressValue(value);
        };
        promise.addResult(runGuarded(work, report));
    }));
}

} // namespace tolvane
