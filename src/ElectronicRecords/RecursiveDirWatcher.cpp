/*
 * Watches a folder tree by keeping one QFileSystemWatcher watch on every folder and every
 * non-folder entry below the root. For each watched folder it also keeps a snapshot of its entries
 * (kind, size, modification time) in folders_. A folder event re-reads that folder and compares
 * the new snapshot with the old one to report which entries were created, removed or modified,
 * adding or dropping watches as entries come and go. A file event updates the parent folder's
 * snapshot, so the next folder event does not report the same change again. start must succeed
 * before any of this runs, since it creates watcher_.
 */
#include "ElectronicRecords/RecursiveDirWatcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tolvane {

namespace {

// Child paths are built the same way for the keys of folders_ and for the paths given to the
// watcher, so the two sets of paths agree.
QString childPath(const QString &dir, const QString &name)
{
    return dir + u'/' + name;
}

// For "/lib/a/b.jpg" this gives "/lib/a", which is the key of the snapshot that holds "b.jpg".
QString parentPath(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

RecursiveDirWatcher::RecursiveDirWatcher(QObject *parent) : QObject(parent) {}

RecursiveDirWatcher::~RecursiveDirWatcher() = default;

void RecursiveDirWatcher::start(const QString &root)
{
    // Cleaning drops a trailing "/" and any "." or ".." parts, so childPath yields "/x/y" rather
    // than "/x//y", and the prefix tests in forgetTree work as intended.
    root_ = QDir::cleanPath(QDir(root).absolutePath());
    const QFileInfo info(root_);
    if (!info.exists()) {
        Q_EMIT failedToWatch(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(root_)));
        return;
    }
    if (!info.isDir()) {
        Q_EMIT failedToWatch(QStringLiteral("%1: not a folder").arg(QDir::toNativeSeparators(root_)));
        return;
    }
    // addWatch and forgetTree dereference watcher_, so they are only reached once start has got
    // this far.
    watcher_ = new QFileSystemWatcher(this);
    if (!watcher_->addPath(root_)) {
        Q_EMIT failedToWatch(QStringLiteral("%1: the system refused to watch it").arg(QDir::toNativeSeparators(root_)));
        delete watcher_;
        watcher_ = nullptr;
        return;
    }
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &RecursiveDirWatcher::onDirectoryChanged);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &RecursiveDirWatcher::onFileChanged);
    // The root gets its snapshot directly rather than through watchTree, because watchTree would
    // call addWatch on the already watched root a second time.
    folders_.insert(root_, readSnapshot(root_));
    const Snapshot &top = folders_[root_];
    // The entries already there at start are set up without reporting them, since they are not
    // changes.
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        const QString path = childPath(root_, it.key());
        if (it->isDir)
            watchTree(path, false);
        else
            addWatch(path);
    }
    Q_EMIT started();
}

RecursiveDirWatcher::Snapshot RecursiveDirWatcher::readSnapshot(const QString &dir)
{
    Snapshot snapshot;
    // Hidden and system entries are tracked as well, so changes to them are reported too.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder counts as a non-folder, so it gets a file watch and is never
        // descended into. Folders store size 0, so a folder entry only compares unequal when its
        // kind or modification time changes.
        const bool isDir = info.isDir() && !info.isSymLink();
        snapshot.insert(it.fileName(), EntryState{isDir, isDir ? 0 : info.size(), info.lastModified()});
    }
    return snapshot;
}

void RecursiveDirWatcher::addWatch(const QString &path)
{
    // A refused watch is reported but is not fatal: the entry stays in its parent's snapshot, so
    // the folder's own changes still list it.
    if (!watcher_->addPath(path))
        Q_EMIT watchError(QStringLiteral("%1: the system refused to watch it").arg(QDir::toNativeSeparators(path)));
}

void RecursiveDirWatcher::watchTree(const QString &dir, bool reportEntries)
{
    // Guards against watching a folder twice, for example when it was already set up through its
    // parent's recursion.
    if (folders_.contains(dir))
        return;
    addWatch(dir);
    // Snapshot after the watch is in place: whatever appears later is reported by the watch.
    const Snapshot snapshot = readSnapshot(dir);
    folders_.insert(dir, snapshot);
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const QString path = childPath(dir, it.key());
        if (!it->isDir)
            addWatch(path);
        // Each entry is reported before its contents are set up, so a copied-in folder's own line
        // comes before the lines for the files inside it.
        if (reportEntries)
            Q_EMIT changed(QStringLiteral("created: ") + QDir::toNativeSeparators(path));
        if (it->isDir)
            watchTree(path, reportEntries);
    }
}

void RecursiveDirWatcher::forgetTree(const QString &path)
{
    // The trailing "/" keeps a path such as "/lib/ab" from matching "/lib/a".
    const QString prefix = path + u'/';
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (it.key() == path || it.key().startsWith(prefix))
            it = folders_.erase(it);
        else
            ++it;
    }
    QStringList gone;
    for (const QStringList &watched : {watcher_->directories(), watcher_->files()}) {
        for (const QString &p : watched) {
            if (p == path || p.startsWith(prefix))
                gone.append(p);
        }
    }
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
}

void RecursiveDirWatcher::onDirectoryChanged(const QString &dir)
{
    // Events for folders that have already been forgotten are ignored.
    auto known = folders_.find(dir);
    if (known == folders_.end())
        return;
    if (!QFileInfo(dir).isDir()) {
        // A vanished sub-folder is reported by its parent's change; the root has no parent here.
        forgetTree(dir);
        if (dir == root_)
            Q_EMIT changed(QStringLiteral("removed: ") + QDir::toNativeSeparators(dir));
        return;
    }
    // The old snapshot is copied because the stored one is overwritten on the next line.
    const Snapshot before = *known;
    const Snapshot now = readSnapshot(dir);
    *known = now;
    bool reported = false;
    // Entries that are gone have their whole subtree unwatched before their removal is reported.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        const QString path = childPath(dir, it.key());
        forgetTree(path);
        Q_EMIT changed(QStringLiteral("removed: ") + QDir::toNativeSeparators(path));
        reported = true;
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString path = childPath(dir, it.key());
        const auto old = before.constFind(it.key());
        if (old == before.cend()) {
            if (!it->isDir)
                addWatch(path);
            Q_EMIT changed(QStringLiteral("created: ") + QDir::toNativeSeparators(path));
            if (it->isDir)
                watchTree(path, true);
            reported = true;
        } else if (!(*old == *it)) {
            // When the kind changes, for example a file replaced by a folder of the same name, the
            // old watches are dropped and the entry is set up again for its new kind.
            if (old->isDir != it->isDir) {
                forgetTree(path);
                if (it->isDir)
                    watchTree(path, true);
                else
                    addWatch(path);
            } else if (!it->isDir && !watcher_->files().contains(path)) {
                // deleted and made again under the same name: the old watch went with it
                addWatch(path);
            }
            Q_EMIT changed(QStringLiteral("modified: ") + QDir::toNativeSeparators(path));
            reported = true;
        }
    }
    // When the folder event finds no difference in its entries, the folder itself is still
    // reported.
    if (!reported)
        Q_EMIT changed(QStringLiteral("changed: ") + QDir::toNativeSeparators(dir));
}

void RecursiveDirWatcher::onFileChanged(const QString &file)
{
    const QString dir = parentPath(file);
    const QString name = QFileInfo(file).fileName();
    auto known = folders_.find(dir);
    const QFileInfo info(file);
    if (!info.exists()) {
        // remove returns 0 when the name is no longer in the snapshot, which means
        // onDirectoryChanged already dropped and reported it. When the folder is unknown, or the
        // name is still listed, the removal is reported here instead.
        if (known != folders_.end() && known->remove(name) == 0)
            return; // already reported by the folder's change
        watcher_->removePath(file);
        Q_EMIT changed(QStringLiteral("removed: ") + QDir::toNativeSeparators(file));
        return;
    }
    bool isNew = false;
    // Updating the snapshot here keeps the next folder event from reporting the same write again
    // as modified.
    if (known != folders_.end()) {
        isNew = !known->contains(name);
        known->insert(name, EntryState{false, info.size(), info.lastModified()});
    }
    Q_EMIT changed((isNew ? QStringLiteral("created: ") : QStringLiteral("modified: "))
                   + QDir::toNativeSeparators(file));
}

} // namespace tolvane
