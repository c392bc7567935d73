// The zip writer's pieces: compressing 1 MiB of sheet rows at the writer's level, and walking
// the compressed piece to make it joinable (the share of the work the pieces add).
#include "core/zip/DeflateJoin.h"
#include "core/zip/ZipWriter.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <libdeflate.h>

using namespace tolvane;

static QByteArray sheetRows(qsizetype size)
{
    QRandomGenerator rng(11);
    QByteArray out;
    out.reserve(size + 512);
    for (int r = 1; out.size() < size; ++r) {
        const QByteArray n = QByteArray::number(r);
        out += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>"
            + QByteArray::number(rng.bounded(200000)) + "</v></c><c r=\"D" + n + "\" s=\"3\"><v>"
            + QByteArray::number(20000 + rng.bounded(20000)) + "</v></c><c r=\"F" + n + "\" s=\"4\"><v>"
            + QByteArray::number(rng.bounded(10000000) / 100.0) + "</v></c></row>";
    }
    out.truncate(size);
    return out;
}

static QByteArray compressed(const QByteArray &raw, int level = 6)
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    QByteArray out(qsizetype(libdeflate_deflate_compress_bound(c, size_t(raw.size()))), Qt::Uninitialized);
    out.truncate(
        qsizetype(libdeflate_deflate_compress(c, raw.constData(), size_t(raw.size()), out.data(), size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

// By level: speed, and the compressed share of the piece in percent.
static void BM_CompressPiece(benchmark::State &state)
{
    const QByteArray raw = sheetRows(ZipWriter::pieceSize);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = compressed(raw, int(state.range(0)));
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * raw.size());
    state.counters["percent"] = 100.0 * double(size) / double(raw.size());
}
BENCHMARK(BM_CompressPiece)->DenseRange(1, 6)->Arg(9)->Unit(benchmark::kMillisecond);

static void BM_MakeJoinable(benchmark::State &state)
{
    const QByteArray piece = compressed(sheetRows(ZipWriter::pieceSize));
    for (auto _ : state) {
        QByteArray copy = piece;
        copy.detach();
        if (!makeDeflateJoinable(copy))
            state.SkipWithError("not joinable");
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * ZipWriter::pieceSize);
}
BENCHMARK(BM_MakeJoinable)->Unit(benchmark::kMillisecond);
