/*
 * Checks JsonWriter, which writes strings as quoted, escaped JSON text in UTF-8 and appends raw
 * pieces unchanged. Built without a sink, it gathers everything until take() hands the bytes over
 * and empties it. Built with a sink and a size, it hands the text on in chunks, in order, and
 * passes what remains when it is destroyed.
 */
#include "core/text/JsonWriter.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {

// name becomes the suffix of each generated test's name.
struct JsonStringCase {
    const char *name;
    QString text;
    std::string expected;
};

class JsonStringCases : public testing::TestWithParam<JsonStringCase> {};

TEST_P(JsonStringCases, WritesExactEscapes)
{
    JsonWriter out;
    out.string(GetParam().text);
    EXPECT_EQ(out.take().toStdString(), GetParam().expected);
}

// Only the quote, the backslash and controls below 0x20 are escaped, with lower-case hex for
// controls that have no short form. The solidus, DEL and non-ASCII characters pass as UTF-8, and a
// surrogate without its partner becomes '?'.
INSTANTIATE_TEST_SUITE_P(
    JsonWriter, JsonStringCases,
    testing::Values(JsonStringCase{"Empty", QString(), "\"\""},
                    JsonStringCase{"QuoteAndReverseSolidus", u"a\"b\\c/"_qs, "\"a\\\"b\\\\c/\""},
                    JsonStringCase{"ShortControlEscapes", u"\b\t\n\f\r"_qs, "\"\\b\\t\\n\\f\\r\""},
                    JsonStringCase{"OtherControlsAsHex", QString(QChar(0)) + QChar(0x1F) + QChar(0x0B),
                                   "\"\\u0000\\u001f\\u000b\""},
                    JsonStringCase{"DeleteAndNonAsciiAsThemselves", QString(QChar(0x7F)) + u"é中"_qs,
                                   "\"\x7f\xc3\xa9\xe4\xb8\xad\""},
                    JsonStringCase{"SurrogatePairAsFourBytes", u"😀"_qs, "\"\xf0\x9f\x98\x80\""},
                    JsonStringCase{"LoneSurrogatesAsQuestionMarks", QString(QChar(0xD800)) + u"x"_qs + QChar(0xDC00),
                                   "\"?x?\""}),
    [](const testing::TestParamInfo<JsonStringCase> &info) { return std::string(info.param.name); });

TEST(JsonWriter, GathersInMemoryUntilTaken)
{
    JsonWriter out;
    out.raw('[');
    for (int i = 0; i < 5000; ++i) { // far past the first room of the buffer
        out.string(u"值"_qs);
        out.raw(i + 1 < 5000 ? "," : "]");
    }
    // Each element is 值 as three UTF-8 bytes, two quotes and a comma or the closing bracket, six
    // bytes in all. With the opening bracket that gives 1 + 5000 * 6 = 30001.
    EXPECT_EQ(out.text().size(), 1 + 5000 * 6);
    const QByteArray text = out.take();
    EXPECT_EQ(text.size(), 1 + 5000 * 6);
    EXPECT_TRUE(text.startsWith("[\"\xe5\x80\xbc\",\""));
    EXPECT_TRUE(text.endsWith("\"\xe5\x80\xbc\"]"));
    // Taken: the writer starts again empty.
    EXPECT_TRUE(out.text().isEmpty());
    out.raw("1");
    EXPECT_EQ(out.take(), QByteArray("1"));
    // Cleared: the text is forgotten.
    out.raw("abc");
    out.clear();
    out.raw('x');
    EXPECT_EQ(out.take(), QByteArray("x"));
}

TEST(JsonWriter, HandsChunksToItsSinkInOrder)
{
    std::vector<QByteArray> chunks;
    std::string whole;
    {
        // The sink copies each chunk it is given. The chunk size of 16 is small, so the hundred
        // short pieces already fill several chunks.
        JsonWriter out([&](QByteArrayView chunk) { chunks.emplace_back(chunk.toByteArray()); }, 16);
        for (int i = 0; i < 100; ++i) {
            out.string(QString::number(i));
            out.raw(',');
            whole += "\"" + std::to_string(i) + "\",";
        }
        out.string(QString(5000, u'a')); // a piece larger than a chunk
        whole += "\"" + std::string(5000, 'a') + "\"";
        EXPECT_GT(chunks.size(), 10u);
    } // what is left goes to the sink as the writer ends
    std::string joined;
    for (const QByteArray &c : chunks) {
        // No chunk handed over is empty, and joined in order the chunks give the whole text.
        EXPECT_FALSE(c.isEmpty());
        joined += c.toStdString();
    }
    EXPECT_EQ(joined, whole);
}

} // namespace tolvane
