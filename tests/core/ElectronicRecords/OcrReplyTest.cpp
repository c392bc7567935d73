// Reading the recognition service's answers and laying the recognised text over the image.
#include "ElectronicRecords/OcrReply.h"
#include "ElectronicRecords/OcrTextLayout.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// One reply case. body is the raw service answer, boxes is the count of boxes expected, and
// message is compared only when status is not Failed.
struct ReplyCase {
    const char *name;
    QByteArray body;
    OcrReply::Status status;
    qsizetype boxes;
    QString message;
};

class OcrReplyCases : public testing::TestWithParam<ReplyCase> {};

} // namespace

TEST_P(OcrReplyCases, ReadsStatusBoxesAndMessage)
{
    const ReplyCase &c = GetParam();
    const OcrReply reply = parseOcrReply(c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.boxes.size(), c.boxes);
    // A Failed reply is only required to carry some message; its wording is not fixed.
    if (c.status != OcrReply::Status::Failed)
        EXPECT_EQ(reply.message, c.message);
    else
        EXPECT_FALSE(reply.message.isEmpty());
}

// Code 100, including 100.0, with a list gives Recognized. List items lacking four corners or
// text, and items that are not objects, are skipped. Any other code gives Refused, with the data
// as the message: a string as it is, an object as compact JSON. Bodies that are not JSON, empty
// bodies, top-level arrays, a missing code, or 100 without a list all give Failed.
INSTANTIATE_TEST_SUITE_P(
    Answers, OcrReplyCases,
    testing::Values(
        ReplyCase{
            "success",
            R"({"code":100,"data":[{"box":[[10,20],[110,20],[110,40],[10,40]],"score":0.9,"text":"张三","end":"\n"},)"
            R"({"box":[[10,50],[60,50],[60,70],[10,70]],"text":"户口本","end":""}]})",
            OcrReply::Status::Recognized,
            2,
            {}},
        ReplyCase{"success as a float code", R"({"code":100.0,"data":[]})", OcrReply::Status::Recognized, 0, {}},
        ReplyCase{"bad items are skipped",
                  R"({"code":100,"data":[{"box":[[1,2],[3,4]],"text":"x"},{"box":[[1,2],[3,2],[3,4],[1,4]]},)"
                  R"(5,{"box":[[1,2],[3,2],[3,4],[1,4]],"text":"ok"}]})",
                  OcrReply::Status::Recognized,
                  1,
                  {}},
        ReplyCase{"no text found", R"({"code":101,"data":"No text found in image. Path: \"base64\""})",
                  OcrReply::Status::Refused, 0, u"No text found in image. Path: \"base64\""_s},
        ReplyCase{"error code with an object", R"({"code":902,"data":{"reason":"busy"}})", OcrReply::Status::Refused, 0,
                  u"{\"reason\":\"busy\"}"_s},
        ReplyCase{"not json", "<html>502</html>", OcrReply::Status::Failed, 0, {}},
        ReplyCase{"empty body", "", OcrReply::Status::Failed, 0, {}},
        ReplyCase{"json list", "[1,2]", OcrReply::Status::Failed, 0, {}},
        ReplyCase{"no code", R"({"data":[]})", OcrReply::Status::Failed, 0, {}},
        ReplyCase{"success without a list", R"({"code":100,"data":"oops"})", OcrReply::Status::Failed, 0, {}}),
    [](const testing::TestParamInfo<ReplyCase> &info) {
        // Same name cleaning as the JSON cases: each byte that is not a letter or digit becomes
        // '_'.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Only the first and third corners are kept, as (10.5,20) and (111,40.25); the uneven second and
// fourth corners are ignored.
TEST(OcrReply, SuccessKeepsFirstAndThirdCornerTextAndEnd)
{
    const OcrReply reply = parseOcrReply(
        R"({"code":100,"data":[{"box":[[10.5,20],[110,21],[111,40.25],[9,41]],"text":"第1页","end":"\n"}]})");
    ASSERT_EQ(reply.boxes.size(), 1);
    EXPECT_EQ(reply.boxes[0].topLeft, QPointF(10.5, 20));
    EXPECT_EQ(reply.boxes[0].bottomRight, QPointF(111, 40.25));
    EXPECT_EQ(reply.boxes[0].text, u"第1页"_s);
    EXPECT_EQ(reply.boxes[0].end, u"\n"_s);
}

TEST(OcrReply, RequestBodyIsJsonWithTheImageText)
{
    // The body must be a JSON object with a single base64 member whose value equals the given text
    // exactly.
    const QByteArray base64 = QByteArray("\x89PNG\r\n\x1a\n+/=", 11).toBase64();
    const QJsonDocument doc = QJsonDocument::fromJson(ocrRequestBody(base64));
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object().size(), 1);
    EXPECT_EQ(doc.object().value(u"base64").toString().toLatin1(), base64);
}

TEST(OcrTextLayout, ScaleFollowsDisplayedWidthAndKeepsItWhileUnknown)
{
    // The first argument over the second gives 500/1000 = 0.5. A zero second argument returns the
    // third one, 0.7, unchanged.
    EXPECT_DOUBLE_EQ(ocrLayerScale(500, 1000, 1), 0.5);
    EXPECT_DOUBLE_EQ(ocrLayerScale(500, 0, 0.7), 0.7);
}

TEST(OcrTextLayout, BlocksAreScaledFromTheTopLeftWithFontOfThreeQuartersTheHeight)
{
    const QList<OcrTextBox> boxes{{QPointF(100, 40), QPointF(300, 80), u"张三"_s, u"\n"_s},
                                  {QPointF(10, 100), QPointF(50, 120), u"户口"_s, QString()}};
    const QList<OcrBlock> blocks = layoutOcrBlocks(boxes, 0.5);
    ASSERT_EQ(blocks.size(), 2);
    // The corners (100,40)-(300,80) scaled by 0.5 give (50,20) with size 100x20, and a font of
    // 0.75 * 20 = 15. An end of "\n" sets lineBreakAfter; an empty end leaves it unset.
    EXPECT_EQ(blocks[0].rect, QRectF(50, 20, 100, 20));
    EXPECT_DOUBLE_EQ(blocks[0].fontPixelSize, 15);
    EXPECT_TRUE(blocks[0].lineBreakAfter);
    EXPECT_EQ(blocks[1].rect, QRectF(5, 50, 20, 10));
    EXPECT_FALSE(blocks[1].lineBreakAfter);
}

// Reversed corners are clamped to a zero size.
TEST(OcrTextLayout, CornersOutOfOrderGiveAnEmptyBlockNotANegativeOne)
{
    const QList<OcrBlock> blocks = layoutOcrBlocks({{QPointF(50, 50), QPointF(10, 10), u"x"_s, {}}}, 1);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].rect.size(), QSizeF(0, 0));
}

// The result holds one position per character plus the end. The first starts at 0 and the last
// equals the width: (60 - 30) / 2 = 15 gap gives 0, 25, 50, 60.
TEST(OcrTextLayout, CharactersAreSpreadToFillTheWidth)
{
    // three characters of 10 px over 60 px: 15 px between neighbours
    EXPECT_EQ(spreadCharacters({10, 10, 10}, 60), (QList<qreal>{0, 25, 50, 60}));
    // a single character starts at the left edge
    EXPECT_EQ(spreadCharacters({12}, 60), (QList<qreal>{0, 12}));
    // With no characters, only the start position 0 remains.
    EXPECT_EQ(spreadCharacters({}, 60), (QList<qreal>{0}));
    // narrower than the text: characters are drawn closer together, still ending at the width
    EXPECT_EQ(spreadCharacters({20, 20, 20}, 40).last(), 40);
}

// Selection ends are {block, character offset} pairs. A newline is added only after a block whose
// end is "\n", and only when the selection runs past that block.
TEST(OcrTextLayout, SelectedTextKeepsLinesOnlyWhereBoxesEndALine)
{
    const QList<OcrBlock> blocks = layoutOcrBlocks({{QPointF(0, 0), QPointF(10, 10), u"姓名"_s, {}},
                                                    {QPointF(10, 0), QPointF(20, 10), u"张三"_s, u"\n"_s},
                                                    {QPointF(0, 20), QPointF(10, 30), u"户口本"_s, u"\n"_s}},
                                                   1);
    EXPECT_EQ(ocrTextBetween(blocks, {0, 0}, {2, 3}), u"姓名张三\n户口本"_s);
    // This runs from offset 1 of block 0 to offset 1 of block 1, taking the second character of
    // each block.
    EXPECT_EQ(ocrTextBetween(blocks, {0, 1}, {1, 1}), u"名张"_s);
    // backwards selections read the same
    EXPECT_EQ(ocrTextBetween(blocks, {2, 2}, {1, 1}), u"三\n户口"_s);
    // a selection ending at the end of a line-ending box does not take its break
    EXPECT_EQ(ocrTextBetween(blocks, {1, 0}, {1, 2}), u"张三"_s);
    // Equal start and end select nothing and give an empty string.
    EXPECT_EQ(ocrTextBetween(blocks, {1, 1}, {1, 1}), QString());
}
