// Listing a large records library (listRecordsTree) and sorting owner names (naturalSort).
#include "ElectronicRecords/RecordsIndexFile.h"
#include "ElectronicRecords/RecordsTree.h"
#include "core/text/NaturalCompare.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tolvane;

namespace {

constexpr int ownerCount = 5000;
constexpr int pagesPerType = 10;
const QStringList types = {QStringLiteral("默认"), QStringLiteral("户口本"), QStringLiteral("身份证")};

QString ownerName(int i)
{
    static const QStringList surnames = {QStringLiteral("张"), QStringLiteral("李"), QStringLiteral("王"),
                                         QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨")};
    return surnames[i % surnames.size()] + QStringLiteral("用户%1").arg(i);
}

// A library of 5,000 owners × 3 types × 10 pages (150,000 files), made once per run.
const QString &library()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString lib = dir.filePath(QStringLiteral("electronic-records"));
        for (int o = 0; o < ownerCount; ++o) {
            // Each owner gets a folder named by ownerName, with one subfolder per entry in types,
            // and ten pages in each.
            const QString owner = lib + u'/' + ownerName(o);
            for (const QString &type : types) {
                const QString folder = owner + u'/' + type;
                // Any folder or file that cannot be made aborts the whole run. Otherwise the
                // benchmarks below would list an incomplete library.
                if (!QDir().mkpath(folder))
                    std::abort();
                // Pages are created from 第10页 down to 第1页, so the order in which they were made is
                // the reverse of their page order.
                for (int p = pagesPerType; p >= 1; --p) {
                    // Opening for writing creates the file, and it is left empty.
                    QFile f(folder + QStringLiteral("/第%1页.jpg").arg(p));
                    if (!f.open(QIODevice::WriteOnly))
                        std::abort();
                }
            }
        }
        return lib;
    }();
    return path;
}

void BM_ListRecordsTree(benchmark::State &state)
{
    const QString &lib = library();
    for (auto _ : state) {
        Result<RecordsIndex> index = listRecordsTree(lib, types);
        // A listing should hold one entry per owner, 5,000 of them. A failure or a different count
        // is reported as an error.
        if (!index || index->size() != ownerCount)
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(index);
    }
    // 5,000 owners × 3 types × 10 pages = 150,000 files.
    state.counters["files"] = ownerCount * types.size() * pagesPerType;
}
BENCHMARK(BM_ListRecordsTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerializeRecordsIndex(benchmark::State &state)
{
    // The index is listed once, outside the loop, so only serialization is timed.
    const RecordsIndex index = *listRecordsTree(library(), types);
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeRecordsIndex(index));
}
BENCHMARK(BM_SerializeRecordsIndex)->Unit(benchmark::kMillisecond);

void BM_ParseRecordsIndex(benchmark::State &state)
{
    const QByteArray json = serializeRecordsIndex(*listRecordsTree(library(), types));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseRecordsIndex(json));
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_ParseRecordsIndex)->Unit(benchmark::kMillisecond);

void BM_NaturalSortOwners(benchmark::State &state)
{
    QStringList names;
    // 7919 shares no factor with 5,000, so i × 7919 mod 5,000 visits every index once, in
    // scrambled order. For example, i = 1 gives 2919 and i = 2 gives 838.
    for (int i = 0; i < ownerCount; ++i)
        names.append(ownerName((i * 7919) % ownerCount));
    for (auto _ : state) {
        // Each run sorts a fresh copy, so every run starts from the same scrambled order and not
        // from a list that is already sorted.
        QStringList copy = names;
        naturalSort(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_NaturalSortOwners)->Unit(benchmark::kMillisecond);

} // namespace
