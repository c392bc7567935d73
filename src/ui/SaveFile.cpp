/*
 * Gives the shared save flow of the tools: ask the dialog service for a path, write the bytes
 * through the file service, then report the outcome through the message service. saveFile and
 * exportResult differ only in the name, title, filters and action word they pass in.
 */
#include "ui/SaveFile.h"

#include "ui/MessageService.h"
#include "ui/Services.h"
#include "host/FileService.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

bool askAndWrite(Services &services, const QByteArray &bytes, const QString &name, const QString &title,
                 const QList<FileFilter> &filters, const QString &action)
{
    const std::optional<QString> path = services.dialogs->saveFile(name, title, filters);
    // A cancelled dialog returns false and shows no message.
    if (!path)
        return false;
    const Result<void> written = services.files->writeFile(*path, bytes);
    if (!written) {
        // The message is the action word, then the failure text, then the file service's own error
        // message.
        services.messages->error(action + u"失败："_s + written.error().message);
        return false;
    }
    services.messages->success(action + u"成功"_s);
    return true;
}

} // namespace

bool saveFile(Services &services, const QByteArray &bytes, const SaveFileOptions &options)
{
    return askAndWrite(services, bytes, options.fileName, options.title, options.filters, u"下载"_s);
}

bool exportResult(Services &services, const QByteArray &bytes, const QString &defaultName, const FileFilter &filter)
{
    return askAndWrite(services, bytes, defaultName, u"导出文件"_s, {filter}, u"导出"_s);
}

} // namespace tolvane
