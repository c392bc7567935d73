#pragma once

#include <QObject>
#include <QString>

class QThread;

namespace tolvane {

class RecursiveDirWatcher;

// Watches the scan inbox, sub-folders included, from a background thread for the life of the
// program, and delivers every change as fileChanged on the thread this object lives on (the UI
// thread), one signal per notification, in order. Problems are written to standard output as
// "watch error: …" (watching goes on) or "Failed to watch: …" (nothing is ever reported then).
class InboxWatcher : public QObject {
    Q_OBJECT

public:
    explicit InboxWatcher(QObject *parent = nullptr);
    // Stops the background thread.
    ~InboxWatcher() override;

    // Starts watching `inboxPath` on a thread of its own. Only the first call has an effect.
    void start(const QString &inboxPath);

Q_SIGNALS:
    // The inbox and everything below it are watched from now on.
    void watchStarted();
    // Something changed under the inbox; `payload` names the kind of change and the full path.
    void fileChanged(const QString &payload);
    // A line that was written to standard output ("watch error: …", "Failed to watch: …").
    void diagnostic(const QString &line);

private:
    QThread *thread_ = nullptr;
};

} // namespace tolvane
