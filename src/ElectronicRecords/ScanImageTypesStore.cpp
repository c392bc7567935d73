#include "ElectronicRecords/ScanImageTypesStore.h"

#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/RecordsPaths.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace tolvane {

ScanImageTypesStore::ScanImageTypesStore(QObject *parent)
    : QObject(parent), types_(defaultScanImageTypes())
{
}

QStringList ScanImageTypesStore::scanImageTypies() const
{
    return types_;
}

void ScanImageTypesStore::setScanImageTypies(const QStringList &types)
{
    if (types == types_)
        return;
    types_ = types;
    Q_EMIT scanImageTypiesChanged(types_);
}

void ScanImageTypesStore::reloadScanImageTypies(const QString &resourceDir)
{
    using Reload = std::optional<QStringList>;
    auto *watcher = new QFutureWatcher<Reload>(this);
    connect(watcher, &QFutureWatcher<Reload>::finished, this, [this, watcher] {
        const Reload types = watcher->result();
        watcher->deleteLater();
        if (types)
            setScanImageTypies(*types);
        Q_EMIT reloadFinished();
    });
    watcher->setFuture(QtConcurrent::run(reloadRecordsConfig, resourceDir));
}

void ScanImageTypesStore::reloadScanImageTypiesNow(const QString &resourceDir)
{
    if (std::optional<QStringList> types = reloadRecordsConfig(resourceDir))
        setScanImageTypies(*types);
}

} // namespace tolvane
