// Workbook template generation: the sample's form filled from 500 pasted rows (18 columns,
// each row its own sheet), with the options on (sizes, print area, hiding) and off. The
// whole job is timed as the screen runs it: load, copy, fill, save. Peak memory of the
// process is reported as the counter peak_rss_mb.
#include "TemplateGenerators/WorkbookTemplate.h"
#include "core/table/ParsePastedTable.h"
#include "core/zip/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <sys/resource.h>

using namespace tolvane;

namespace {

constexpr int kRecords = 500;

const ZipArchive &sample()
{
    static const ZipArchive zip = [] {
        QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/assets/files/表格模板生成_示例文件.zip"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("sample archive missing");
        auto read = ZipArchive::read(file.readAll());
        if (!read)
            qFatal("sample archive unreadable");
        return std::move(*read);
    }();
    return zip;
}

// The sample's nine rows repeated to 500, each with a sheet name of its own.
const PastedTable &records()
{
    static const PastedTable table = [] {
        const QStringList lines = QString::fromUtf8(sample().find(QStringLiteral("表格文本数据.txt"))->data)
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QString text = lines[0] + u'\n';
        for (int i = 0; i < kRecords; ++i) {
            QStringList cells = lines[1 + i % 9].split(u'\t');
            cells[0] = QString::number(i + 1);
            cells[1] = cells[2] + QString::number(i + 1);
            text += cells.join(u'\t') + u'\n';
        }
        return parsePastedTable(text);
    }();
    return table;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void fill(benchmark::State &state, bool options)
{
    const QByteArray form = sample().find(QStringLiteral("表格模板.xlsx"))->data;
    const PastedTable &table = records();
    WorkbookTemplateOptions o;
    o.sameCellSize = o.samePrintArea = o.hideUnchanged = options;
    qint64 bytes = 0;
    for (auto _ : state) {
        auto result = fillWorkbookTemplate(form, table, o);
        if (!result || result->changedCount != kRecords) {
            state.SkipWithError("generation failed");
            return;
        }
        bytes = result->bytes.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["result_kb"] = double(bytes) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_FillSample500(benchmark::State &state)
{
    fill(state, true);
}
void BM_FillSample500OptionsOff(benchmark::State &state)
{
    fill(state, false);
}

} // namespace

BENCHMARK(BM_FillSample500)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FillSample500OptionsOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
