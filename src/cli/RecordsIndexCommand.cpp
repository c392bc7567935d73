#include "cli/CliCommand.h"

#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/RecordsIndexFile.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace tolvane::cli {

namespace {

// The scan types of the library at `folder`: its config.json's list, or the default list when
// the file is missing, damaged or lists no type. Nothing is written.
QStringList libraryTypes(const QString &folder)
{
    QFile file(QDir(folder).filePath(QString::fromUtf16(recordsConfigFileName)));
    if (file.open(QIODevice::ReadOnly)) {
        Result<RecordsConfigDocument> config = parseRecordsConfig(file.readAll());
        if (config && !config->types.isEmpty())
            return config->types;
    }
    return defaultScanImageTypes();
}

int run(const CliArguments &args)
{
    const QString folder = args[0];
    SkippedNames skipped;
    Result<RecordsIndex> index = listRecordsTree(folder, libraryTypes(folder), &skipped);
    if (!index)
        return failWith(index.error());
    JsonWriter out(stdoutSink());
    writeRecordsIndex(out, *index);
    out.raw('\n');
    // Entries whose names could not be read are reported, not silently dropped.
    if (skipped.count > 0)
        std::fprintf(stderr, "tolvane-cli: warning: %s\n", skipped.warning().toUtf8().constData());
    return 0;
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("records-index"),
    .summary = QStringLiteral("print the records library in FOLDER as the JSON of resource.map.json"),
    .arguments = {{QStringLiteral("FOLDER"), QStringLiteral("the records library")}},
    .run = run,
});

} // namespace

} // namespace tolvane::cli
