// Times opening the workbook preview with real widgets (offscreen): from handing over the
// bytes of the 110,000-row workbook to the first painted screen of cells, the longest time the
// UI thread was kept busy meanwhile, and switching to another sheet and back. It prints the
// median of several runs; it does not use Google Benchmark because the widgets need an event
// loop. Run: QT_QPA_PLATFORM=offscreen build/bench/widgetbench_preview_open [runs]
#include "../BenchWorkbooks.h"
#include "ui/WorkbookPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tolvane;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray bytes = *saveWorkbook(bench::makePreviewWorkbook());
    std::printf("workbook: %d rows, %.1f MB\n", bench::previewRows, bytes.size() / 1e6);

    std::vector<double> toLoaded, toPainted, longestStall, sheetSwitch;
    for (int run = 0; run < runs; ++run) {
        WorkbookPreview preview;
        preview.resize(1280, 720);
        preview.show();
        QCoreApplication::processEvents();

        // A 1 ms heartbeat on the UI thread: the largest gap between beats is the longest
        // time the UI could not answer the user.
        QElapsedTimer beat;
        double stall = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            stall = std::max(stall, beat.nsecsElapsed() / 1e6);
            beat.restart();
        });

        QElapsedTimer clock;
        QEventLoop loop;
        QObject::connect(&preview, &WorkbookPreview::loaded, &loop, &QEventLoop::quit);
        clock.start();
        beat.start();
        heartbeat.start();
        preview.setBytes(bytes);
        loop.exec();
        const double loaded = clock.nsecsElapsed() / 1e6;
        heartbeat.stop();
        preview.table()->viewport()->repaint();
        const double painted = clock.nsecsElapsed() / 1e6;

        QElapsedTimer switching;
        switching.start();
        preview.showSheet(1);
        preview.table()->viewport()->repaint();
        preview.showSheet(0);
        preview.table()->viewport()->repaint();
        sheetSwitch.push_back(switching.nsecsElapsed() / 1e6 / 2);

        toLoaded.push_back(loaded);
        toPainted.push_back(painted);
        longestStall.push_back(stall);
    }
    std::printf("bytes to loaded (worker, then model and grid built): %8.1f ms\n", median(toLoaded));
    std::printf("bytes to first screen painted:                       %8.1f ms\n", median(toPainted));
    std::printf("longest UI thread stall while loading:               %8.1f ms\n", median(longestStall));
    std::printf("switch sheet and paint (average of two):             %8.1f ms\n", median(sheetSwitch));
    return 0;
}
