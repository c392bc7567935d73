#pragma once

#include "ElectronicRecords/TextRecognizer.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

namespace tolvane {

// The built-in recognition engine: simplified Chinese (with the digits and Latin letters of its
// model), read after the page is made grey, brought near 300 dpi and turned upright by the
// engine's own orientation detection. The language data is loaded once, on the first call, and
// kept; recognitions run one at a time.
class TesseractRecognizer final : public TextRecognizer {
public:
    // The language data files the engine cannot do without, and the one that finds the page's
    // orientation (without it pages are read as they stand).
    static QStringList requiredDataFiles();
    static QString orientationDataFile();

    // Where the language data is looked for, in turn: a `tessdata` folder beside the program, the
    // program's folder, the folder named by TESSDATA_PREFIX, then the system's data folders.
    static QStringList defaultDataDirs();

    // An engine that takes its data from the first of `dataDirs` holding all required files.
    explicit TesseractRecognizer(QStringList dataDirs = defaultDataDirs());
    ~TesseractRecognizer() override;

    Result<void> load() override;
    Result<QList<OcrTextBox>> recognize(const QImage &image, const RecognitionCancelled &cancelled = {}) override;

    // The folder the language data was loaded from (empty before a successful load).
    QString dataDir() const;
    // Whether pages are turned upright before they are read (the orientation data was found).
    bool detectsOrientation() const;

private:
    struct Engines;

    Result<void> loadLocked();
    // Quarter turns clockwise that bring the working picture upright.
    int uprightTurns(const QImage &working, int dpi);

    const QStringList m_dirs;
    mutable std::mutex m_mutex;
    std::optional<Result<void>> m_loaded;
    std::unique_ptr<Engines> m_engines;
    QString m_dataDir;
};

} // namespace tolvane
