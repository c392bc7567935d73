// Filling .docx templates: the tag rules (where tags are read, brace pairing, tags over runs
// as a word processor splits them, names, blocks and their three kinds of repetition), the
// values (texts, numbers, logical values, pictures with their parts and ids), headers and
// footers, and every way a template is refused.
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/docx/DocxPageLayout.h"
#include "core/zip/ZipArchive.h"
#include "core/TemplateGenerators/DocumentFixture.h"
#include "core/docx/GuiApplication.h"
#include "core/xlsx/PackageCheck.h"
#include "core/TestEnvironment.h"
#include "core/xlsx/SchemaCheck.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// Two records that between them hold each kind of value: a text with a line feed, an empty text,
// numbers (0.0 and 1.0 for conditions, 2.5 for printing), logical values, a null under a dotted
// title, and the next flag.
QList<TemplateRecord> people()
{
    QList<TemplateRecord> list{
        {{u"姓名"_s, u"张三"_s},
         {u"年龄"_s, 30.0},
         {u"备注"_s, u"班长\n组长"_s},
         {u"党员"_s, true},
         {u"a.b"_s, u"点"_s},
         {u"分"_s, 0.0}},
        {{u"姓名"_s, u"李四"_s},
         {u"年龄"_s, 2.5},
         {u"备注"_s, u""_s},
         {u"党员"_s, false},
         {u"a.b"_s, std::monostate{}},
         {u"分"_s, 1.0}},
    };
    // The flag is true on every record but the last. Without it, {#next} would name a missing
    // column, which the missing-name case shows renders nothing.
    setNextFlags(list);
    return list;
}

// The numPr properties make this a list paragraph. A block whose tags stand in two such paragraphs
// repeats them whole rather than in pieces.
QString numbered(const QString &runs)
{
    return u"<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"_s + runs + u"</w:p>"_s;
}

// A paragraph inside `depth` tables nested in one another.
QString inNestedTables(int depth, const QString &paragraph)
{
    // Each level adds a table, a row and a cell, three elements. Depth 5 therefore lies at the
    // nesting limit tested below and depth 6 lies beyond it.
    QString out = paragraph;
    for (int i = 0; i < depth; ++i)
        out = u"<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>"_s + out + u"</w:tc></w:tr></w:tbl>"_s;
    return out;
}

// Builds a minimal package around the body and fills it. A refusal is recorded as a non-fatal
// failure and returns empty bytes, so the caller's shape comparison fails instead of crashing.
QByteArray fill(const QString &body, const QList<TemplateRecord> &records = people())
{
    TemplateDocx docx;
    docx.body = body;
    auto filled = renderDocumentTemplate(docx.bytes(), records);
    EXPECT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    return filled.value_or(QByteArray());
}

// Gives empty bytes when the package cannot be read or the part is absent, so a comparison fails
// rather than dereferencing null.
QByteArray partOf(const QByteArray &package, const QString &name)
{
    auto zip = ZipArchive::read(package);
    if (!zip)
        return {};
    const ZipEntry *e = zip->find(name);
    return e ? e->data : QByteArray();
}

// expected uses bodyShape's notation as the cases use it: ¶ between paragraphs, [ ] around a
// table, / between rows, | between cells, ⏎ for a line break, ⇟ for a page break and 🖼 for a
// picture.
struct ShapeCase {
    // Streamed with a failed expectation to name the case.
    const char *what;
    QString body;
    QString expected;
};

} // namespace

// Trace for the brace case: in "{姓{名}|" the tag's name is "姓{名", which is no column, so each
// record prints only "|" and the result is "||".
TEST(DocumentTemplate, FillsTagsByTheirRules)
{
    const QList<ShapeCase> cases{
        {"a value tag outside the list has no value", p(u"姓名：{姓名}。"_s), u"姓名：。"_s},
        {"the list repeats inside one paragraph", p(u"{#loop}{姓名}、{/loop}完"_s), u"张三、李四、完"_s},
        {"names are trimmed", p(u"{#loop}{ 姓名 }{/loop}"_s), u"张三李四"_s},
        {"empty tags print nothing", p(u"a{}b{  }c"_s), u"abc"_s},
        {"a lone } and a last { are text", p(u"a}b{c"_s), u"a}b{c"_s},
        {"a { inside a tag is part of its name", p(u"{#loop}{姓{名}|{/loop}"_s), u"||"_s},
        {"a dotted title is one name", p(u"{#loop}{a.b}|{/loop}"_s), u"点||"_s},
        {"names are compared exactly", p(u"{#loop}{姓名 x}{A.B}|{/loop}"_s), u"||"_s},
        {"numbers and logical values", p(u"{#loop}{年龄}/{党员};{/loop}"_s), u"30/true;2.5/false;"_s},
        {"a line feed becomes a line break", p(u"{#loop}[{备注}]{/loop}"_s), u"[班长⏎组长][]"_s},
        {"a condition on a text", p(u"{#loop}{姓名}{#备注}有{/备注}；{/loop}"_s), u"张三有；李四；"_s},
        {"a condition on a logical value", p(u"{#loop}{姓名}{#党员}党{/党员}；{/loop}"_s), u"张三党；李四；"_s},
        {"a condition on a number", p(u"{#loop}{#分}{姓名}{/分}{/loop}"_s), u"李四"_s},
        {"a condition on a missing name", p(u"{#loop}{#无此列}x{/无此列}{姓名}{/loop}"_s), u"张三李四"_s},
        {"next is true but on the last", p(u"{#loop}{姓名}{#next}、{/next}{/loop}"_s), u"张三、李四"_s},
        {"the list inside the list", p(u"{#loop}{姓名}:{#loop}{姓名}{/loop};{/loop}"_s),
         u"张三:张三李四;李四:张三李四;"_s},
        {"a closing tag's name is not compared", p(u"{#loop}{姓名}{/whatever}"_s), u"张三李四"_s},
        {"a template without the list comes out once", p(u"标题{姓名}"_s) + tbl({{u"{年龄}"_s}}), u"标题¶[]"_s},
        // Tags as a word processor writes them: split over runs.
        {"a change of format inside a tag",
         u"<w:p>"_s + r(u"{#lo"_s, u"<w:b/>"_s) + r(u"op}{姓"_s) + r(u"名}"_s, u"<w:i/>"_s) + r(u"{/loop}"_s)
             + u"</w:p>"_s,
         u"张三李四"_s},
        {"spelling marks inside a tag",
         u"<w:p>"_s + r(u"{#loop}{姓"_s) + u"<w:proofErr w:type=\"spellStart\"/>"_s + r(u"名"_s)
             + u"<w:proofErr w:type=\"spellEnd\"/>"_s + r(u"}{/loop}"_s) + u"</w:p>"_s,
         u"张三李四"_s},
        {"a bookmark inside a tag",
         u"<w:p>"_s + r(u"{#loop}{姓"_s) + u"<w:bookmarkStart w:id=\"0\" w:name=\"m\"/>"_s + r(u"名}"_s)
             + u"<w:bookmarkEnd w:id=\"0\"/>"_s + r(u"{/loop}"_s) + u"</w:p>"_s,
         u"张三李四"_s},
        {"an insertion inside a tag",
         u"<w:p>"_s + r(u"{#loop}{姓"_s) + u"<w:ins w:id=\"1\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\">"_s
             + r(u"名}"_s) + u"</w:ins>"_s + r(u"{/loop}"_s) + u"</w:p>"_s,
         u"张三李四"_s},
        {"a deletion inside a tag is no text",
         u"<w:p>"_s + r(u"{#loop}{姓"_s)
             + u"<w:del w:id=\"2\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>旧}</w:delText></w:r></w:del>"_s
             + r(u"名}{/loop}"_s) + u"</w:p>"_s,
         u"张三李四"_s},
        {"field codes are not searched",
         u"<w:p><w:r><w:instrText xml:space=\"preserve\">{#loop}</w:instrText></w:r>"_s + r(u"{姓名}x"_s) + u"</w:p>"_s,
         u"x"_s},
        {"a text box is read",
         u"<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>"_s + p(u"{#loop}{姓名}{/loop}"_s)
             + u"</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"_s,
         u"张三李四"_s},
        // The three kinds of repetition.
        {"paragraph pieces share paragraphs at the joins", p(u"前{#loop}"_s) + p(u"中{姓名}"_s) + p(u"{/loop}后"_s),
         u"前¶中张三¶¶中李四¶后"_s},
        {"pieces of one paragraph", p(u"前{#loop}{姓名}{/loop}后"_s), u"前张三李四后"_s},
        {"pieces with a table between", p(u"{#loop}{姓名}"_s) + tbl({{u"{年龄}"_s}}) + p(u"{/loop}"_s),
         u"张三¶[30]¶李四¶[2.5]¶"_s},
        {"a table row holding both tags", tbl({{u"{#loop}{姓名}"_s, u"{年龄}{/loop}"_s}}), u"[张三|30/李四|2.5]"_s},
        {"table rows from the opening to the closing row",
         tbl({{u"姓名"_s, u"年龄"_s},
              {u"{#loop}{姓名}"_s, u"{年龄}"_s},
              {u"备注"_s, u"{备注}{/loop}"_s},
              {u"合计"_s, u""_s}}),
         u"[姓名|年龄/张三|30/备注|班长⏎组长/李四|2.5/备注|/合计|]"_s},
        {"list paragraphs repeat whole",
         numbered(r(u"第{#loop}{姓名}"_s)) + numbered(r(u"{年龄}{/loop}"_s)) + p(u"尾"_s),
         u"第张三¶30¶第李四¶2.5¶尾"_s},
    };
    // Each case is checked both for its text shape and for a package that still opens without
    // problems.
    for (const ShapeCase &c : cases) {
        const QByteArray filled = fill(c.body);
        EXPECT_EQ(bodyShape(filled), c.expected) << c.what;
        EXPECT_EQ(packageProblems(filled), QStringList()) << c.what;
    }
}

// Where a block's two tags stand decides what it repeats: rows only when they lie in different
// cells, whole list paragraphs only when they lie in different list paragraphs, and pieces of
// the paragraph (or of the cell's paragraphs) otherwise.
TEST(DocumentTemplate, WhatABlockRepeatsFollowsWhereBothTagsStand)
{
    const QList<ShapeCase> cases{
        {"a condition true and false in one cell keeps every row",
         tbl({{u"{#loop}{姓名}"_s, u"{#党员}党员{/党员}{年龄}{/loop}"_s}}), u"[张三|党员30/李四|2.5]"_s},
        {"a false condition alone in a cell leaves the cell empty",
         tbl({{u"a"_s}, {u"{#党员}党员{/党员}"_s}, {u"b"_s}}), u"[a//b]"_s},
        {"a condition in a cell of repeated rows", tbl({{u"{#loop}{姓名}{#党员}★{/党员}"_s, u"{/loop}"_s}}),
         u"[张三★|/李四|]"_s},
        {"a list inside one cell repeats in the cell", tbl({{u"名单"_s, u"{#loop}{姓名}、{/loop}"_s}}),
         u"[名单|张三、李四、]"_s},
        {"a list spanning cells repeats the row", tbl({{u"{#loop}{姓名}"_s, u"{年龄}{/loop}"_s}, {u"尾"_s, u""_s}}),
         u"[张三|30/李四|2.5/尾|]"_s},
        {"a list spanning rows repeats the rows", tbl({{u"{#loop}{姓名}"_s}, {u"{年龄}{/loop}"_s}}),
         u"[张三/30/李四/2.5]"_s},
        {"a list over two paragraphs of one cell repeats them in the cell",
         u"<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>"_s + p(u"{#loop}{姓名}"_s) + p(u"{/loop}"_s) + u"</w:tc><w:tc>"_s
             + p(u"尾"_s) + u"</w:tc></w:tr></w:tbl>"_s,
         u"[张三¶李四¶|尾]"_s},
        {"a condition over two paragraphs of one cell keeps the row",
         u"<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>"_s + p(u"{#loop}{姓名}"_s) + u"</w:tc><w:tc>"_s
             + p(u"{#党员}党员"_s) + p(u"{/党员}{年龄}{/loop}"_s) + u"</w:tc></w:tr></w:tbl>"_s,
         u"[张三|党员¶30/李四|2.5]"_s},
        {"a condition inside one list item",
         numbered(r(u"{#loop}{姓名}{#党员}（党员）{/党员}"_s)) + numbered(r(u"{年龄}{/loop}"_s)),
         u"张三（党员）¶30¶李四¶2.5"_s},
        {"a condition over two list items repeats them whole",
         numbered(r(u"{#loop}{姓名}"_s)) + numbered(r(u"{#党员}党员"_s)) + numbered(r(u"入党{/党员}"_s))
             + numbered(r(u"{年龄}{/loop}"_s)),
         u"张三¶党员¶入党¶30¶李四¶2.5"_s},
        {"a list inside one list item repeats in the item", numbered(r(u"名单：{#loop}{姓名}、{/loop}"_s)),
         u"名单：张三、李四、"_s},
    };
    for (const ShapeCase &c : cases) {
        const QByteArray filled = fill(c.body);
        EXPECT_EQ(bodyShape(filled), c.expected) << c.what;
        EXPECT_EQ(packageProblems(filled), QStringList()) << c.what;
    }

    // Tags in one cell but in different containers (a paragraph of the cell and one of a table
    // inside it) can be neither rows nor pieces.
    TemplateDocx docx;
    // {#loop} stands in a paragraph of the cell, while {/loop} stands in a cell of a table nested
    // in that cell.
    docx.body = u"<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>"_s + p(u"{#loop}"_s) + tbl({{u"{/loop}"_s}}) + p(u""_s)
        + u"</w:tc></w:tr></w:tbl>"_s;
    auto refused = renderDocumentTemplate(docx.bytes(), people());
    ASSERT_FALSE(refused.has_value());
    // The refusal message quotes the opening tag, so the author can find the block.
    EXPECT_TRUE(refused.error().message.contains(u"{#loop}"_s)) << refused.error().message.toStdString();
}

// The roster of the report: a condition in the second cell of the repeated row shows a word
// for some people and keeps every person's row, in the document and in its preview.
TEST(DocumentTemplate, ARosterWithAConditionInACellKeepsEveryRecord)
{
    // An empty text and a null both count as false in a condition, so only the first and third
    // people get the word.
    QList<TemplateRecord> staff{
        {{u"姓名"_s, u"张三"_s}, {u"在职"_s, u"是"_s}, {u"年龄"_s, 30.0}},
        {{u"姓名"_s, u"李四"_s}, {u"在职"_s, u""_s}, {u"年龄"_s, 41.0}},
        {{u"姓名"_s, u"王五"_s}, {u"在职"_s, u"是"_s}, {u"年龄"_s, 25.0}},
        {{u"姓名"_s, u"赵六"_s}, {u"在职"_s, std::monostate{}}, {u"年龄"_s, 58.0}},
    };
    setNextFlags(staff);
    const QByteArray filled =
        fill(tbl({{u"姓名"_s, u"状态"_s}, {u"{#loop}{姓名}"_s, u"{#在职}在职{/在职}{年龄}{/loop}"_s}}), staff);
    EXPECT_EQ(bodyShape(filled), u"[姓名|状态/张三|在职30/李四|41/王五|在职25/赵六|58]"_s);

    // The page layout is computed only after ensureGuiApplication has been called.
    ensureGuiApplication();
    auto layout = layoutDocxPages(filled);
    ASSERT_TRUE(layout.has_value()) << layout.error().message.toStdString();
    QStringList rows;
    for (int page = 0; page < layout->pageCount(); ++page) {
        for (const DocxPageCell &cell : layout->facts(page).cells) {
            // The list grows to the cell's row index, so a row split over pages keeps adding to
            // the same entry. Every cell after the first column is preceded by "|".
            while (rows.size() <= cell.row)
                rows << QString();
            rows[cell.row] += (cell.column ? u"|"_s : QString()) + cell.text;
        }
    }
    EXPECT_EQ(rows, (QStringList{u"姓名|状态"_s, u"张三|在职30"_s, u"李四|41"_s, u"王五|在职25"_s, u"赵六|58"_s}));
}

TEST(DocumentTemplate, RendersNumbersInTheirShortestForm)
{
    // These cases show the shortest text that reads back as the same double. Plain notation holds
    // from 1e-6 up to 1e20, exponents are used outside that range, and -0.0 prints as "0".
    const QList<std::pair<double, QString>> cases{{45292.0, u"45292"_s},  {2.5, u"2.5"_s},
                                                  {-0.0, u"0"_s},         {0.1 + 0.2, u"0.30000000000000004"_s},
                                                  {1e21, u"1e+21"_s},     {1e20, u"100000000000000000000"_s},
                                                  {1e-7, u"1e-7"_s},      {0.000001, u"0.000001"_s},
                                                  {-1.5e-8, u"-1.5e-8"_s}};
    for (const auto &[number, text] : cases) {
        // Each case fills one record that has no next flag, so the block runs once.
        const QByteArray filled = fill(p(u"{#loop}{n}{/loop}"_s), {TemplateRecord{{u"n"_s, number}}});
        EXPECT_EQ(bodyShape(filled), text) << number;
    }
}

TEST(DocumentTemplate, EmptyListJoinsTheTextAroundTheBlock)
{
    // With no records the repeated pieces vanish, and the text before the opening tag and after
    // the closing tag joins into one paragraph.
    EXPECT_EQ(bodyShape(fill(p(u"前{#loop}"_s) + p(u"中{姓名}"_s) + p(u"{/loop}后"_s), {})), u"前后"_s);
    // A list inside one cell leaves its row, empty.
    EXPECT_EQ(bodyShape(fill(tbl({{u"头"_s}, {u"{#loop}{姓名}{/loop}"_s}}), {})), u"[头/]"_s);
    // When the block spans cells it repeats rows, and with no records the row is removed entirely.
    EXPECT_EQ(bodyShape(fill(tbl({{u"头"_s}, {u"{#loop}{姓名}"_s, u"{/loop}"_s}}), {})), u"[头]"_s);
}

TEST(DocumentTemplate, ReplacementKeepsTheFormatOfTheOpeningBracesRun)
{
    // The tag starts in a bold run and ends in an italic one. The value goes into the bold run
    // after "甲", and only "乙" remains in the italic run.
    const QString body = u"<w:p>"_s + r(u"甲{姓"_s, u"<w:b/>"_s) + r(u"名}乙"_s, u"<w:i/>"_s) + u"</w:p>"_s;
    const QByteArray filled = fill(p(u"{#loop}"_s) + body + p(u"{/loop}"_s), {TemplateRecord{{u"姓名"_s, u"王五"_s}}});
    pugi::xml_document doc;
    const QByteArray xml = partOf(filled, u"word/document.xml"_s);
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    QStringList runs;
    // pugixml has no namespace support, so prefixed names such as w:r are matched as written.
    for (pugi::xpath_node n : doc.select_nodes("//w:r[w:t]")) {
        QString text;
        for (pugi::xml_node t = n.node().child("w:t"); t; t = t.next_sibling("w:t"))
            text += QString::fromUtf8(t.text().get());
        const QString format = n.node().child("w:rPr").child("w:b") ? u"b"_s
            : n.node().child("w:rPr").child("w:i")                  ? u"i"_s
                                                                    : u"-"_s;
        // Runs emptied by tag removal, such as those that held the block tags, are left out of the
        // list.
        if (!text.isEmpty())
            runs << format + u':' + text;
    }
    EXPECT_EQ(runs, (QStringList{u"b:甲王五"_s, u"i:乙"_s}));
}

TEST(DocumentTemplate, TheSampleShapeBreaksPagesBetweenRecords)
{
    const QString centred = u"<w:pPr><w:jc w:val=\"center\"/></w:pPr>"_s;
    // The record's content runs from the centred title to the {#next} block, and that block holds
    // the page-break paragraph. The closing tags share a centred paragraph, which joins with the
    // next record's title.
    const QString body = u"<w:p>"_s + centred + r(u"{#loop}登记表"_s) + u"</w:p>"_s + tbl({{u"姓名"_s, u"{姓名}"_s}})
        + p(u"{#next}"_s) + u"<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"_s + u"<w:p>"_s + centred
        + r(u"{/next}{/loop}"_s) + u"</w:p>"_s;
    QList<TemplateRecord> three{{{u"姓名"_s, u"甲"_s}}, {{u"姓名"_s, u"乙"_s}}, {{u"姓名"_s, u"丙"_s}}};
    setNextFlags(three);
    const QByteArray filled = fill(body, three);
    // The last record has no next flag, so no break follows it.
    EXPECT_EQ(bodyShape(filled), u"登记表¶[姓名|甲]¶¶⇟¶登记表¶[姓名|乙]¶¶⇟¶登记表¶[姓名|丙]¶"_s);

    // Each title after a break stands in a centred paragraph.
    pugi::xml_document doc;
    const QByteArray xml = partOf(filled, u"word/document.xml"_s);
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    int centredTitles = 0;
    // Only paragraphs directly in the body are visited, so the table's paragraphs are left out of
    // the count.
    for (pugi::xml_node n = doc.child("w:document").child("w:body").child("w:p"); n; n = n.next_sibling("w:p")) {
        if (shape::paragraphText(n) == u"登记表" && n.child("w:pPr").child("w:jc"))
            ++centredTitles;
    }
    EXPECT_EQ(centredTitles, 3);
}

TEST(DocumentTemplate, PicturesBecomeInlineDrawingsWithTheirParts)
{
    const QByteArray red = pngBytes(Qt::red), blue = pngBytes(Qt::blue), green = pngBytes(Qt::green);
    TemplateDocx docx;
    // The template's own picture (media1.jpg is taken) has the bytes of the green one.
    docx.media = {{u"media1.jpg"_s, green}};
    // Occupies a name so that new parts must skip it. The part has no relationship.
    docx.extra = {{u"word/media/image1.png"_s, QByteArray("unused")}};
    docx.body = p(u"{#loop}{照片}{/loop}"_s) + p(u"{#loop}{照片}{/loop}"_s)
        + u"<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId10\"/></w:sectPr>"_s;
    docx.parts = {{u"header1.xml"_s, u"header"_s, p(u"{#loop}{照片}{/loop}"_s), u"rId10"_s}};
    // Red appears twice, which tests that pictures with equal bytes share one part.
    const QList<TemplateRecord> records{{{u"照片"_s, PictureValue{red}}},
                                        {{u"照片"_s, PictureValue{blue}}},
                                        {{u"照片"_s, PictureValue{red}}},
                                        {{u"照片"_s, PictureValue{green}}}};
    auto filled = renderDocumentTemplate(docx.bytes(), records);
    ASSERT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    EXPECT_EQ(packageProblems(*filled), QStringList());
    // Four records in each of the two body paragraphs give eight drawings, and the header gives
    // four more.
    EXPECT_EQ(bodyShape(*filled), u"🖼🖼🖼🖼¶🖼🖼🖼🖼"_s);
    EXPECT_EQ(bodyShape(*filled, u"word/header1.xml"_s), u"🖼🖼🖼🖼"_s);

    // Red and blue get the lowest free names; green reuses the template's own part.
    auto zip = ZipArchive::read(*filled);
    ASSERT_TRUE(zip.has_value());
    QStringList media;
    for (const ZipEntry &e : zip->entries()) {
        if (e.name.startsWith(u"word/media/"))
            media << e.name;
    }
    EXPECT_EQ(media,
              (QStringList{u"word/media/media1.jpg"_s, u"word/media/image1.png"_s, u"word/media/media2.jpg"_s,
                           u"word/media/media3.jpg"_s}));
    // Red takes media2.jpg and blue media3.jpg, in order of first use, and no part is created for
    // the second red.
    EXPECT_EQ(zip->find(u"word/media/media2.jpg"_s)->data, red);
    EXPECT_EQ(zip->find(u"word/media/media3.jpg"_s)->data, blue);

    // One relationship per media part in each part; the template's own is reused.
    const QString rels = QString::fromUtf8(partOf(*filled, u"word/_rels/document.xml.rels"_s));
    EXPECT_EQ(rels.count(u"media/media2.jpg"_s), 1);
    EXPECT_EQ(rels.count(u"media/media3.jpg"_s), 1);
    EXPECT_EQ(rels.count(u"media/media1.jpg"_s), 1);
    const QString headerRels = QString::fromUtf8(partOf(*filled, u"word/_rels/header1.xml.rels"_s));
    // The header has its own relationships: one each for red, blue and the reused green part.
    EXPECT_EQ(headerRels.count(u"Target=\"media/"_s), 3) << headerRels.toStdString();

    // jpg declared once as image/jpeg.
    const QString types = QString::fromUtf8(partOf(*filled, u"[Content_Types].xml"_s));
    EXPECT_EQ(types.count(u"Extension=\"jpg\" ContentType=\"image/jpeg\""_s), 1) << types.toStdString();

    // Each drawing: 120 × 120 pixels, aspect locked, decorative, no description, its own id.
    const QString document = QString::fromUtf8(partOf(*filled, u"word/document.xml"_s));
    const QString header = QString::fromUtf8(partOf(*filled, u"word/header1.xml"_s));
    // Eight drawings; each carries the aspect lock twice (16) and one decorative mark.
    EXPECT_EQ(document.count(u"<wp:extent cx=\"1143000\" cy=\"1143000\"/>"_s), 8);
    EXPECT_EQ(document.count(u"noChangeAspect=\"1\""_s), 16);
    EXPECT_EQ(document.count(u"<adec:decorative"_s), 8);
    EXPECT_FALSE(document.contains(u"descr="_s));
    QList<int> ids;
    // The id and the number in the picture's name are expected to be equal.
    static const QRegularExpression docPr(u"<wp:docPr id=\"(\\d+)\" name=\"Picture (\\d+)\""_s);
    for (const QString &xml : {document, header}) {
        for (auto it = docPr.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(1), m.captured(2));
            ids << m.captured(1).toInt();
        }
    }
    // Twelve means eight drawings in the body and four in the header, numbered consecutively
    // across both parts.
    ASSERT_EQ(ids.size(), 12);
    for (qsizetype i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << "ids count up over the document, then its header";

    // Another fill carries on counting.
    auto again = renderDocumentTemplate(docx.bytes(), records.mid(0, 1));
    ASSERT_TRUE(again.has_value());
    auto first = docPr.match(QString::fromUtf8(partOf(*again, u"word/document.xml"_s)));
    // The first id of a later fill is above the last id of this one, so the counter outlives a
    // single render.
    EXPECT_GT(first.captured(1).toInt(), ids.last());

    // As above, an empty optional means the checker could not run and nothing is asserted.
    const auto errors = schemaErrors(*filled, nullptr, schemaForDocxPart);
    if (errors)
        EXPECT_EQ(*errors, QStringList());
}

TEST(DocumentTemplate, PictureBlocksAndPicturesInText)
{
    const QList<TemplateRecord> records{{{u"照片"_s, PictureValue{pngBytes(Qt::red)}}, {u"姓名"_s, u"甲"_s}}};
    // A block named after a picture stays as written, tags included.
    EXPECT_EQ(bodyShape(fill(p(u"{#loop}{#照片}{姓名}{/照片}{/loop}"_s), records)), u"{#照片}{姓名}{/照片}"_s);
    // Text around a picture tag stays on both sides of the drawing.
    EXPECT_EQ(bodyShape(fill(p(u"{#loop}左{照片}右{/loop}"_s), records)), u"左🖼右"_s);
}

TEST(DocumentTemplate, ProcessesTheLastSectionsHeadersAndFootersOnly)
{
    TemplateDocx docx;
    // This sectPr sits in paragraph properties, so it ends an earlier section, and its header
    // (rId11) is not filled.
    docx.body =
        u"<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId11\"/></w:sectPr></w:pPr></w:p>"_s
        + p(u"正文"_s)
        + u"<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId10\"/><w:headerReference w:type=\"first\" r:id=\"rId12\"/>"
          "<w:footerReference w:type=\"even\" r:id=\"rId13\"/></w:sectPr>"_s;
    const QString tags = p(u"{#loop}{姓名}{/loop}"_s);
    docx.parts = {{u"header1.xml"_s, u"header"_s, tags, u"rId10"_s},
                  {u"header2.xml"_s, u"header"_s, tags, u"rId11"_s},
                  {u"header3.xml"_s, u"header"_s, tags, u"rId12"_s},
                  {u"footer1.xml"_s, u"footer"_s, tags, u"rId13"_s}};
    // The footnotes hold an unclosed block that would be refused if it were parsed, so a
    // successful fill also shows the part is skipped.
    docx.extra = {
        {u"word/footnotes.xml"_s, (u"<w:footnotes "_s + kWordNamespaces + u">{#loop}</w:footnotes>"_s).toUtf8()}};
    const QByteArray source = docx.bytes();
    auto filled = renderDocumentTemplate(source, people());
    ASSERT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    EXPECT_EQ(bodyShape(*filled, u"word/header1.xml"_s), u"张三李四"_s);
    EXPECT_EQ(bodyShape(*filled, u"word/header3.xml"_s), u"张三李四"_s);
    EXPECT_EQ(bodyShape(*filled, u"word/footer1.xml"_s), u"张三李四"_s);
    // An earlier section's header and other parts are copied byte for byte.
    EXPECT_EQ(partOf(*filled, u"word/header2.xml"_s), partOf(source, u"word/header2.xml"_s));
    EXPECT_EQ(partOf(*filled, u"word/footnotes.xml"_s), partOf(source, u"word/footnotes.xml"_s));
    EXPECT_EQ(partOf(*filled, u"_rels/.rels"_s), partOf(source, u"_rels/.rels"_s));
}

TEST(DocumentTemplate, OutputIsDeflatedAndKeepsEveryEntryInOrder)
{
    TemplateDocx docx;
    docx.body = p(u"{#loop}{姓名}{/loop}"_s);
    // Holds an unclosed block in a part that is not filled, so it must pass through untouched.
    docx.extra = {{u"customXml/item1.xml"_s, QByteArray("<a>{#loop}</a>")}};
    const QByteArray source = docx.bytes();
    auto filled = renderDocumentTemplate(source, people());
    ASSERT_TRUE(filled.has_value());
    auto before = ZipArchive::read(source), after = ZipArchive::read(*filled);
    ASSERT_TRUE(before && after);
    QStringList a, b;
    for (const ZipEntry &e : before->entries())
        a << e.name;
    for (const ZipEntry &e : after->entries())
        b << e.name;
    // Same names in the same order: no entry is added, dropped or moved.
    EXPECT_EQ(a, b);
    // Local header compression method of the first entry: 8 = deflate.
    EXPECT_EQ(quint8(filled->at(8)), 8);
}

TEST(DocumentTemplate, RefusesInvalidTemplatesWithAnError)
{
    TemplateDocx nested;
    const QList<std::pair<const char *, QByteArray>> invalid{
        {"not a zip", QByteArray("this is not a docx")},
        {"a zip without a document", *ZipArchive::write({{u"a.txt"_s, QByteArray("x")}})},
        {"empty bytes", QByteArray()},
    };
    for (const auto &[what, bytes] : invalid)
        EXPECT_FALSE(renderDocumentTemplate(bytes, people()).has_value()) << what;

    // Each body is filled with the 20 records below and must be refused with a non-empty message.
    const QList<std::pair<const char *, QString>> bodies{
        {"a tag over two paragraphs", p(u"{姓"_s) + p(u"名}"_s)},
        {"a tag over a link and the paragraph",
         u"<w:p>"_s + r(u"{姓"_s) + u"<w:hyperlink w:anchor=\"x\">"_s + r(u"名}"_s) + u"</w:hyperlink></w:p>"_s},
        {"a tag into a text box",
         u"<w:p>"_s + r(u"{姓"_s) + u"<w:r><w:pict><v:shape><v:textbox><w:txbxContent>"_s + p(u"x"_s)
             + u"</w:txbxContent></v:textbox></v:shape></w:pict></w:r>"_s + r(u"名}"_s) + u"</w:p>"_s},
        {"an unclosed block", p(u"{#loop}{姓名}"_s)},
        {"a closing tag without opening tag", p(u"{姓名}{/loop}"_s)},
        {"blocks closed in the wrong order of depth", p(u"{/loop}{#loop}"_s)},
        {"a row block closed outside its table", tbl({{u"{#loop}"_s}}) + p(u"{/loop}"_s)},
        {"a row block closed in another table", tbl({{u"{#loop}"_s}}) + tbl({{u"{/loop}"_s}})},
        {"pieces closed inside a table cell", p(u"{#loop}"_s) + tbl({{u"{/loop}"_s}})},
        {"list paragraphs closed inside a table cell", numbered(r(u"{#loop}"_s)) + tbl({{u"{/loop}"_s}})},
        {"elements nested deeper than 20 levels", inNestedTables(6, p(u"x"_s))},
        {"content that grows past the budget",
         p(u"{#loop}{#loop}{#loop}{#loop}"_s) + QString(p(u"x"_s)).repeated(300)
             + p(u"{/loop}{/loop}{/loop}{/loop}"_s)},
    };
    QList<TemplateRecord> many;
    for (int i = 0; i < 20; ++i)
        many.append(TemplateRecord{{u"姓名"_s, QString::number(i)}});
    for (const auto &[what, body] : bodies) {
        TemplateDocx docx;
        docx.body = body;
        auto filled = renderDocumentTemplate(docx.bytes(), many);
        ASSERT_FALSE(filled.has_value()) << what;
        EXPECT_FALSE(filled.error().message.isEmpty()) << what;
    }
    // A template past the budget is refused before anything is copied, naming its outermost block.
    TemplateDocx nestedLists;
    // Two records over 20 nested blocks repeat the innermost paragraph 2^20 = 1048576 times, each
    // copy holding several elements. The message names the second paragraph, where the outermost
    // {#loop} stands after the title.
    nestedLists.body = p(u"标题"_s) + p(u"{#loop}"_s).repeated(20) + p(u"{姓名}"_s) + p(u"{/loop}"_s).repeated(20);
    auto tooLarge = renderDocumentTemplate(nestedLists.bytes(), people());
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().message,
              u"word/document.xml 第 2 段中的块“{#loop}”填充后的内容过大（超过 4000000 个元素）"_s);
    // Exactly at the depth limit the template is fine: the text element lies 20 levels down.
    EXPECT_EQ(bodyShape(fill(inNestedTables(5, p(u"{#loop}{姓名}{/loop}"_s)))), u"[[[[[张三李四]]]]]"_s);
}

TEST(DocumentTemplate, TextThatXmlCannotHoldIsDropped)
{
    // U+0001 and U+000B are among the control characters XML 1.0 does not allow. The markup
    // characters are escaped and kept.
    const QByteArray filled = fill(p(u"{#loop}{v}{/loop}"_s), {TemplateRecord{{u"v"_s, u"a\u0001b\u000Bc<&>"_s}}});
    EXPECT_EQ(bodyShape(filled), u"abc<&>"_s);
    EXPECT_EQ(packageProblems(filled), QStringList());
}

TEST(DocumentTemplate, OutputIsSchemaValid)
{
    // The test mixes pieces across paragraphs, a table and a list paragraph holding a condition,
    // so each of them is schema-checked.
    const QByteArray filled = fill(p(u"前{#loop}"_s) + tbl({{u"{姓名}"_s, u"{备注}"_s}})
                                   + numbered(r(u"{#党员}{年龄}{/党员}"_s)) + p(u"{/loop}后"_s) + u"<w:sectPr/>"_s);
    QStringList checked;
    const auto errors = schemaErrors(filled, &checked, schemaForDocxPart);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas or xmllint not available");
    EXPECT_EQ(*errors, QStringList());
    EXPECT_TRUE(checked.contains(u"word/document.xml"_s));
}

TEST(DocumentTemplate, APreparedTemplateFillsAsTheOneOffDoes)
{
    TemplateDocx docx;
    docx.body = p(u"前{#loop}"_s) + tbl({{u"{姓名}"_s, u"{备注}"_s}}) + p(u"{/loop}后"_s);
    docx.parts = {{u"footer1.xml"_s, u"footer"_s, p(u"{#loop}{姓名}{/loop}"_s), u"rId10"_s}};
    docx.body += u"<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId10\"/></w:sectPr>"_s;
    const QByteArray bytes = docx.bytes();
    auto prepared = DocumentTemplate::prepare(bytes);
    ASSERT_TRUE(prepared.has_value());
    // All, some and no records: preparing once and rendering many times must give the same bytes
    // as a one-off fill.
    for (const QList<TemplateRecord> &records : {people(), people().mid(1), QList<TemplateRecord>()}) {
        auto once = renderDocumentTemplate(bytes, records);
        auto again = prepared->render(records);
        ASSERT_TRUE(once.has_value() && again.has_value());
        EXPECT_EQ(*again, *once);
    }
    // prepare refuses bytes that are not a package, as the one-off fill does.
    EXPECT_FALSE(DocumentTemplate::prepare(QByteArray("no package")).has_value());
}
