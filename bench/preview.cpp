// Workbook preview benchmarks: how long until the first screen of cells is ready when the
// preview opens a 110,000-row workbook (from its bytes, and from a workbook already loaded),
// and reading a screen of cells deep down the sheet.
#include "core/xlsx/display/PreviewWorkbook.h"
#include "core/xlsx/display/SheetDisplay.h"
#include "core/xlsx/display/SheetPreviewModel.h"
#include "core/xlsx/model/Workbook.h"
#include "BenchWorkbooks.h"

#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

constexpr int kRows = bench::previewRows;
// A first screen: the rows and columns a maximised window shows at once.
constexpr int kScreenRows = 40;
constexpr int kScreenColumns = 20;

const QByteArray &workbookBytes()
{
    static const QByteArray bytes = *saveWorkbook(bench::makePreviewWorkbook());
    return bytes;
}

const Workbook &loadedWorkbook()
{
    static const Workbook wb = std::move(*loadWorkbook(workbookBytes()));
    return wb;
}

// Asks the model for everything the grid's painter asks of the cells of one screen.
void readScreen(const SheetPreviewModel &model, int firstRow)
{
    for (int r = firstRow; r < firstRow + kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const QModelIndex index = model.index(r, c);
            const QVariant text = model.data(index, Qt::DisplayRole);
            benchmark::DoNotOptimize(model.data(index, SheetPreviewModel::LookRole));
            if (text.toString().isEmpty()) // an empty cell asks which texts run on over it
                benchmark::DoNotOptimize(model.display()->overflowInto(r + 1, c + 1));
        }
    }
}

// From the bytes to the first screen: load on the worker, then the grid's model and its first
// screen of cells.
void BM_PreviewFirstScreenFromBytes(benchmark::State &state)
{
    const QByteArray &bytes = workbookBytes();
    for (auto _ : state) {
        auto loaded = PreviewWorkbook::load(bytes);
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
        SheetPreviewModel model((*loaded)->sheet(0));
        readScreen(model, 0);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PreviewFirstScreenFromBytes)->Unit(benchmark::kMillisecond);

// The part after loading: the sheet's display (grid size, row heights, spans), the model and
// its first screen of cells.
void BM_PreviewFirstScreenFromWorkbook(benchmark::State &state)
{
    const Workbook &wb = loadedWorkbook();
    for (auto _ : state) {
        auto display = std::make_shared<SheetDisplay>(wb, *wb.sheetAt(0));
        SheetPreviewModel model(display);
        readScreen(model, 0);
        benchmark::DoNotOptimize(display->otherRowHeights());
        benchmark::DoNotOptimize(display->otherColumnWidths());
    }
}
BENCHMARK(BM_PreviewFirstScreenFromWorkbook)->Unit(benchmark::kMillisecond);

// One screen of cells read lazily near the end of the sheet (scrolling there).
void BM_PreviewScreenDeepDown(benchmark::State &state)
{
    const Workbook &wb = loadedWorkbook();
    auto display = std::make_shared<SheetDisplay>(wb, *wb.sheetAt(0));
    SheetPreviewModel model(display);
    readScreen(model, 0); // looks of the formats cached, as after the first screen
    for (auto _ : state)
        readScreen(model, kRows - kScreenRows);
}
BENCHMARK(BM_PreviewScreenDeepDown)->Unit(benchmark::kMicrosecond);

} // namespace
