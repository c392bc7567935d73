#pragma once

#include "core/async/RunInBackground.h"
#include "core/text/Error.h"

#include <QString>
#include <functional>
#include <utility>

namespace tolvane {

// The latest of a screen's background jobs of one sort (a load, a rebuild, a preview): the
// latest job wins. Starting a job makes the one before it stale, and a stale job's result is
// dropped unseen when it arrives; the screen is busy from the start of the latest job until
// it ends. `busyChanged` is told every start and end, so that the screen can show its busy
// state; the failure prefix goes before an error's text when a failed job is told
// ("上传失败：" + the text).
class LatestJob {
public:
    explicit LatestJob(std::function<void(bool busy)> busyChanged = {}, QString failurePrefix = {})
        : m_busyChanged(std::move(busyChanged)), m_failurePrefix(std::move(failurePrefix))
    {}
    LatestJob(const LatestJob &) = delete;
    LatestJob &operator=(const LatestJob &) = delete;

    // Starts a job: busy, and any job started before is stale. Gives the job's ticket.
    quint64 start()
    {
        const quint64 ticket = ++m_latest;
        setBusy(true);
        return ticket;
    }

    // Whether the job of `ticket` is the latest one started, so that its result is to be used.
    bool isLatest(quint64 ticket) const { return ticket == m_latest; }

    // The latest job has ended: no longer busy.
    void finish() { setBusy(false); }

    // Makes the job running now stale without starting another: its result will be dropped,
    // and the screen is no longer busy.
    void cancel()
    {
        ++m_latest;
        setBusy(false);
    }

    bool isBusy() const { return m_busy; }

    // What to tell for a job that failed with `error`: the failure prefix and the error's text.
    QString failureText(const Error &error) const { return m_failurePrefix + error.message; }

    // Runs `work` as the latest job with runInBackground (on a worker; a job that throws gives
    // an error value). When it ends, a stale job's result is dropped; the latest one's ends
    // the busy state and is then handed to `done` on `owner`'s thread. `owner` holds this.
    template <typename Work, typename Done>
    void run(QObject *owner, Work work, Done done)
    {
        using R = BackgroundResult<std::invoke_result_t<Work &>>;
        const quint64 ticket = start();
        runInBackground(owner, std::move(work), whenLatest<R>(ticket, std::move(done)));
    }

    // The same with progress: `work` takes a WorkProgress, and the latest job's reports reach
    // `progress` (done, total); a stale job's are dropped.
    template <typename Work, typename Progress, typename Done>
    void run(QObject *owner, Work work, Progress progress, Done done)
    {
        using R = BackgroundResult<std::invoke_result_t<Work &, const WorkProgress &>>;
        const quint64 ticket = start();
        runInBackground(
            owner, std::move(work),
            [this, ticket, progress = std::move(progress)](int value, int total) mutable {
                if (isLatest(ticket))
                    progress(value, total);
            },
            whenLatest<R>(ticket, std::move(done)));
    }

private:
    // `done` as the job of `ticket` is to be told its result: dropped when the job is stale,
    // otherwise after the busy state has ended.
    template <typename R, typename Done>
    auto whenLatest(quint64 ticket, Done done)
    {
        return [this, ticket, done = std::move(done)](R result) mutable {
            if (!isLatest(ticket))
                return;
            finish();
            done(std::move(result));
        };
    }

    void setBusy(bool busy)
    {
        m_busy = busy;
        if (m_busyChanged)
            m_busyChanged(busy);
    }

    std::function<void(bool)> m_busyChanged;
    QString m_failurePrefix;
    quint64 m_latest = 0;
    bool m_busy = false;
};

} // namespace tolvane
