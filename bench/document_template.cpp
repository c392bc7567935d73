// Document template generation: the sample's template filled with its nine records repeated
// to 500 and 1,000 (photos included, each person's photo shared by their copies), into one
// document and into one document per record packed in an archive, as the screen's exports run
// them. Peak memory of the process is reported as the counter peak_rss_mb.
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/zip/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <sys/resource.h>

using namespace tolvane;

namespace {

const ZipArchive &sample()
{
    static const ZipArchive zip = [] {
        QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/assets/files/文档模板生成_示例文件.zip"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("sample archive missing");
        auto read = ZipArchive::read(file.readAll());
        if (!read)
            qFatal("sample archive unreadable");
        return std::move(*read);
    }();
    return zip;
}

// The sample's records repeated to `count`, numbered 1 to count under 序号.
QList<TemplateRecord> records(int count)
{
    auto nine = readTemplateRecords(sample().find(QStringLiteral("表格数据.xlsx"))->data);
    if (!nine || nine->size() != 9)
        qFatal("sample records unreadable");
    QList<TemplateRecord> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        TemplateRecord record = (*nine)[i % 9];
        record.insert(QStringLiteral("序号"), double(i + 1));
        list.append(std::move(record));
    }
    setNextFlags(list);
    return list;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_WholeTable(benchmark::State &state)
{
    const QByteArray tpl = sample().find(QStringLiteral("文档模板.docx"))->data;
    const QList<TemplateRecord> list = records(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        auto filled = renderDocumentTemplate(tpl, list);
        if (!filled) {
            state.SkipWithError("filling failed");
            return;
        }
        bytes = filled->size();
        benchmark::DoNotOptimize(filled);
    }
    state.counters["result_kb"] = double(bytes) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_OnePerRecord(benchmark::State &state)
{
    const QByteArray tpl = sample().find(QStringLiteral("文档模板.docx"))->data;
    const QList<TemplateRecord> list = records(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        auto archive = renderDocumentsPerRecord(tpl, list, QStringLiteral("序号"));
        if (!archive) {
            state.SkipWithError("filling failed");
            return;
        }
        bytes = archive->size();
        benchmark::DoNotOptimize(archive);
    }
    state.counters["result_kb"] = double(bytes) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

} // namespace

BENCHMARK(BM_WholeTable)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OnePerRecord)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
