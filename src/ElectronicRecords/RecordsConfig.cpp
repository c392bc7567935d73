/*
 * Reads, writes and repairs the library's config.json, which lists the scan types.
 * parseRecordsConfig and serializeRecordsConfig convert between bytes and a type list.
 * readRecordsConfig and writeRecordsConfig add the file path under the resource folder, and writes
 * go through replaceFileContents. reloadRecordsConfig and readRecordsConfigForEditing both read
 * through readRepairing, which rewrites a file holding non-text elements. Both also write the
 * default list over a file that cannot be read or parsed.
 */
#include "ElectronicRecords/RecordsConfig.h"

#include "ElectronicRecords/RecordNames.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "core/fs/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace tolvane {

using Json = nlohmann::ordered_json;

Result<RecordsConfigDocument> parseRecordsConfig(const QByteArray &json)
{
    // A UTF-8 byte-order mark is refused outright, not skipped.
    if (json.startsWith("\xEF\xBB\xBF"))
        return fail(QStringLiteral("配置文件以字节顺序标记开头"));
    Json doc;
    try {
        doc = Json::parse(json.constBegin(), json.constEnd());
    } catch (const Json::exception &e) {
        return fail(QStringLiteral("配置文件不是有效的 JSON：%1").arg(QString::fromUtf8(e.what())));
    }
    // Membership is tested first because operator[] on this non-const document would otherwise add
    // a missing member.
    if (!doc.is_object() || !doc.contains("types"))
        return fail(QStringLiteral("配置文件缺少 types"));
    const Json &types = doc["types"];
    if (!types.is_array())
        return fail(QStringLiteral("配置文件的 types 不是列表"));
    RecordsConfigDocument result;
    result.types.reserve(qsizetype(types.size()));
    for (const Json &t : types) {
        // Non-text elements are dropped but flagged, so that readRepairing can write the file back
        // with the texts alone.
        if (t.is_string())
            result.types.append(QString::fromStdString(t.get<std::string>()));
        else
            result.leftOut = true;
    }
    return result;
}

QByteArray serializeRecordsConfig(const QStringList &types)
{
    Json list = Json::array();
    for (const QString &t : types)
        list.push_back(t.toStdString());
    Json doc = Json::object();
    doc["types"] = std::move(list);
    // An indent of -1 gives compact output, and the replace handler substitutes invalid UTF-8
    // instead of throwing.
    return QByteArray::fromStdString(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<void> makesureElectronicRecordsFolderExist(const QString &resourceDir)
{
    const QString library = recordsLibraryPath(resourceDir);
    // An existing folder returns at once; mkpath also creates any missing parents.
    if (QFileInfo(library).isDir())
        return {};
    if (!QDir().mkpath(library))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(library)), ErrorKind::Io);
    return {};
}

Result<RecordsConfigDocument> readRecordsConfig(const QString &resourceDir)
{
    QFile file(recordsConfigPath(resourceDir));
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
            ErrorKind::Io);
    return parseRecordsConfig(file.readAll());
}

Result<void> writeRecordsConfig(const QString &resourceDir, const QStringList &types)
{
    return replaceFileContents(recordsConfigPath(resourceDir), serializeRecordsConfig(types));
}

Result<void> saveScanImageTypes(const QString &resourceDir, const QStringList &types)
{
    for (const QString &type : types) {
        // Every type is checked before anything is written, so one bad name leaves the file
        // untouched.
        if (auto ok = validateRecordName(RecordNameField::Type, type); !ok)
            return fail(QStringLiteral("“%1”：%2").arg(type, ok.error().message));
    }
    return writeRecordsConfig(resourceDir, types);
}

namespace {

// Reads config.json; a document with elements that are not texts is written back with its texts
// alone (a failure of that write is ignored). Nothing is written for a sound document.
Result<QStringList> readRepairing(const QString &resourceDir)
{
    Result<RecordsConfigDocument> document = readRecordsConfig(resourceDir);
    if (!document)
        return std::unexpected(document.error());
    // The repair write's result is discarded; the texts are returned whether or not it succeeded.
    if (document->leftOut)
        (void)writeRecordsConfig(resourceDir, document->types);
    return std::move(document->types);
}

} // namespace

std::optional<QStringList> reloadRecordsConfig(const QString &resourceDir)
{
    Result<QStringList> types = readRepairing(resourceDir);
    // On a read or parse failure the default document is written, and nothing is returned, so the
    // caller keeps its current list.
    if (!types) {
        (void)writeRecordsConfig(resourceDir, defaultScanImageTypes());
        return std::nullopt;
    }
    // An empty list is not put in force, and no default document is written for it.
    if (types->isEmpty())
        return std::nullopt;
    return *types;
}

QStringList readRecordsConfigForEditing(const QString &resourceDir)
{
    Result<QStringList> types = readRepairing(resourceDir);
    if (types)
        return *types;
    (void)writeRecordsConfig(resourceDir, defaultScanImageTypes());
    return defaultScanImageTypes();
}

} // namespace tolvane
