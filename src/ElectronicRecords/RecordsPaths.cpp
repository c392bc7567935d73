/*
 * Builds the paths of the library folder, scan inbox, config.json and resource.map.json from the
 * resource folder, and supplies the default scan type list. Every path is joined through
 * QDir::filePath. config.json is the only one placed inside the library folder; the others sit
 * directly in the resource folder.
 */
#include "ElectronicRecords/RecordsPaths.h"

#include <QDir>

namespace tolvane {

static QString under(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

QString recordsLibraryPath(const QString &resourceDir)
{
    return under(resourceDir, QString::fromUtf16(recordsLibraryFolderName));
}

QString scanInboxPath(const QString &resourceDir)
{
    return under(resourceDir, QString::fromUtf16(scanInboxFolderName));
}

QString recordsConfigPath(const QString &resourceDir)
{
    return under(recordsLibraryPath(resourceDir), QString::fromUtf16(recordsConfigFileName));
}

QString recordsIndexPath(const QString &resourceDir)
{
    return under(resourceDir, QString::fromUtf16(recordsIndexFileName));
}

QStringList defaultScanImageTypes()
{
    return {QStringLiteral("默认")};
}

} // namespace tolvane
