// Preparing a scan for the built-in recognition and turning what it finds into the boxes of the
// text layer: the working resolution, boxes mapped back through scale and quarter turns, the
// spacing of Chinese text, reading order, the boxes as JSON, and owners named on the page.
#include "ElectronicRecords/OcrPage.h"
#include "ElectronicRecords/OcrReply.h"
#include "ElectronicRecords/RecordsSearch.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>
#include <QtMath>
#include <cmath>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

QImage sized(int width, int height, qreal statedDpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(statedDpi / 0.0254));
    image.setDotsPerMeterY(qRound(statedDpi / 0.0254));
    return image;
}

// The bounding rectangle of the dark pixels of a grey picture.
QRect darkArea(const QImage &grey)
{
    QRect area;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 128)
                area |= QRect(x, y, 1, 1);
    }
    return area;
}

QStringList texts(const QList<OcrTextBox> &boxes)
{
    QStringList out;
    for (const OcrTextBox &b : boxes)
        out << b.text + (b.end == u"\n" ? u"⏎"_s : u"·"_s);
    return out;
}

} // namespace

TEST(OcrPage, SourceDpiIsTheStatedOneOrThatOfAnA4PageOfTheSize)
{
    EXPECT_NEAR(ocrSourceDpi(sized(1654, 2339, 200)), 200, 0.5);
    EXPECT_NEAR(ocrSourceDpi(sized(800, 600, 150)), 150, 0.5);
    // 96 dpi is what a file that states nothing decodes to: taken as an A4 page
    EXPECT_NEAR(ocrSourceDpi(sized(1654, 2339, 96)), 200, 1);
    EXPECT_NEAR(ocrSourceDpi(sized(2339, 1654, 5000)), 200, 1); // landscape, nonsense stated
}

TEST(OcrPage, WorkingScaleBringsThePageNear300Dpi)
{
    struct Case {
        QSize size;
        qreal dpi;
        qreal scale;
    };
    const Case cases[] = {
        {{1654, 2339}, 200, 1.5},      // A4 at 200 dpi
        {{1240, 1754}, 150, 2.0},      // A4 at 150 dpi
        {{4960, 7016}, 600, 0.5},      // A4 at 600 dpi
        {{2480, 3508}, 300, 1.0},      // already there
        {{2300, 3300}, 280, 1.0},      // close enough: not resampled
        {{600, 400}, 60, 2.5},         // never more than 2.5 times
        {{9000, 9000}, 3000, 1.0 / 3}, // never less than a third
        {{0, 0}, 200, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ocrWorkingScale(c.size, c.dpi), c.scale, 1e-9) << c.size.width() << "x" << c.size.height();
    // a huge scan is held to the pixel budget
    const qreal scale = ocrWorkingScale({8000, 8000}, 150, 16'000'000);
    EXPECT_LE(8000 * scale * 8000 * scale, 16'000'000 * 1.0001);
}

TEST(OcrPage, WorkingImageIsGreyAtTheScale)
{
    QImage colour = sized(200, 100, 100);
    colour.fill(QColor(200, 30, 30));
    const QImage working = ocrWorkingImage(colour, 1.5);
    EXPECT_EQ(working.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(working.size(), QSize(300, 150));
    EXPECT_EQ(ocrWorkingImage(colour, 1).size(), QSize(200, 100));
}

// A mark on a scan is found on the scaled, turned and levelled working picture; mapped back it
// must lie where it was drawn, for every quarter turn.
TEST(OcrPage, BoxesFoundOnTheWorkingPictureMapBackToTheScan)
{
    QImage scan(300, 200, QImage::Format_Grayscale8);
    scan.fill(255);
    const QRect mark(40, 30, 60, 20);
    {
        QPainter p(&scan);
        p.fillRect(mark, Qt::black);
    }
    for (qreal scale : {1.0, 1.5, 0.5}) {
        const QImage working = ocrWorkingImage(scan, scale);
        for (int turns = 0; turns < 4; ++turns) {
            const QImage turned = working.transformed(QTransform().rotate(90.0 * turns));
            const QRect found = darkArea(turned);
            const QRectF back = OcrPageGeometry{working.size(), turns, scale, 0}.toScan(QRectF(found));
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", turns " << turns);
            const qreal slack = 1.5 / scale;
            EXPECT_NEAR(back.left(), mark.left(), slack);
            EXPECT_NEAR(back.top(), mark.top(), slack);
            EXPECT_NEAR(back.right(), mark.left() + mark.width(), slack);
            EXPECT_NEAR(back.bottom(), mark.top() + mark.height(), slack);

            // levelled by a slope too: the box found holds the mark, a little larger at most
            for (qreal skew : {2.0, -3.0}) {
                const QImage level = ocrRotated(turned, -skew);
                ASSERT_EQ(level.size(), turned.size());
                const QRectF held = OcrPageGeometry{working.size(), turns, scale, skew}.toScan(QRectF(darkArea(level)));
                SCOPED_TRACE(testing::Message() << "skew " << skew);
                const qreal grow =
                    (mark.width() + mark.height()) * std::sin(qDegreesToRadians(std::abs(skew))) + 3 / scale;
                EXPECT_TRUE(held.adjusted(-slack, -slack, slack, slack).contains(QRectF(mark)));
                EXPECT_LE(held.width(), mark.width() + 2 * grow);
                EXPECT_LE(held.height(), mark.height() + 2 * grow);
            }
        }
    }
}

TEST(OcrPage, SkewIsTheSlopeOfTheTextLines)
{
    // ten lines of "words" on a page, then turned a little
    QImage page(1200, 1000, QImage::Format_Grayscale8);
    page.fill(255);
    {
        QPainter p(&page);
        for (int line = 0; line < 10; ++line)
            for (int word = 0; word < 8; ++word)
                p.fillRect(150 + word * 115, 120 + line * 75, 90 - (word * 7 + line * 3) % 30, 28, Qt::black);
    }
    for (qreal degrees : {0.0, 1.2, -2.0, 4.0}) {
        const QImage turned = ocrRotated(page, degrees);
        EXPECT_NEAR(ocrSkewDegrees(turned), degrees, 0.1) << degrees;
        // levelled, it lies flat
        EXPECT_NEAR(ocrSkewDegrees(ocrRotated(turned, -ocrSkewDegrees(turned))), 0, 0.1) << degrees;
    }
    QImage blank(400, 300, QImage::Format_Grayscale8);
    blank.fill(255);
    EXPECT_EQ(ocrSkewDegrees(blank), 0);
    EXPECT_EQ(ocrSkewDegrees(QImage()), 0);
}

TEST(OcrPage, TidyTextSpacesAndSignsChineseTextAsPrinted)
{
    const std::pair<QString, QString> cases[] = {
        // narrow signs beside Chinese characters are the full-width ones
        {u"甲方(用人单位) :上海"_s, u"甲方（用人单位）：上海"_s},
        {u"住址: 北京市, 朝阳区"_s, u"住址：北京市，朝阳区"_s},
        {u"签字?是!"_s, u"签字？是！"_s},
        // specks read as dots beside Chinese characters go; dots in numbers and words stay
        {u".联系电话 ; 137"_s, u"联系电话；137"_s},
        {u"户主姓名:金文家."_s, u"户主姓名：金文家"_s},
        {u"人民币2.5元"_s, u"人民币2.5元"_s},
        {u"No. 12 A栋"_s, u"No. 12 A栋"_s},
        {u"Tel: 010, ext 5"_s, u"Tel: 010, ext 5"_s},
        // the rule between two fields is no text
        {u"|出生地：福建省 | 福州市"_s, u"出生地：福建省福州市"_s},
        // no line starts with a comma
        {u"，乙方(签字)"_s, u"乙方（签字）"_s},
        // spaces
        {u"姓 名 ： 张 三"_s, u"姓名：张三"_s},
        {u"公民身份号码 ： 110101199003071234"_s, u"公民身份号码：110101199003071234"_s},
        {u"出生 1990 年 3 月"_s, u"出生1990年3月"_s},
        {u"Tel 010 - 8765"_s, u"Tel 010 - 8765"_s},
        {u"  No.   12  "_s, u"No. 12"_s},
        {u"（ 用人单位 ）"_s, u"（用人单位）"_s},
        {u"《 劳动法 》 及"_s, u"《劳动法》及"_s},
        {u" "_s, QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(tidyOcrText(in), out) << in.toStdString();
}

TEST(OcrPage, ReadingOrderGoesByRowsThenFromTheLeft)
{
    // a form: a title, a row of two fields given right field first, a lower row, text without
    // words, a field a little lower than its neighbour but on the same row
    const QList<OcrPiece> pieces{
        {QRectF(600, 100, 300, 40), u"性别：男"_s, 0.9},   {QRectF(100, 20, 400, 60), u"常住人口登记卡"_s, 0.95},
        {QRectF(100, 104, 300, 40), u"姓名：张三"_s, 0.8}, {QRectF(100, 300, 500, 40), u"住址：北京市"_s, 0.7},
        {QRectF(100, 200, 100, 40), QString(), 0.1},       {QRectF(120, 180, 300, 40), u"出生：1990年"_s, 0.85},
        {QRectF(500, 192, 300, 40), u"民族：汉"_s, 0.85},
    };
    const QList<OcrTextBox> boxes = ocrReadingOrder(pieces);
    EXPECT_EQ(texts(boxes),
              (QStringList{u"常住人口登记卡⏎"_s, u"姓名：张三·"_s, u"性别：男⏎"_s, u"出生：1990年·"_s, u"民族：汉⏎"_s,
                           u"住址：北京市⏎"_s}));
    EXPECT_EQ(boxes[1].topLeft, QPointF(100, 104));
    EXPECT_EQ(boxes[1].bottomRight, QPointF(400, 144));
    EXPECT_DOUBLE_EQ(boxes[1].score, 0.8);
}

TEST(OcrPage, ReadingOrderFollowsSkewedRows)
{
    // the page is turned a little: a row drops 60 px over 1200 px, more than half a line
    const qreal skew = 0.05;
    const QList<OcrPiece> pieces{
        {QRectF(100, 100, 300, 40), u"甲方：张三"_s, 1},
        {QRectF(1300, 160, 300, 40), u"乙方：李四"_s, 1},
        {QRectF(110, 200, 300, 40), u"地址：上海"_s, 1},
        {QRectF(1310, 260, 300, 40), u"电话：123"_s, 1},
    };
    EXPECT_EQ(texts(ocrReadingOrder(pieces, skew)),
              (QStringList{u"甲方：张三·"_s, u"乙方：李四⏎"_s, u"地址：上海·"_s, u"电话：123⏎"_s}));
    // read as level, the right-hand fields would fall into the rows below
    EXPECT_NE(texts(ocrReadingOrder(pieces, 0)), texts(ocrReadingOrder(pieces, skew)));
}

TEST(OcrPage, BoxesAsJsonReadBackAsTheServiceAnswer)
{
    OcrTextBox name{QPointF(10.4, 20.6), QPointF(110, 40), u"姓名：张三"_s, u" "_s, 0.9234};
    OcrTextBox id{QPointF(10, 60), QPointF(400, 80), u"\"110101199003071234\""_s, u"\n"_s, 1};
    const QByteArray json = ocrBoxesJson({name, id});
    const OcrReply reply = parseOcrReply("{\"code\":100,\"data\":" + json + "}");
    ASSERT_EQ(reply.status, OcrReply::Status::Recognized);
    ASSERT_EQ(reply.boxes.size(), 2);
    EXPECT_EQ(reply.boxes[0].topLeft, QPointF(10, 21)); // whole pixels
    EXPECT_EQ(reply.boxes[0].bottomRight, QPointF(110, 40));
    EXPECT_EQ(reply.boxes[0].text, name.text);
    EXPECT_EQ(reply.boxes[0].end, u" "_s);
    EXPECT_DOUBLE_EQ(reply.boxes[0].score, 0.923);
    EXPECT_EQ(reply.boxes[1].text, id.text);
    EXPECT_EQ(reply.boxes[1].end, u"\n"_s);
    EXPECT_TRUE(json.contains("[[10,21],[110,21],[110,40],[10,40]]")) << json.constData();
    EXPECT_EQ(json.split('\n').size(), 4); // one box a line between the brackets
    EXPECT_EQ(ocrBoxesJson({}), QByteArray("[]"));
}

TEST(OcrPage, OwnersNamedOnThePageComeFirst)
{
    auto box = [](const QString &text) { return OcrTextBox{{0, 0}, {10, 10}, text, u"\n"_s, 1}; };
    const QList<OcrTextBox> page{box(u"户主姓名：王五"_s), box(u"姓名：张三丰"_s), box(u"籍贯：北京"_s)};
    const QStringList owners{u"李四"_s, u"王五"_s, u"张三"_s, u"张三丰"_s, u"北"_s};
    // in the order they appear; of two names starting at one place the longer first; no
    // one-character names
    EXPECT_EQ(namesFoundIn(page, owners), (QStringList{u"王五"_s, u"张三丰"_s, u"张三"_s}));
    EXPECT_TRUE(namesFoundIn({}, owners).isEmpty());

    const KeyedNames keyed = KeyedNames::fromNames({u"李四"_s, u"王五"_s, u"张三"_s});
    auto values = [](const QList<KeySuggestion> &options) {
        QStringList out;
        for (const KeySuggestion &o : options)
            out << o.value;
        return out;
    };
    // typing matches both; the one on the page comes first
    EXPECT_EQ(values(keyed.suggestions(u"s", {u"张三"_s})), (QStringList{u"张三"_s, u"李四"_s}));
    EXPECT_EQ(values(keyed.suggestions(u"s")), (QStringList{u"李四"_s, u"张三"_s}));
    // a page owner that does not match what is typed is not offered
    EXPECT_EQ(values(keyed.suggestions(u"ls", {u"张三"_s})), (QStringList{u"李四"_s}));
    // nothing typed: the owners on the page (only those in the list), else nothing
    EXPECT_EQ(values(keyed.suggestions(u"", {u"张三"_s, u"赵六"_s})), (QStringList{u"张三"_s}));
    EXPECT_TRUE(keyed.suggestions(u"").isEmpty());
}
