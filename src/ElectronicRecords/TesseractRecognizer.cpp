#include "ElectronicRecords/TesseractRecognizer.h"

#include "ElectronicRecords/OcrPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#ifdef TOLVANE_OPENMP
#include <omp.h>
#endif

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Simplified Chinese alone: its model reads digits and Latin letters too (the X of an id number),
// and adding the English model makes the engine read parts of Chinese lines as English words.
constexpr const char *language = "chi_sim";
constexpr const char *orientationLanguage = "osd";
// Signs that forms hardly use and that the engine reads for more common ones: 〈〉 for the
// full-width brackets, the semicolon for the full-width colon.
constexpr const char *unlikelySigns = "〈〉;";
// Slopes smaller than this are left as they are.
constexpr qreal minSkewDegrees = 0.1;
// A gap between two words of a line wider than this many times the words' height splits the
// line into pieces: the fields of a form row get a box each.
constexpr qreal pieceGapFactor = 1.6;

#ifdef Q_OS_WIN
constexpr const char *nullDevice = "NUL";
#else
constexpr const char *nullDevice = "/dev/null";
#endif

// Keeps the engine's diagnostics off the program's output.
void quieten(tesseract::TessBaseAPI &api)
{
    api.SetVariable("debug_file", nullDevice);
}

bool hasFile(const QString &dir, const QString &file)
{
    return QFileInfo(QDir(dir).filePath(file)).isFile();
}

bool askCancel(void *cancelled, int)
{
    const auto *check = static_cast<const RecognitionCancelled *>(cancelled);
    return *check && (*check)();
}

struct Word {
    QRectF rect;
    QString text;
    float confidence = 0;
};

// Cuts a line's words into pieces at wide gaps and gives each its text and score.
void addPieces(const QList<Word> &words, QList<OcrPiece> &pieces)
{
    if (words.isEmpty())
        return;
    QList<qreal> heights;
    for (const Word &w : words)
        heights.append(w.rect.height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const qreal gapLimit = pieceGapFactor * heights[heights.size() / 2];
    qsizetype start = 0;
    for (qsizetype i = 1; i <= words.size(); ++i) {
        if (i < words.size() && words[i].rect.left() - words[i - 1].rect.right() <= gapLimit)
            continue;
        OcrPiece piece;
        QString text;
        qreal weighted = 0;
        qreal weight = 0;
        for (qsizetype k = start; k < i; ++k) {
            piece.rect = piece.rect.isNull() ? words[k].rect : piece.rect.united(words[k].rect);
            text += (k > start ? u" "_s : QString()) + words[k].text;
            weighted += words[k].confidence * words[k].text.size();
            weight += words[k].text.size();
        }
        piece.text = tidyOcrText(text);
        piece.score = weight > 0 ? std::clamp(weighted / weight / 100.0, 0.0, 1.0) : 0.0;
        if (!piece.text.isEmpty())
            pieces.append(piece);
        start = i;
    }
}

} // namespace

struct TesseractRecognizer::Engines {
    tesseract::TessBaseAPI text;
    std::unique_ptr<tesseract::TessBaseAPI> orientation; // null without the orientation data
};

QStringList TesseractRecognizer::requiredDataFiles()
{
    return {u"chi_sim.traineddata"_s};
}

QString TesseractRecognizer::orientationDataFile()
{
    return u"osd.traineddata"_s;
}

QStringList TesseractRecognizer::defaultDataDirs()
{
    QStringList dirs;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        dirs << app + u"/tessdata"_s << app;
    }
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        dirs << prefix + u"/tessdata"_s << prefix;
#ifndef Q_OS_WIN
    dirs << u"/usr/share/tesseract-ocr/5/tessdata"_s << u"/usr/share/tesseract-ocr/4.00/tessdata"_s
         << u"/usr/share/tessdata"_s << u"/usr/local/share/tessdata"_s;
#endif
    return dirs;
}

TesseractRecognizer::TesseractRecognizer(QStringList dataDirs) : m_dirs(std::move(dataDirs)) {}

TesseractRecognizer::~TesseractRecognizer() = default;

QString TesseractRecognizer::dataDir() const
{
    std::lock_guard lock(m_mutex);
    return m_dataDir;
}

bool TesseractRecognizer::detectsOrientation() const
{
    std::lock_guard lock(m_mutex);
    return m_engines && m_engines->orientation;
}

Result<void> TesseractRecognizer::load()
{
    std::lock_guard lock(m_mutex);
    return loadLocked();
}

Result<void> TesseractRecognizer::loadLocked()
{
    if (m_loaded)
        return *m_loaded;
    const QStringList required = requiredDataFiles();
    QString dir;
    for (const QString &candidate : m_dirs) {
        if (std::all_of(required.begin(), required.end(), [&](const QString &f) { return hasFile(candidate, f); })) {
            dir = candidate;
            break;
        }
    }
    if (dir.isEmpty()) {
        // Names the files found nowhere; when each is somewhere but none holds all, all of them.
        QStringList missing;
        for (const QString &file : required) {
            if (std::none_of(m_dirs.begin(), m_dirs.end(), [&](const QString &d) { return hasFile(d, file); }))
                missing << file;
        }
        m_loaded = fail(u"内置识别缺少语言数据 %1"_s.arg((missing.isEmpty() ? required : missing).join(u'、')),
                        ErrorKind::Internal);
        return *m_loaded;
    }
    auto engines = std::make_unique<Engines>();
    quieten(engines->text);
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(dir));
    if (engines->text.Init(path.constData(), language, tesseract::OEM_LSTM_ONLY) != 0) {
        m_loaded = fail(u"内置识别无法载入语言数据（%1）"_s.arg(QDir::toNativeSeparators(dir)), ErrorKind::Internal);
        return *m_loaded;
    }
    quieten(engines->text);
    engines->text.SetVariable("tessedit_char_blacklist", unlikelySigns);
    // Forms read best as one column of lines of varied sizes; the fields side by side on a line
    // are cut apart afterwards at their gaps.
    engines->text.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
    if (hasFile(dir, orientationDataFile())) {
        auto osd = std::make_unique<tesseract::TessBaseAPI>();
        quieten(*osd);
        if (osd->Init(path.constData(), orientationLanguage, tesseract::OEM_TESSERACT_ONLY) == 0) {
            quieten(*osd);
            engines->orientation = std::move(osd);
        }
    }
    m_engines = std::move(engines);
    m_dataDir = dir;
    m_loaded = Result<void>();
    return *m_loaded;
}

int TesseractRecognizer::uprightTurns(const QImage &working, int dpi)
{
    tesseract::TessBaseAPI &osd = *m_engines->orientation;
    osd.SetImage(working.constBits(), working.width(), working.height(), 1, int(working.bytesPerLine()));
    osd.SetSourceResolution(dpi);
    int degrees = 0;
    float confidence = 0;
    const char *script = nullptr;
    float scriptConfidence = 0;
    const bool found = osd.DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    osd.Clear();
    // The confidence is low on pages with little text, yet the direction found has proved right
    // even there; only an answer without any is not followed.
    if (!found || confidence <= 0)
        return 0;
    // The engine tells how far the page is turned clockwise; turning on to a full turn undoes it.
    return (4 - (degrees / 90) % 4) % 4;
}

Result<QList<OcrTextBox>> TesseractRecognizer::recognize(const QImage &image, const RecognitionCancelled &cancelled)
{
    if (image.isNull())
        return fail(u"图片无法识别"_s);
    std::lock_guard lock(m_mutex);
    if (Result<void> loaded = loadLocked(); !loaded)
        return std::unexpected(loaded.error());
    if (cancelled && cancelled())
        return fail(recognitionCancelledMessage());

    const qreal sourceDpi = ocrSourceDpi(image);
    const qreal scale = ocrWorkingScale(image.size(), sourceDpi);
    QImage working = ocrWorkingImage(image, scale);
    const QSize workingSize = working.size();
    const int dpi = std::max(70, int(std::lround(sourceDpi * scale)));
    const int turns = m_engines->orientation ? uprightTurns(working, dpi) : 0;
    if (turns != 0)
        working = working.transformed(QTransform().rotate(90.0 * turns));
    // A page fed in at a slant is levelled: the engine follows slanted lines poorly over a
    // page's width, and merges neighbouring ones.
    qreal skew = ocrSkewDegrees(working);
    if (std::abs(skew) < minSkewDegrees)
        skew = 0;
    else
        working = ocrRotated(working, -skew);
    const OcrPageGeometry geometry{workingSize, turns, scale, skew};

#ifdef TOLVANE_OPENMP
    // The engine's parallel loops ask for several threads each; on a busy machine with two
    // cores they wait for one another far longer than they gain. The runtime may give them
    // fewer, after the load of the machine. Set for this thread, where the loops start.
    omp_set_dynamic(1);
#endif
    tesseract::TessBaseAPI &api = m_engines->text;
    api.SetImage(working.constBits(), working.width(), working.height(), 1, int(working.bytesPerLine()));
    api.SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &askCancel;
    monitor.cancel_this = const_cast<RecognitionCancelled *>(&cancelled);
    const int status = api.Recognize(&monitor);
    if (cancelled && cancelled()) {
        api.Clear();
        return fail(recognitionCancelledMessage());
    }
    if (status != 0) {
        api.Clear();
        return fail(u"内置识别无法识别此图片"_s);
    }

    QList<OcrPiece> pieces;
    QList<qreal> slopes;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        using tesseract::RIL_TEXTLINE;
        using tesseract::RIL_WORD;
        it->Begin();
        do {
            if (it->Empty(RIL_WORD))
                continue;
            int x1, y1, x2, y2;
            if (it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2) && x2 - x1 > 4 * std::abs(y2 - y1))
                slopes.append(qreal(y2 - y1) / (x2 - x1));
            QList<Word> words;
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(RIL_WORD));
                int left, top, right, bottom;
                if (text && it->BoundingBox(RIL_WORD, &left, &top, &right, &bottom)) {
                    const QString word = QString::fromUtf8(text.get()).trimmed();
                    if (!word.isEmpty())
                        words.append(
                            {QRectF(QPointF(left, top), QPointF(right, bottom)), word, it->Confidence(RIL_WORD)});
                }
            } while (!it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD) && it->Next(RIL_WORD));
            addPieces(words, pieces);
        } while (it->Next(RIL_TEXTLINE));
    }
    api.Clear();

    // What slope is left after levelling, the reading order allows for.
    qreal slope = 0;
    if (!slopes.isEmpty()) {
        std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
        slope = slopes[slopes.size() / 2];
    }
    QList<OcrTextBox> boxes = ocrReadingOrder(pieces, slope);
    for (OcrTextBox &box : boxes) {
        const QRectF onScan = geometry.toScan(QRectF(box.topLeft, box.bottomRight));
        box.topLeft = onScan.topLeft();
        box.bottomRight = onScan.bottomRight();
    }
    return boxes;
}

} // namespace tolvane
