/*
 * Tests parsePastedTable, which turns pasted tab-separated text into a row of column titles and
 * rows of cells. Each parametrized case gives the expected table as JSON in the form describe()
 * writes, and normalized() re-serializes that JSON compactly, so the two strings can be compared
 * directly. The cases cover line-break detection, quoted cells, ragged and empty lines and the
 * renaming of duplicate titles. Further tests check that detectLineBreak looks only at its sample,
 * run hostile texts through the parser and compare random quote-free texts against a plain split.
 */
#include "core/table/ParsePastedTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <random>

namespace tolvane {
namespace {

// A table as compact JSON: [columns, row, row, ...], each row [cells] or [cells, surplus cells].
QString describe(const PastedTable &table)
{
    QJsonArray out;
    // An empty table is written as [] with no column list, which keeps it apart from a header of
    // one empty title, [[""]].
    if (table.columns.isEmpty() && table.rows.empty())
        return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
    out.append(QJsonArray::fromStringList(table.columns));
    for (const PastedRow &row : table.rows) {
        // Surplus cells are added as a second array only when there are any, so an ordinary row is
        // [[cells]].
        QJsonArray r{QJsonArray::fromStringList(row.cells())};
        if (row.extraCount() > 0)
            r.append(QJsonArray::fromStringList(row.extra()));
        out.append(r);
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QString normalized(const char *json)
{
    return QString::fromUtf8(QJsonDocument::fromJson(QByteArray(json)).toJson(QJsonDocument::Compact));
}

struct ParseCase {
    const char *name;
    const char16_t *text;
    // When false, empty lines become rows: a leading empty line gives the one-column header [""],
    // and a later line a\tb then has cells [a] and surplus [b].
    bool skipEmptyLines;
    const char *expected; // JSON as produced by describe()
};

class ParsePastedTableTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePastedTableTest, Parses)
{
    const ParseCase &c = GetParam();
    // Because the expectation also comes out of QJsonDocument, its spacing does not matter; the
    // assertion stops a case whose expectation normalizes to empty text.
    const QString expected = normalized(c.expected);
    ASSERT_FALSE(expected.isEmpty()) << "bad expectation in " << c.name;
    EXPECT_EQ(describe(parsePastedTable(QStringView(c.text), kDefaultKeyColumn, c.skipEmptyLines)).toStdString(),
              expected.toStdString());
}

// An LF before the first CR means LF; otherwise the text is split at CR, and CRLF is chosen when
// at least half the pieces start with LF, else CR. For a\rb\r\nc\rd the pieces are a, b, \nc, d:
// one of four, so CR. For a\r\nb\r\nc\rd two of four start with LF, so CRLF. Spans between quotes
// are left out of this count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePastedTableTest,
    ::testing::Values(
        // line breaks
        ParseCase{"lf", u"姓名\t电话\n张三\t1\n李四\t2", true, R"([["姓名","电话"],[["张三","1"]],[["李四","2"]]])"},
        ParseCase{"crlf", u"a\tb\r\n1\t2\r\n", true, R"([["a","b"],[["1","2"]]])"},
        ParseCase{"cr", u"a\tb\r1\t2\r", true, R"([["a","b"],[["1","2"]]])"},
        ParseCase{"lone_lf_in_crlf_text_is_text", u"a\r\nx\ny\r\n", true, R"([["a"],[["x\ny"]]])"},
        ParseCase{"lf_before_first_cr_means_lf", u"a\nx\ry\n", true, R"([["a"],[["x\ry"]]])"},
        ParseCase{"cr_when_under_half_the_pieces_start_with_lf", u"a\rb\r\nc\rd", true,
                  R"([["a"],[["b"]],[["\nc"]],[["d"]]])"},
        ParseCase{"crlf_when_half_the_pieces_start_with_lf", u"a\r\nb\r\nc\rd", true, R"([["a"],[["b"]],[["c\rd"]]])"},
        ParseCase{"line_break_judged_outside_quotes", u"\"x\ny\"\r\n1\r\n", true, R"([["x\ny"],[["1"]]])"},
        // every span between two quotes is left out, also quotes inside plain cells
        ParseCase{"line_break_judged_outside_quotes_in_plain_cells", u"x\"y\nz\"\r1\r2", true,
                  R"([["x\"y\nz\""],[["1"]],[["2"]]])"},
        // a last quote without a partner leaves the text after it in the count
        ParseCase{"unpaired_quote_leaves_the_rest_counted", u"a\r\nb\r\"c\r\nd\r\ne", true,
                  R"([["a"],[["b\r\"c"]],[["d"]],[["e"]]])"},
        // quoted cells
        ParseCase{"quoted_tab_line_break_and_escaped_quotes", u"a\tb\n\"x\ty\nz \"\"q\"\"\"\t2\n", true,
                  R"([["a","b"],[["x\ty\nz \"q\"","2"]]])"},
        ParseCase{"quoted_cell_with_crlf_inside", u"a\tb\r\n\"1\r\n2\"\t3\r\n", true,
                  R"([["a","b"],[["1\r\n2","3"]]])"},
        ParseCase{"white_space_after_closing_quote_dropped", u"a\tb\n\"x\"  \t2\n\"y\" \n", true,
                  R"([["a","b"],[["x","2"]],[["y"]]])"},
        ParseCase{"quote_before_other_text_is_ordinary", u"a\n\"x\"y\"\tz", true, R"([["a"],[["x\"y"],["z"]]])"},
        ParseCase{"quote_inside_plain_cell_is_ordinary", u"a\tb\nx\"y\tz\"", true, R"([["a","b"],[["x\"y","z\""]]])"},
        // an unclosed quoted cell takes the rest of the text without its opening quote
        ParseCase{"unclosed_quote_takes_the_rest", u"a\tb\n1\t\"2\n3\t4", true, R"([["a","b"],[["1","2\n3\t4"]]])"},
        ParseCase{"unclosed_quote_after_inner_quote", u"a\n\"x\"y\tz", true, R"([["a"],[["x\"y\tz"]]])"},
        ParseCase{"unclosed_quote_keeps_doubled_quotes", u"a\n\"x\"\"y\tz\n", true, R"([["a"],[["x\"\"y\tz\n"]]])"},
        ParseCase{"unclosed_quote_in_the_header", u"\"a\tb\n1", true, R"([["a\tb\n1"]])"},
        ParseCase{"quoted_header", u"\"a\tb\"\tc\n1\t2", true, R"([["a\tb","c"],[["1","2"]]])"},
        ParseCase{"empty_quoted_cell_alone_is_an_empty_line", u"a\n\"\"\n1", true, R"([["a"],[["1"]]])"},
        // ragged lines
        ParseCase{"short_and_long_lines", u"a\tb\tc\n1\n1\t2\t3\t4\t\n", true,
                  R"([["a","b","c"],[["1"]],[["1","2","3"],["4",""]]])"},
        // empty lines
        ParseCase{"empty_lines_skipped", u"\n\na\tb\n\n1\t2\n\n", true, R"([["a","b"],[["1","2"]]])"},
        ParseCase{"empty_lines_kept", u"\na\tb\n\n1\t2\n", false,
                  R"([[""],[["a"],["b"]],[[""]],[["1"],["2"]],[[""]]])"},
        ParseCase{"line_of_tabs_or_spaces_is_a_row", u"a\tb\n\t\n  \n1\t2", true,
                  R"([["a","b"],[["",""]],[["  "]],[["1","2"]]])"},
        ParseCase{"header_only", u"a\tb\n", true, R"([["a","b"]])"}, ParseCase{"empty_text", u"", true, R"([])"},
        ParseCase{"empty_text_keeping_empty_lines", u"", false, R"([])"},
        ParseCase{"only_empty_lines", u"\n\n\n", true, R"([])"},
        // in a LF text a CR is an ordinary character, so "\r" alone is not an empty line
        ParseCase{"cr_in_lf_text_is_not_empty", u"\n\r\n\n", true, R"([["\r"]])"},
        // duplicate titles
        ParseCase{"duplicate_title", u"姓名\t电话\t姓名\n张三\t1\t张三丰", true,
                  R"([["姓名","电话","姓名_1"],[["张三","1","张三丰"]]])"},
        ParseCase{"third_occurrence", u"T\tT\tT", true, R"([["T","T_1","T_2"]])"},
        ParseCase{"first_occurrence_colliding_gets_0", u"a\ta\ta_1", true, R"([["a","a_1","a_1_0"]])"},
        ParseCase{"renamed_title_colliding_repeats_suffix", u"a\ta_1\ta", true, R"([["a","a_1","a_1_1"]])"},
        ParseCase{"empty_titles", u"\t\n1\t2", true, R"([["","_1"],[["1","2"]]])"},
        // the renaming sees the raw pieces "a, b, a", "a: the last one becomes "a_1, an unclosed
        // quoted cell
        ParseCase{"duplicates_split_at_every_tab_before_quoting", u"\"a\tb\ta\"\t\"a\n1\t2", true,
                  R"([["a\tb\ta","a_1\n1\t2"]])"},
        ParseCase{"duplicates_behind_a_leading_empty_line", u"\na\ta\n1\t2", true, R"([["a","a_1"],[["1","2"]]])"},
        ParseCase{"duplicates_made_by_quoting", u"\"a\"\ta\n1\t2", true, R"([["a","a_1"],[["1","2"]]])"}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(ParsePastedTable, DetectsLineBreakFromTheFirstMebiCharactersOnly)
{
    QString text = QStringLiteral("a");
    text += QString(1048576, u'x');
    text += QStringLiteral("\r\n1\r\n");
    // The CR sits at index 1048577, beyond the first 1048576 characters that are sampled, so
    // detection sees no CR and gives LF.
    EXPECT_EQ(detectLineBreak(text), u"\n"_qs); // no CR within the sample
    EXPECT_EQ(detectLineBreak(u"a\r\nb"), u"\r\n"_qs);
}

TEST(ParsePastedTable, NeverFailsOnArbitraryText)
{
    // A few hostile texts: stray quotes, lone surrogates, control characters, only separators.
    const QString texts[] = {u"\""_qs,
                             u"\"\""_qs,
                             u"\"\"\""_qs,
                             u"\t\t\t"_qs,
                             u"\r"_qs,
                             u"\"a\"\"\r\n\"\t\"\r"_qs,
                             QString(QChar(0xD800)) + u"\t\"\n"_qs,
                             QString(3, QChar(0))};
    for (const QString &t : texts) {
        for (bool skip : {true, false}) {
            const PastedTable table = parsePastedTable(t, kDefaultKeyColumn, skip);
            // In both empty-line modes the parser must return a table whose keyedRowCount equals
            // its number of rows.
            EXPECT_EQ(table.keyedRowCount(), qsizetype(table.rows.size()));
        }
    }
}

// Without quotes the parse is a plain split: lines at the detected line break, cells at tabs.
// Random texts over a small alphabet check the scanner against that model.
TEST(ParsePastedTable, QuoteFreeTextIsAPlainSplit)
{
    // The fixed seed draws the same 3000 texts on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    // The array also holds the terminating zero; indexes 0 to 5 pick only the six real characters.
    const char16_t alphabet[] = u"a\t\r\n 张";
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = std::uniform_int_distribution<int>(0, 24)(rng);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[std::uniform_int_distribution<int>(0, 5)(rng)]);
        const bool skip = round % 2 == 0;

        QList<QStringList> lines;
        // Empty text gives no lines even when empty lines are kept, because splitting it would
        // yield one empty line.
        if (!text.isEmpty()) {
            for (const QString &line : text.split(detectLineBreak(text).toString())) {
                const QStringList cells = line.split(u'\t');
                // Only a line with no tab and no characters is empty; a line of spaces or tabs
                // stays.
                if (!(skip && cells.size() == 1 && cells[0].isEmpty()))
                    lines.append(cells);
            }
        }
        const PastedTable table = parsePastedTable(text, kDefaultKeyColumn, skip);
        QList<QStringList> got;
        // The header leads the parsed lines only when the table has one, so empty text leaves both
        // sides empty.
        if (!table.columns.isEmpty())
            got.append(table.columns);
        for (const PastedRow &row : table.rows)
            got.append(row.cells() + row.extra());
        // The model renames the first line with the parser's own makeTitlesUnique: T, T, T becomes
        // T, T_1, T_2, and a title that collides with a generated name gets a further suffix, so
        // a, a, a_1 becomes a, a_1, a_1_0.
        if (!lines.isEmpty())
            lines[0] = makeTitlesUnique(lines[0]);
        // The failing text is printed with CR, LF and tab spelled out so the case can be typed in
        // again.
        ASSERT_EQ(got, lines) << QString(text)
                                     .replace(u'\r', u"\\r"_qs)
                                     .replace(u'\n', u"\\n"_qs)
                                     .replace(u'\t', u"\\t"_qs)
                                     .toStdString();
    }
}

} // namespace
} // namespace tolvane
