#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// Name of the records library folder inside the resource folder.
inline constexpr char16_t recordsLibraryFolderName[] = u"electronic-records";
// Name of the scan inbox folder inside the resource folder.
inline constexpr char16_t scanInboxFolderName[] = u"file-watcher";
// Name of the scan types file inside the library folder.
inline constexpr char16_t recordsConfigFileName[] = u"config.json";
// Name of the search index file inside the resource folder.
inline constexpr char16_t recordsIndexFileName[] = u"resource.map.json";

// Absolute path of the records library under `resourceDir`.
QString recordsLibraryPath(const QString &resourceDir);
// Absolute path of the scan inbox under `resourceDir`.
QString scanInboxPath(const QString &resourceDir);
// Absolute path of the library's config.json under `resourceDir`.
QString recordsConfigPath(const QString &resourceDir);
// Absolute path of resource.map.json under `resourceDir`.
QString recordsIndexPath(const QString &resourceDir);

// The scan types in force before any config.json has been read: the single type "默认".
QStringList defaultScanImageTypes();

} // namespace tolvane
