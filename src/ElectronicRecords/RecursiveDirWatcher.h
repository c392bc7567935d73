#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace tolvane {

// Watches a folder and everything below it, sub-folders created later included, and reports
// each change as one text naming the kind of change and the full path concerned. Built on
// QFileSystemWatcher, which watches single folders and files: this class adds the folders and
// files below the root as they appear and drops them as they go. Lives and works on the thread
// it belongs to (InboxWatcher gives it a thread of its own).
class RecursiveDirWatcher : public QObject {
    Q_OBJECT

public:
    explicit RecursiveDirWatcher(QObject *parent = nullptr);
    ~RecursiveDirWatcher() override;

    // Starts watching `root`. When it cannot be watched, emits failedToWatch and stays idle.
    void start(const QString &root);

Q_SIGNALS:
    // The whole tree is watched; changes from now on are reported.
    void started();
    // One change: "created: PATH", "removed: PATH", "modified: PATH" or "changed: PATH".
    void changed(const QString &payload);
    // A part of the tree could not be watched; watching goes on.
    void watchError(const QString &description);
    // The root could not be watched; nothing will be reported.
    void failedToWatch(const QString &description);

private:
    struct EntryState {
        bool isDir = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const EntryState &) const = default;
    };
    using Snapshot = QHash<QString, EntryState>; // entry name -> state

    void onDirectoryChanged(const QString &dir);
    void onFileChanged(const QString &file);
    // Watches `dir` and everything below it; with `reportEntries`, reports each entry as created.
    void watchTree(const QString &dir, bool reportEntries);
    // Stops watching `path` and everything below it.
    void forgetTree(const QString &path);
    static Snapshot readSnapshot(const QString &dir);
    void addWatch(const QString &path);

    QFileSystemWatcher *watcher_ = nullptr;
    QString root_;
    QHash<QString, Snapshot> folders_; // watched folder path -> its entries
};

} // namespace tolvane
