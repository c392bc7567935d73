// The built-in text recognition on an A4 form page scanned at 200 dpi (1654 x 2339 px, drawn by
// tools/make-ocr-pages.py): loading the language data, recognising a page with the engine
// loaded, and the whole `tolvane-cli ocr` process, with the peak memory of each.
#include "ElectronicRecords/TesseractRecognizer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

using namespace tolvane;

namespace {

// Four pages, one of each kind of form, drawn once per run.
const QStringList &pages()
{
    static QTemporaryDir dir;
    static QStringList files;
    if (files.isEmpty() && dir.isValid()) {
        const std::string command =
            std::string("/usr/bin/python3 " TOLVANE_SOURCE_DIR "/tools/make-ocr-pages.py pages '")
            + dir.path().toStdString() + "' --count 4 --seed 7 >/dev/null";
        if (std::system(command.c_str()) == 0) {
            for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                files << dir.filePath(name);
        }
    }
    return files;
}

// The peak resident memory of this process so far, in MB.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

void BM_OcrLoadEngine(benchmark::State &state)
{
    for (auto _ : state) {
        TesseractRecognizer engine;
        if (!engine.load()) {
            state.SkipWithError("no language data");
            return;
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OcrLoadEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OcrA4Page(benchmark::State &state)
{
    static TesseractRecognizer engine;
    if (pages().isEmpty() || !engine.load()) {
        state.SkipWithError("no pages or no language data");
        return;
    }
    QList<QImage> images;
    for (const QString &file : pages())
        images << QImage(file);
    qsizetype next = 0;
    qsizetype boxes = 0;
    for (auto _ : state) {
        const Result<QList<OcrTextBox>> found = engine.recognize(images[next++ % images.size()]);
        boxes += found ? found->size() : 0;
    }
    state.counters["boxes_per_page"] = double(boxes) / double(state.iterations());
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OcrA4Page)->Unit(benchmark::kMillisecond)->Iterations(8);

#ifdef Q_OS_UNIX
// Runs `tolvane-cli ocr PAGE` and waits for it; the peak memory of the largest run is counted.
void BM_OcrCliProcess(benchmark::State &state)
{
    if (pages().isEmpty()) {
        state.SkipWithError("no pages");
        return;
    }
    qsizetype next = 0;
    long peakKb = 0;
    for (auto _ : state) {
        const std::string page = pages()[next++ % pages().size()].toStdString();
        const char *argv[] = {TOLVANE_CLI, "ocr", page.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, TOLVANE_CLI, &actions, nullptr, const_cast<char **>(argv), environ) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            state.SkipWithError("cannot start tolvane-cli");
            return;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tolvane-cli ocr failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["process_peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_OcrCliProcess)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
#endif

} // namespace
