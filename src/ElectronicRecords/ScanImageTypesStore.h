#pragma once

#include <QObject>
#include <QStringList>

namespace tolvane {

// The scan types in force in every screen of the records library (`scanImageTypies`), shared by
// those screens. Lives on the UI thread.
class ScanImageTypesStore : public QObject {
    Q_OBJECT

public:
    // Starts with the single type "默认".
    explicit ScanImageTypesStore(QObject *parent = nullptr);

    // The scan types in force, in order.
    QStringList scanImageTypies() const;

    // Puts `types` in force; emits scanImageTypiesChanged when the list differs.
    void setScanImageTypies(const QStringList &types);

    // Re-reads config.json of the library under `resourceDir` on a worker thread and, back on
    // this object's thread, puts its types in force (see reloadRecordsConfig: an empty list keeps
    // the list in force, a damaged file is replaced by the default document). Returns at once;
    // reloadFinished follows. When reloads overlap, the last one to finish wins.
    void reloadScanImageTypies(const QString &resourceDir);

    // The same reload, done before returning.
    void reloadScanImageTypiesNow(const QString &resourceDir);

Q_SIGNALS:
    // The list in force changed to `types`.
    void scanImageTypiesChanged(const QStringList &types);
    // A reload started by reloadScanImageTypies has been applied.
    void reloadFinished();

private:
    QStringList types_;
};

} // namespace tolvane
