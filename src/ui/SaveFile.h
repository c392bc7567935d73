#pragma once

#include "host/DialogService.h"

#include <QByteArray>
#include <QString>

namespace tolvane {

struct Services;

// Options of saveFile; each has the default the save routine uses when it is not given.
struct SaveFileOptions {
    QString fileName = QStringLiteral("保存文件");
    QList<FileFilter> filters;
    QString title = QStringLiteral("另存为");
};

// Asks where to save and writes `bytes` there. Shows "下载成功" or "下载失败：" plus the
// reason; a cancelled dialog shows nothing. True when the file was written.
bool saveFile(Services &services, const QByteArray &bytes, const SaveFileOptions &options = {});

// The export step of the tools: save dialog "导出文件" with `defaultName` and one filter,
// then "导出成功" or "导出失败：" plus the reason. True when the file was written.
bool exportResult(Services &services, const QByteArray &bytes, const QString &defaultName, const FileFilter &filter);

} // namespace tolvane
