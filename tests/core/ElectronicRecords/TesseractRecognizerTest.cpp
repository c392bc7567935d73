// The built-in recognition engine on scan-like pages of Chinese forms (tests/data/ocr, drawn by
// tools/make-ocr-pages.py, each with its true text): what it reads, where the boxes lie, their
// order, pages scanned upside down or sideways, cancelling, and missing language data.
#include "ElectronicRecords/TesseractRecognizer.h"
#include "core/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(TOLVANE_TEST_DATA "/data/ocr/") + name;
}

// The true lines of a page.
QStringList truthLines(const QString &name)
{
    QFile file(fixture(name + u".txt"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString withoutSpaces(QString text)
{
    text.remove(u' ');
    text.remove(u'\n');
    return text;
}

QString allText(const QList<OcrTextBox> &boxes)
{
    QString out;
    for (const OcrTextBox &b : boxes)
        out += b.text;
    return out;
}

// Edits that turn `found` into `truth`, over the length of `truth`.
double characterErrorRate(const QString &truth, const QString &found)
{
    QList<int> previous(found.size() + 1), current(found.size() + 1);
    for (int j = 0; j <= found.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= truth.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= found.size(); ++j)
            current[j] = std::min(
                {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (truth[i - 1] == found[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return truth.isEmpty() ? 0 : double(previous[found.size()]) / truth.size();
}

// The engine of the whole run, as in the window: loaded once.
TesseractRecognizer &engine()
{
    static TesseractRecognizer instance;
    return instance;
}

// The index of the first box whose text holds `part`, -1 when none.
qsizetype boxWith(const QList<OcrTextBox> &boxes, const QString &part)
{
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (boxes[i].text.contains(part))
            return i;
    return -1;
}

class TesseractRecognizerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!engine().load())
            TOLVANE_SKIP_MISSING("the engine's language data (tesseract-ocr-chi-sim) is missing");
        if (!engine().detectsOrientation())
            TOLVANE_SKIP_MISSING("the orientation data (tesseract-ocr-osd) is missing");
    }

    // Reads a fixture; fails the test when it cannot.
    QList<OcrTextBox> read(const QImage &image)
    {
        Result<QList<OcrTextBox>> boxes = engine().recognize(image);
        EXPECT_TRUE(boxes.has_value()) << (boxes ? "" : boxes.error().message.toStdString());
        return boxes ? *boxes : QList<OcrTextBox>();
    }

    static void expectOnThePage(const QList<OcrTextBox> &boxes, QSize size)
    {
        const QRectF page(QPointF(-1, -1), QSizeF(size) + QSizeF(2, 2));
        for (const OcrTextBox &b : boxes) {
            SCOPED_TRACE(b.text.toStdString());
            EXPECT_TRUE(page.contains(b.topLeft) && page.contains(b.bottomRight));
            EXPECT_LT(b.topLeft.x(), b.bottomRight.x());
            EXPECT_LT(b.topLeft.y(), b.bottomRight.y());
            EXPECT_GT(b.score, 0.3);
            EXPECT_LE(b.score, 1.0);
            EXPECT_FALSE(b.text.contains(u' ') && b.text.contains(u"：")) << "spaces left in Chinese text";
        }
    }
};

} // namespace

TEST_F(TesseractRecognizerTest, ReadsFormPagesInReadingOrderWithBoxesOnThePage)
{
    struct Case {
        const char *name;
        QStringList mustRead; // read exactly: names, id numbers, dates
    };
    const Case cases[] = {
        {"household-sans", {u"金文家"_s, u"汪诗俊"_s, u"350109197109168398"_s, u"1971年09月"_s}},
        {"certificate-serif", {u"石康春"_s, u"420105196907017103"_s, u"苏州市吴中区"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QImage image(fixture(name + u".jpg"_s));
        ASSERT_FALSE(image.isNull());
        const QStringList truth = truthLines(name);
        ASSERT_FALSE(truth.isEmpty());
        const QList<OcrTextBox> boxes = read(image);
        const QString text = allText(boxes);
        for (const QString &part : c.mustRead)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in " << text.toStdString();
        // in reading order, the text is the page's text, line by line (a misread line or two on
        // these small pages; the benchmark measures the rate on whole pages)
        EXPECT_LE(characterErrorRate(withoutSpaces(truth.join(QString())), withoutSpaces(text)), 0.1)
            << text.toStdString();
        expectOnThePage(boxes, image.size());
        // rows from the top: each box starts below the middle of the one before, or right of it
        for (qsizetype i = 1; i < boxes.size(); ++i) {
            const QRectF before(boxes[i - 1].topLeft, boxes[i - 1].bottomRight);
            const QRectF box(boxes[i].topLeft, boxes[i].bottomRight);
            EXPECT_TRUE(box.center().y() > before.bottom() || box.left() > before.right())
                << boxes[i - 1].text.toStdString() << " before " << boxes[i].text.toStdString();
        }
        EXPECT_EQ(boxes.back().end, u"\n"_s);
    }
}

TEST_F(TesseractRecognizerTest, SplitsAFormRowIntoItsFields)
{
    const QImage image(fixture(u"household-sans.jpg"_s));
    const QList<OcrTextBox> boxes = read(image);
    const qsizetype name = boxWith(boxes, u"汪诗俊"_s);
    const qsizetype sex = boxWith(boxes, u"性别"_s);
    ASSERT_GE(name, 0);
    ASSERT_EQ(sex, name + 1);
    EXPECT_EQ(boxes[name].end, u" "_s); // the row goes on
    // the box ends at the field's text, well before the next field
    EXPECT_LT(boxes[name].bottomRight.x() + 50, boxes[sex].topLeft.x());
}

TEST_F(TesseractRecognizerTest, ReadsAPageScannedUpsideDownOrSideways)
{
    const QImage upright(fixture(u"household-sans.jpg"_s));
    const QList<OcrTextBox> uprightBoxes = read(upright);
    const qsizetype title = boxWith(uprightBoxes, u"常住人口登记卡"_s);
    ASSERT_GE(title, 0);
    const QRectF titleBox(uprightBoxes[title].topLeft, uprightBoxes[title].bottomRight);

    for (int turns : {1, 2, 3}) {
        SCOPED_TRACE(turns);
        const QTransform turn = QTransform().rotate(90.0 * turns);
        const QImage turned = upright.transformed(turn);
        const QList<OcrTextBox> boxes = read(turned);
        EXPECT_LE(characterErrorRate(withoutSpaces(allText(uprightBoxes)), withoutSpaces(allText(boxes))), 0.05);
        expectOnThePage(boxes, turned.size());
        // the title is still read first, and its box is where the turn put it
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.front().text.contains(u"人口登记卡"_s)) << boxes.front().text.toStdString();
        const QRectF expected = QImage::trueMatrix(turn, upright.width(), upright.height()).mapRect(titleBox);
        const QRectF found(boxes.front().topLeft, boxes.front().bottomRight);
        EXPECT_NEAR(found.center().x(), expected.center().x(), 12);
        EXPECT_NEAR(found.center().y(), expected.center().y(), 12);
    }

    // the stored upside-down scan
    const QImage scan(fixture(u"contract-upside-down.jpg"_s));
    const QList<OcrTextBox> boxes = read(scan);
    const QStringList truth = truthLines(u"contract-upside-down"_s);
    EXPECT_LE(characterErrorRate(withoutSpaces(truth.join(QString())), withoutSpaces(allText(boxes))), 0.1)
        << allText(boxes).toStdString();
    ASSERT_GE(boxes.size(), 2);
    EXPECT_TRUE(boxes.front().text.contains(truth.front())) << boxes.front().text.toStdString();
    // read first, found at the bottom of the stored picture
    EXPECT_GT(boxes.front().topLeft.y(), scan.height() / 2);
    EXPECT_LT(boxes.back().bottomRight.y(), boxes.front().topLeft.y());
}

TEST_F(TesseractRecognizerTest, ACancelledRecognitionEndsWithItsMessage)
{
    const QImage image(fixture(u"certificate-serif.jpg"_s));
    const Result<QList<OcrTextBox>> boxes = engine().recognize(image, [] { return true; });
    ASSERT_FALSE(boxes.has_value());
    EXPECT_EQ(boxes.error().message, recognitionCancelledMessage());
    // the engine goes on working for the next one
    EXPECT_FALSE(read(image).isEmpty());
}

TEST_F(TesseractRecognizerTest, APictureWithoutTextGivesNoBoxes)
{
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(read(blank).isEmpty());
    EXPECT_FALSE(engine().recognize(QImage()).has_value());
}

// Missing or broken language data is reported by name; nothing is read.
TEST(TesseractRecognizerData, MissingDataIsNamed)
{
    QTemporaryDir empty;
    QTemporaryDir onlyOrientation;
    QFile(onlyOrientation.filePath(TesseractRecognizer::orientationDataFile())).open(QIODevice::WriteOnly);
    QTemporaryDir broken;
    for (const QString &file : TesseractRecognizer::requiredDataFiles()) {
        QFile f(broken.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not language data");
    }
    struct Case {
        QStringList dirs;
        QStringList named;
        QStringList notNamed;
    };
    const Case cases[] = {
        {{}, {u"chi_sim.traineddata"_s}, {}},
        {{empty.path(), onlyOrientation.path()}, {u"chi_sim.traineddata"_s}, {u"osd"_s}},
        // a file of the right name that is no language data: the folder is named
        {{broken.path(), empty.path()}, {QDir::toNativeSeparators(broken.path())}, {}},
    };
    for (const Case &c : cases) {
        TesseractRecognizer recognizer(c.dirs);
        const Result<void> loaded = recognizer.load();
        ASSERT_FALSE(loaded.has_value());
        for (const QString &part : c.named)
            EXPECT_TRUE(loaded.error().message.contains(part)) << loaded.error().message.toStdString();
        for (const QString &part : c.notNamed)
            EXPECT_FALSE(loaded.error().message.contains(part)) << loaded.error().message.toStdString();
        // the same answer again, and recognition refuses with it
        EXPECT_EQ(recognizer.load().error().message, loaded.error().message);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        const Result<QList<OcrTextBox>> boxes = recognizer.recognize(image);
        ASSERT_FALSE(boxes.has_value());
        EXPECT_EQ(boxes.error().message, loaded.error().message);
        EXPECT_TRUE(recognizer.dataDir().isEmpty());
    }
}
