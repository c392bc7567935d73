/*
 * Stores the search index, resource.map.json, and rebuilds it from the library folders.
 * writeRecordsIndex streams the owners through JsonWriter, and parseRecordsIndex checks the JSON's
 * shape while reading it back. loadRecordsIndex sorts the outcome into loaded, unreadable or
 * invalid. rebuildRecordsIndex lists the library with listRecordsTree, saves the result through
 * replaceFileContents, and returns the index only when the save also succeeded.
 */
#include "ElectronicRecords/RecordsIndexFile.h"

#include "ElectronicRecords/RecordsPaths.h"
#include "core/fs/ReplaceFile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFile>
#include <nlohmann/json.hpp>

namespace tolvane {

using Json = nlohmann::ordered_json;

void writeRecordsIndex(JsonWriter &out, const RecordsIndex &index)
{
    out.raw('[');
    // Both containers are reused across owners and cleared for each owner.
    QHash<QString, qsizetype> lastOfType;
    QSet<QString> written;
    for (qsizetype o = 0; o < index.size(); ++o) {
        const OwnerRecords &owner = index[o];
        // The first owner is written without a leading comma and every later one with a comma.
        out.raw(o == 0 ? "{\"name\":" : ",{\"name\":");
        out.string(owner.name);
        out.raw(",\"children\":{");
        // A repeated type keeps its first place and takes the files of its last occurrence.
        lastOfType.clear();
        written.clear();
        // Later occurrences overwrite earlier ones, so each type maps to its last index. Example:
        // children A[x], B[y], A[z] are written as "A":[z],"B":[y].
        for (qsizetype t = 0; t < owner.children.size(); ++t)
            lastOfType.insert(owner.children[t].type, t);
        bool first = true;
        for (const TypePages &pages : owner.children) {
            // A repeated type was already written at its first place, with the files of its last
            // occurrence.
            if (written.contains(pages.type))
                continue;
            written.insert(pages.type);
            if (!first)
                out.raw(',');
            first = false;
            out.string(pages.type);
            out.raw(":[");
            const QStringList &files = owner.children[lastOfType.value(pages.type)].files;
            for (qsizetype f = 0; f < files.size(); ++f) {
                if (f > 0)
                    out.raw(',');
                out.string(files[f]);
            }
            out.raw(']');
        }
        out.raw("}}");
    }
    out.raw(']');
}

QByteArray serializeRecordsIndex(const RecordsIndex &index)
{
    JsonWriter out;
    writeRecordsIndex(out, index);
    return out.take();
}

Result<RecordsIndex> parseRecordsIndex(const QByteArray &json)
{
    Json doc;
    try {
        doc = Json::parse(json.constBegin(), json.constEnd());
    } catch (const Json::exception &e) {
        return fail(QStringLiteral("索引文件不是有效的 JSON：%1").arg(QString::fromUtf8(e.what())));
    }
    // Every shape problem gives this same message, whatever owner or member caused it.
    const auto shapeError = [] { return fail(QStringLiteral("索引文件的内容不是档案索引")); };
    if (!doc.is_array())
        return shapeError();
    RecordsIndex index;
    index.reserve(qsizetype(doc.size()));
    for (const Json &item : doc) {
        // `name` must be a text, while a missing `children` gives an owner with no types.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            return shapeError();
        OwnerRecords owner{QString::fromStdString(item["name"].get<std::string>()), {}};
        if (item.contains("children")) {
            const Json &children = item["children"];
            if (!children.is_object())
                return shapeError();
            // An ordered_json object yields its members in file order, so the types keep the order
            // they were stored in.
            for (const auto &[type, files] : children.items()) {
                if (!files.is_array())
                    return shapeError();
                TypePages pages{QString::fromStdString(type), {}};
                for (const Json &f : files) {
                    if (!f.is_string())
                        return shapeError();
                    pages.files.append(QString::fromStdString(f.get<std::string>()));
                }
                owner.children.append(std::move(pages));
            }
        }
        index.append(std::move(owner));
    }
    return index;
}

RecordsIndexLoad loadRecordsIndex(const QString &resourceDir)
{
    RecordsIndexLoad load;
    QFile file(recordsIndexPath(resourceDir));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file and a file that cannot be opened both end as Unreadable.
        load.status = RecordsIndexLoad::Status::Unreadable;
        load.message =
            QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return load;
    }
    Result<RecordsIndex> index = parseRecordsIndex(file.readAll());
    if (!index) {
        load.status = RecordsIndexLoad::Status::Invalid;
        load.message = index.error().message;
        return load;
    }
    load.status = RecordsIndexLoad::Status::Loaded;
    load.index = std::move(*index);
    return load;
}

Result<void> saveRecordsIndex(const QString &resourceDir, const RecordsIndex &index)
{
    return replaceFileContents(recordsIndexPath(resourceDir), serializeRecordsIndex(index));
}

Result<RecordsIndex> rebuildRecordsIndex(const QString &resourceDir, const QStringList &types, SkippedNames *skipped)
{
    Result<RecordsIndex> index = listRecordsTree(recordsLibraryPath(resourceDir), types, skipped);
    // A listing failure returns before anything is written, so the stored index stays as it was.
    if (!index)
        return index;
    // A save failure discards the listed index, and the caller gets the error even though the
    // listing worked.
    if (auto saved = saveRecordsIndex(resourceDir, *index); !saved)
        return std::unexpected(saved.error());
    return index;
}

} // namespace tolvane
