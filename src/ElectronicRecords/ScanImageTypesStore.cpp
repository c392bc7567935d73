/*
 * Holds the scan types in force, starting from the default list. setScanImageTypies emits only
 * when the list differs, and both reloads read config.json through reloadRecordsConfig, one on a
 * worker thread and one on the spot.
 */
#include "ElectronicRecords/ScanImageTypesStore.h"

#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/RecordsPaths.h"

#include "core/async/RunInBackground.h"

namespace tolvane {

ScanImageTypesStore::ScanImageTypesStore(QObject *parent) : QObject(parent), types_(defaultScanImageTypes()) {}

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
    // The worker lambda captures only resourceDir, so it touches no member off this object's
    // thread; the second lambda applies the result.
    runInBackground(
        this, [resourceDir] { return reloadRecordsConfig(resourceDir); },
        [this](const Result<std::optional<QStringList>> &types) {
            // A reload cut short (out of memory) keeps the types held before, as a failed read does.
            if (types && *types)
                setScanImageTypies(**types);
            // Emitted after every background reload, even when the read failed or the list did not
            // change.
            Q_EMIT reloadFinished();
        });
}

void ScanImageTypesStore::reloadScanImageTypiesNow(const QString &resourceDir)
{
    // A nullopt result keeps the list already in force.
    if (std::optional<QStringList> types = reloadRecordsConfig(resourceDir))
        setScanImageTypies(*types);
}

} // namespace tolvane
