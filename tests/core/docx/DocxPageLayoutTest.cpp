#include "core/TestEnvironment.h"
#include "core/docx/DocxFixture.h"
#include "core/docx/GuiApplication.h"

#include "core/docx/DocxPageLayout.h"
#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace Qt::StringLiterals;
using namespace tolvane::test;

namespace {

// Page geometry of a section: size and margins in twips, plus further section properties.
QString sectPr(int w, int h, int margin, const QString &more = {})
{
    return QStringLiteral(
               "<w:sectPr>%1<w:pgSz w:w=\"%2\" w:h=\"%3\"/><w:pgMar w:top=\"%4\" w:right=\"%4\" w:bottom=\"%4\" "
               "w:left=\"%4\" w:header=\"400\" w:footer=\"400\" w:gutter=\"0\"/></w:sectPr>")
        .arg(more)
        .arg(w)
        .arg(h)
        .arg(margin);
}

// A paragraph that ends a section with these properties.
QString sectionEnd(const QString &text, const QString &properties)
{
    return QStringLiteral("<w:p><w:pPr>") + properties + QStringLiteral("</w:pPr><w:r><w:t>") + text
        + QStringLiteral("</w:t></w:r></w:p>");
}

QString pageBreak()
{
    return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
}

QString styledPara(const QString &style, const QString &text)
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>")
        .arg(style, text);
}

QString repeated(int count, const std::function<QString(int)> &make)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += make(i);
    return out;
}

DocxPageLayout layoutOf(const DocxFixture &fixture)
{
    ensureGuiApplication();
    auto layout = layoutDocxPages(fixture.bytes());
    EXPECT_TRUE(layout.has_value()) << (layout ? "" : layout.error().message.toStdString());
    return layout ? *layout : DocxPageLayout();
}

QStringList bodyLines(const DocxPageLayout &layout)
{
    QStringList lines;
    for (int i = 0; i < layout.pageCount(); ++i) {
        const QString text = layout.facts(i).bodyText;
        if (!text.isEmpty())
            lines += text.split(u'\n');
    }
    return lines;
}

DocxFixture::Part story(const QString &id, const QString &kind, const QString &fileName, const QString &content)
{
    const QString root = kind == u"header" ? QStringLiteral("w:hdr")
        : kind == u"footer"                ? QStringLiteral("w:ftr")
                                           : QStringLiteral("w:") + kind;
    return {id, kind, fileName,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + u' ' + DocxFixture::namespaces()
                + u'>' + content + QStringLiteral("</") + root + u'>'};
}

constexpr int a4w = 11906, a4h = 16838;

struct PageCase {
    const char *name;
    QString body;
    QString styles;
    int pages;
    QList<QSizeF> sizes;      // points, per page (empty: not checked)
    QList<qreal> leftMargins; // points, per page (empty: not checked)
};

} // namespace

// Page count and geometry from explicit breaks, sections and text that overflows a page.
TEST(DocxPageLayoutTest, PagesFollowBreaksSectionsAndOverflow)
{
    // Paragraphs of exactly 36 pt lines, the height given by a base style: 19 fit between
    // margins of 72 pt on an A4 page (697.9 pt).
    const QString tallStyles = QStringLiteral(
        "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:pPr><w:spacing w:line=\"720\" w:lineRule=\"exact\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Tall\"><w:name w:val=\"Tall\"/><w:basedOn w:val=\"Base\"/></w:style>");
    // Every paragraph followed by 36 pt from the document defaults, lines of exactly 12 pt:
    // 48 pt each, 15 to a page (the last one's spacing need not fit).
    const QString spacedStyles = QStringLiteral(
        "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"720\" w:line=\"240\" w:lineRule=\"exact\"/></w:pPr></w:pPrDefault></w:docDefaults>");
    const QSizeF a4(595.3, 841.9), landscape(841.9, 595.3), letter(612, 792);

    const PageCase cases[] = {
        {"one paragraph, no section properties: one A4 page", para(u"正文"_s), {}, 1, {a4}, {}},
        {"two page breaks: three pages",
         para(u"一"_s) + pageBreak() + para(u"二"_s) + pageBreak() + para(u"三"_s),
         {},
         3,
         {},
         {}},
        {"break inside a paragraph",
         QStringLiteral(
             "<w:p><w:r><w:t>前</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>后</w:t></w:r></w:p>"),
         {},
         2,
         {},
         {}},
        {"page break before a paragraph",
         para(u"一"_s) + QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>二</w:t></w:r></w:p>"),
         {},
         2,
         {},
         {}},
        {"line break is no page break",
         QStringLiteral("<w:p><w:r><w:t>一</w:t><w:br/><w:t>二</w:t></w:r></w:p>"),
         {},
         1,
         {},
         {}},
        {"sections of different sizes",
         sectionEnd(u"竖"_s, sectPr(a4w, a4h, 1440)) + para(u"横"_s) + sectPr(a4h, a4w, 720),
         {},
         2,
         {a4, landscape},
         {72, 36}},
        {"three sections, the last letter size",
         sectionEnd(u"一"_s, sectPr(a4w, a4h, 1440)) + sectionEnd(u"二"_s, sectPr(a4h, a4w, 1440)) + para(u"三"_s)
             + sectPr(12240, 15840, 1080),
         {},
         3,
         {a4, landscape, letter},
         {72, 72, 54}},
        {"continuous section of the same size goes on on the page",
         sectionEnd(u"一"_s, sectPr(a4w, a4h, 1440)) + para(u"二"_s)
             + sectPr(a4w, a4h, 1440, QStringLiteral("<w:type w:val=\"continuous\"/>")),
         {},
         1,
         {a4},
         {}},
        {"continuous section of another size starts a page",
         sectionEnd(u"一"_s, sectPr(a4w, a4h, 1440)) + para(u"二"_s)
             + sectPr(a4h, a4w, 1440, QStringLiteral("<w:type w:val=\"continuous\"/>")),
         {},
         2,
         {a4, landscape},
         {}},
        {"line height from a base style: 40 lines of 36 pt",
         repeated(40, [](int i) { return styledPara(u"Tall"_s, QString::number(i)); }) + sectPr(a4w, a4h, 1440),
         tallStyles,
         3,
         {},
         {}},
        {"spacing from the document defaults: 32 paragraphs of 48 pt",
         repeated(32, [](int i) { return para(QString::number(i)); }) + sectPr(a4w, a4h, 1440),
         spacedStyles,
         3,
         {},
         {}},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.body = c.body;
        fixture.styles = c.styles;
        const DocxPageLayout layout = layoutOf(fixture);
        ASSERT_EQ(layout.pageCount(), c.pages);
        for (qsizetype i = 0; i < c.sizes.size(); ++i) {
            EXPECT_NEAR(layout.pageSize(int(i)).width(), c.sizes[i].width(), 0.1) << "page " << i;
            EXPECT_NEAR(layout.pageSize(int(i)).height(), c.sizes[i].height(), 0.1) << "page " << i;
        }
        for (qsizetype i = 0; i < c.leftMargins.size(); ++i) {
            EXPECT_NEAR(layout.facts(int(i)).margins.left(), c.leftMargins[i], 0.01) << "page " << i;
            EXPECT_NEAR(layout.facts(int(i)).margins.top(), c.leftMargins[i], 0.01) << "page " << i;
        }
    }
}

// The text lands on the page its break sends it to, in document order.
TEST(DocxPageLayoutTest, TextFollowsPageBreaks)
{
    DocxFixture fixture;
    fixture.body = para(u"第一页"_s) + pageBreak() + para(u"第二页"_s)
        + QStringLiteral("<w:p><w:r><w:t>前半</w:t><w:br w:type=\"page\"/><w:t>后半</w:t></w:r></w:p>");
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_EQ(layout.pageCount(), 3);
    EXPECT_EQ(layout.facts(0).bodyText, u"第一页"_s);
    EXPECT_EQ(layout.facts(1).bodyText, u"第二页\n前半"_s);
    EXPECT_EQ(layout.facts(2).bodyText, u"后半"_s);
}

// First-page, even-page and default headers; page-number fields; headers carried into a later
// section; numbering restarted by a section.
TEST(DocxPageLayoutTest, HeadersAndFootersPerPage)
{
    const QString pageField = QStringLiteral(
        "<w:p><w:r><w:t xml:space=\"preserve\">第 </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
        "<w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> 页 共 </w:t></w:r>"
        "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>9</w:t></w:r></w:fldSimple><w:r><w:t xml:space=\"preserve\"> 页</w:t></w:r></w:p>");

    DocxFixture fixture;
    fixture.parts = {story(u"rIdH1"_s, u"header"_s, u"header1.xml"_s, para(u"默认页眉"_s)),
                     story(u"rIdH2"_s, u"header"_s, u"header2.xml"_s, para(u"首页页眉"_s)),
                     story(u"rIdH3"_s, u"header"_s, u"header3.xml"_s, para(u"偶数页眉"_s)),
                     story(u"rIdF1"_s, u"footer"_s, u"footer1.xml"_s, pageField),
                     story(u"rIdF3"_s, u"footer"_s, u"footer3.xml"_s, para(u"偶数页脚"_s)),
                     story(u"rIdS"_s, u"settings"_s, u"settings.xml"_s, QStringLiteral("<w:evenAndOddHeaders/>"))};
    const QString refs = QStringLiteral(
        "<w:headerReference w:type=\"default\" r:id=\"rIdH1\"/><w:headerReference w:type=\"first\" r:id=\"rIdH2\"/>"
        "<w:headerReference w:type=\"even\" r:id=\"rIdH3\"/><w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>"
        "<w:footerReference w:type=\"even\" r:id=\"rIdF3\"/><w:titlePg/>");
    // Section one: four pages; section two: two pages, no references of its own, numbers from 1.
    fixture.body = para(u"一"_s) + pageBreak() + para(u"二"_s) + pageBreak() + para(u"三"_s) + pageBreak()
        + sectionEnd(u"四"_s, sectPr(a4w, a4h, 1440, refs)) + para(u"五"_s) + pageBreak() + para(u"六"_s)
        + sectPr(a4w, a4h, 1440, QStringLiteral("<w:pgNumType w:start=\"1\"/>"));
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_EQ(layout.pageCount(), 6);

    struct Expected {
        QString header;
        QString footer;
        int number;
    };
    const Expected expected[] = {
        {u"首页页眉"_s, u""_s, 1},                // first page: its own header, no first footer
        {u"偶数页眉"_s, u"偶数页脚"_s, 2},        // even
        {u"默认页眉"_s, u"第 3 页 共 6 页"_s, 3}, // odd: default, with the page fields
        {u"偶数页眉"_s, u"偶数页脚"_s, 4},
        {u"默认页眉"_s, u"第 1 页 共 6 页"_s, 1}, // section two restarts at 1, inherits
        {u"偶数页眉"_s, u"偶数页脚"_s, 2},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const DocxPageFacts facts = layout.facts(i);
        EXPECT_EQ(facts.headerText, expected[i].header);
        EXPECT_EQ(facts.footerText, expected[i].footer);
        EXPECT_EQ(facts.number, expected[i].number);
        EXPECT_EQ(facts.section, i < 4 ? 0 : 1);
    }
}

// List labels from the numbering definitions: formats, level texts, restarts, overrides,
// bullets of symbol fonts, numbering through a style, and numbering switched off.
TEST(DocxPageLayoutTest, ListLabels)
{
    DocxFixture fixture;
    fixture.numbering = QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\uF0B7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr></w:lvl>"
        "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/>"
        "<w:lvlText w:val=\"%1、\"/><w:suff w:val=\"nothing\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"2\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"第%1章\"/><w:suff w:val=\"space\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
        "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"upperRoman\"/>"
        "<w:lvlText w:val=\"(%1)\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"3\"/></w:num>");
    fixture.styles =
        QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Numbered\"><w:name w:val=\"List Number\"/>"
                       "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>");
    auto item = [](int numId, int level, const QString &text) {
        return QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr></w:pPr>"
                              "<w:r><w:t>%3</w:t></w:r></w:p>")
            .arg(level)
            .arg(numId)
            .arg(text);
    };
    struct Line {
        QString xml;
        QString shown;
    };
    const QList<Line> lines = {
        {item(1, 0, u"甲"_s), u"1.\t甲"_s},
        {item(1, 1, u"乙"_s), u"a)\t乙"_s},
        {item(1, 1, u"丙"_s), u"b)\t丙"_s},
        {item(1, 2, u"丁"_s), u"•\t丁"_s}, // a Symbol-font bullet shown as a bullet
        {item(1, 0, u"戊"_s), u"2.\t戊"_s},
        {item(1, 1, u"己"_s), u"a)\t己"_s},                                // a lower level restarts after a higher one
        {styledPara(u"Numbered"_s, u"由样式编号"_s), u"3.\t由样式编号"_s}, // numbering of the style
        {QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Numbered\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr>"
                        "<w:r><w:t>不编号</w:t></w:r></w:p>"),
         u"不编号"_s}, // numId 0 switches the style's list off
        {item(2, 0, u"庚"_s), u"一、庚"_s},
        {item(2, 0, u"辛"_s), u"二、辛"_s},
        {item(3, 0, u"总则"_s), u"第1章 总则"_s},
        {item(3, 1, u"定义"_s), u"1.1\t定义"_s},
        {item(3, 1, u"范围"_s), u"1.2\t范围"_s},
        {item(3, 0, u"细则"_s), u"第2章 细则"_s},
        {item(3, 1, u"条款"_s), u"2.1\t条款"_s},
        {item(4, 0, u"从五起"_s), u"5.\t从五起"_s}, // start override of its own instance
        {item(5, 0, u"罗马"_s), u"(I)\t罗马"_s},
        {item(5, 0, u"罗马"_s), u"(II)\t罗马"_s},
        {item(9, 0, u"未定义"_s), u"未定义"_s}, // an undefined instance shows no label
    };
    for (const Line &l : lines)
        fixture.body += l.xml;
    const QStringList shown = bodyLines(layoutOf(fixture));
    ASSERT_EQ(shown.size(), lines.size()) << shown.join(u" | "_s).toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(shown[i], lines[i].shown) << "line " << i;
}

// Table cells: horizontal spans, vertical merges, deleted rows, nested tables.
TEST(DocxPageLayoutTest, TableCellsSpansAndMerges)
{
    auto grid = [](std::initializer_list<int> widths) {
        QString g = QStringLiteral("<w:tblGrid>");
        for (int w : widths)
            g += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
        return g + QStringLiteral("</w:tblGrid>");
    };
    const QString restart = QStringLiteral("<w:vMerge w:val=\"restart\"/>");
    const QString cont = QStringLiteral("<w:vMerge/>");
    DocxFixture fixture;
    fixture.body =
        QStringLiteral(
            "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/>"
            "</w:tblBorders></w:tblPr>")
        + grid({2000, 2000, 2000})
        + row(cell(para(u"甲"_s), QStringLiteral("<w:gridSpan w:val=\"2\"/>")) + cell(para(u"乙"_s), restart))
        + row(cell(para(u"丙"_s)) + cell(para(u"丁"_s)) + cell(para(u"被合并"_s), cont))
        + QStringLiteral("<w:tr><w:trPr><w:del w:id=\"1\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"/></w:trPr>")
        + cell(para(u"删除的行"_s)) + cell(QString()) + cell(QString()) + QStringLiteral("</w:tr>")
        + row(cell(para(u"戊"_s))
              + cell(QStringLiteral("<w:tbl><w:tblPr/>") + grid({900}) + row(cell(para(u"内"_s)))
                         + QStringLiteral("</w:tbl><w:p/>"),
                     QStringLiteral("<w:gridSpan w:val=\"2\"/>")))
        + QStringLiteral("</w:tbl>") + para(u"表后"_s);
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_EQ(layout.pageCount(), 1);
    const DocxPageFacts facts = layout.facts(0);
    EXPECT_FALSE(facts.bodyText.contains(u"删除的行"_s));
    // What a continuing cell of a vertical merge holds is covered by the merged cell.
    EXPECT_FALSE(facts.bodyText.contains(u"被合并"_s));

    struct Expected {
        int table, row, column, rowSpan, columnSpan;
        QString text;
    };
    const Expected expected[] = {
        {0, 0, 0, 1, 2, u"甲"_s}, {0, 0, 2, 2, 1, u"乙"_s}, {0, 1, 0, 1, 1, u"丙"_s},
        {0, 1, 1, 1, 1, u"丁"_s}, {0, 2, 0, 1, 1, u"戊"_s}, {1, 0, 0, 1, 1, u"内"_s},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        auto it = std::find_if(facts.cells.begin(), facts.cells.end(), [&](const DocxPageCell &c) {
            return c.table == e.table && c.row == e.row && c.column == e.column;
        });
        ASSERT_NE(it, facts.cells.end());
        EXPECT_EQ(it->rowSpan, e.rowSpan);
        EXPECT_EQ(it->columnSpan, e.columnSpan);
        EXPECT_TRUE(it->text.startsWith(e.text)) << it->text.toStdString();
    }
    // Deleted rows are no rows: three rows of two cells each, the merge's continuation absorbed.
    const auto cellsOfFirst =
        std::count_if(facts.cells.begin(), facts.cells.end(), [](const DocxPageCell &c) { return c.table == 0; });
    EXPECT_EQ(cellsOfFirst, 6);
    // A spanned cell is as wide as the grid columns it covers (100 pt each, less the padding).
    auto find = [&](int r, int c) {
        return *std::find_if(facts.cells.begin(), facts.cells.end(),
                             [&](const DocxPageCell &x) { return x.table == 0 && x.row == r && x.column == c; });
    };
    EXPECT_NEAR(find(0, 0).rect.width(), 200 - 2 * 5.4, 2.0);
    EXPECT_NEAR(find(1, 0).rect.width(), 100 - 2 * 5.4, 2.0);
    EXPECT_GT(find(1, 0).rect.top(), find(0, 0).rect.top());
    // The text after the table comes after it.
    EXPECT_TRUE(facts.bodyText.endsWith(u"表后"_s));
}

// A long table goes on over pages, row by row.
TEST(DocxPageLayoutTest, LongTableContinuesOnNextPages)
{
    QString rows;
    for (int i = 0; i < 80; ++i)
        rows += row(cell(para(QStringLiteral("第%1行").arg(i))) + cell(para(u"内容"_s)));
    DocxFixture fixture;
    fixture.body =
        QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>")
        + rows + QStringLiteral("</w:tbl>");
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_GE(layout.pageCount(), 2);
    int seen = 0;
    int lastRow = -1;
    for (int p = 0; p < layout.pageCount(); ++p) {
        for (const DocxPageCell &c : layout.facts(p).cells) {
            if (c.column != 0)
                continue;
            EXPECT_EQ(c.row, lastRow + 1) << "rows keep their order over pages";
            EXPECT_EQ(c.text, QStringLiteral("第%1行").arg(c.row));
            EXPECT_GE(c.rect.top(), 0);
            EXPECT_LE(c.rect.bottom(), layout.pageSize(p).height());
            lastRow = c.row;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 80);
    EXPECT_FALSE(layout.facts(1).cells.isEmpty());
}

// Revision marks are not shown: inserted text reads as normal text, deleted text is absent;
// hidden text and field codes are not shown, field results are.
TEST(DocxPageLayoutTest, RevisionsHiddenTextAndFields)
{
    struct Case {
        const char *name;
        QString body;
        QString shown;
    };
    const Case cases[] = {
        {"inserted text",
         QStringLiteral(
             "<w:p><w:r><w:t>原</w:t></w:r><w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t>新增</w:t></w:r></w:ins></w:p>"),
         u"原新增"_s},
        {"deleted text",
         QStringLiteral(
             "<w:p><w:r><w:t>留</w:t></w:r><w:del w:id=\"1\" w:author=\"a\"><w:r><w:delText>删除</w:delText></w:r></w:del></w:p>"),
         u"留"_s},
        {"moved text",
         QStringLiteral("<w:p><w:moveFrom w:id=\"1\" w:author=\"a\"><w:r><w:t>旧处</w:t></w:r></w:moveFrom>"
                        "<w:moveTo w:id=\"2\" w:author=\"a\"><w:r><w:t>新处</w:t></w:r></w:moveTo></w:p>"),
         u"新处"_s},
        {"hidden text",
         QStringLiteral("<w:p><w:r><w:t>见</w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>隐藏</w:t></w:r></w:p>"),
         u"见"_s},
        {"field code and result",
         QStringLiteral(
             "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> MERGEFIELD 姓名 </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>结果</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"),
         u"结果"_s},
        {"deleted paragraph content in a content control",
         QStringLiteral(
             "<w:sdt><w:sdtContent><w:p><w:r><w:t>控件</w:t></w:r></w:p><w:del w:id=\"1\" w:author=\"a\"><w:p><w:r>"
             "<w:t>删</w:t></w:r></w:p></w:del></w:sdtContent></w:sdt>"),
         u"控件"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.body = c.body;
        EXPECT_EQ(bodyLines(layoutOf(fixture)).join(u'\n'), c.shown);
    }
}

// Pictures at the size their extent gives (EMU), in the line or placed by position; text boxes
// as boxes holding their text.
TEST(DocxPageLayoutTest, PicturesAndTextBoxesAtTheirSize)
{
    DocxFixture fixture;
    const QString inlineId = fixture.addMedia(u"a.png"_s, pngOf(40, 20));
    const QString anchoredId = fixture.addMedia(u"b.png"_s, pngOf(10, 10, Qt::red));
    auto anchor = [&](const QString &wrap, const QString &content) {
        return QStringLiteral(
                   "<w:r><w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\" relativeHeight=\"1\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
                   "<wp:simplePos x=\"0\" y=\"0\"/>"
                   "<wp:positionH relativeFrom=\"page\"><wp:posOffset>1270000</wp:posOffset></wp:positionH>"
                   "<wp:positionV relativeFrom=\"page\"><wp:posOffset>2540000</wp:posOffset></wp:positionV>"
                   "<wp:extent cx=\"635000\" cy=\"381000\"/>")
            + wrap + QStringLiteral("<wp:docPr id=\"2\" name=\"b\"/><a:graphic><a:graphicData>") + content
            + QStringLiteral("</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>");
    };
    const QString picture = QStringLiteral("<pic:pic><pic:blipFill><a:blip r:embed=\"") + anchoredId
        + QStringLiteral("\"/></pic:blipFill></pic:pic>");
    const QString textBox = QStringLiteral("<wps:wsp><wps:txbx><w:txbxContent>") + para(u"框内文字"_s)
        + QStringLiteral("</w:txbxContent></wps:txbx></wps:wsp>");
    fixture.body = QStringLiteral("<w:p>") + inlinePicture(inlineId)
        + QStringLiteral("<w:r><w:t>行内</w:t></w:r></w:p>") + QStringLiteral("<w:p>")
        + anchor(QStringLiteral("<wp:wrapNone/>"), picture) + QStringLiteral("<w:r><w:t>浮于文字</w:t></w:r></w:p>")
        + QStringLiteral("<w:p>") + anchor(QStringLiteral("<wp:wrapSquare wrapText=\"bothSides\"/>"), picture)
        + QStringLiteral("<w:r><w:t>环绕</w:t></w:r></w:p>") + QStringLiteral("<w:p>")
        + anchor(QStringLiteral("<wp:wrapSquare wrapText=\"bothSides\"/>"), textBox)
        + QStringLiteral("<w:r><w:t>文本框后</w:t></w:r></w:p>");
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_EQ(layout.pageCount(), 1);
    const DocxPageFacts facts = layout.facts(0);
    QList<DocxPageBox> inlined, anchored, boxes;
    for (const DocxPageBox &b : facts.boxes)
        (b.kind == DocxPageBox::Kind::TextBox ? boxes : b.anchored ? anchored : inlined).append(b);
    // 952500 EMU = 75 pt, whatever the picture's pixels.
    ASSERT_EQ(inlined.size(), 1);
    EXPECT_NEAR(inlined[0].rect.width(), 75, 0.01);
    EXPECT_NEAR(inlined[0].rect.height(), 75, 0.01);
    EXPECT_NEAR(inlined[0].rect.left(), facts.margins.left(), 0.5);
    // 635000 × 381000 EMU = 50 × 30 pt; the one in front of the text at its offset from the page.
    ASSERT_EQ(anchored.size(), 2);
    const auto placed = std::find_if(anchored.begin(), anchored.end(), [](const DocxPageBox &b) {
        return std::abs(b.rect.left() - 100) < 0.01 && std::abs(b.rect.top() - 200) < 0.01;
    });
    EXPECT_NE(placed, anchored.end());
    for (const DocxPageBox &b : anchored) {
        EXPECT_NEAR(b.rect.width(), 50, 0.01);
        EXPECT_NEAR(b.rect.height(), 30, 0.01);
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NEAR(boxes[0].rect.width(), 50, 1.0);
    EXPECT_TRUE(facts.bodyText.contains(u"框内文字"_s));
    EXPECT_TRUE(facts.bodyText.contains(u"文本框后"_s));
}

// Notes: the reference shows the note's number, the note's text follows the body.
TEST(DocxPageLayoutTest, FootnotesAndEndnotesAfterTheBody)
{
    DocxFixture fixture;
    const QString refMark =
        QStringLiteral("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>");
    fixture.parts = {
        story(u"rIdN1"_s, u"footnotes"_s, u"footnotes.xml"_s,
              QStringLiteral(
                  "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                  "<w:footnote w:id=\"5\"><w:p>")
                  + refMark
                  + QStringLiteral("<w:r><w:t>第一条注释</w:t></w:r></w:p></w:footnote><w:footnote w:id=\"7\"><w:p>")
                  + refMark + QStringLiteral("<w:r><w:t>第二条注释</w:t></w:r></w:p></w:footnote>")),
        story(
            u"rIdN2"_s, u"endnotes"_s, u"endnotes.xml"_s,
            QStringLiteral(
                "<w:endnote w:id=\"3\"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>尾注</w:t></w:r></w:p></w:endnote>"))};
    // Numbered in the order referenced, not by their ids.
    fixture.body = QStringLiteral("<w:p><w:r><w:t>甲</w:t></w:r><w:r><w:footnoteReference w:id=\"7\"/></w:r>"
                                  "<w:r><w:t>乙</w:t></w:r><w:r><w:footnoteReference w:id=\"5\"/></w:r>"
                                  "<w:r><w:t>丙</w:t></w:r><w:r><w:endnoteReference w:id=\"3\"/></w:r></w:p>")
        + pageBreak() + para(u"末页"_s);
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_EQ(layout.pageCount(), 2);
    EXPECT_EQ(layout.facts(0).bodyText, u"甲1乙2丙i"_s);
    EXPECT_EQ(layout.facts(1).bodyText, u"末页\n1第二条注释\n2第一条注释\ni尾注"_s);
}

// The layout is built on a worker thread and painted on this one, also after the original
// value is gone; painting draws ink on white paper at the scale asked for.
TEST(DocxPageLayoutTest, BuiltOnWorkerPaintedHere)
{
    ensureGuiApplication();
    DocxFixture fixture;
    fixture.body = QStringLiteral(
        "<w:p><w:r><w:rPr><w:sz w:val=\"96\"/><w:rFonts w:eastAsia=\"宋体\"/></w:rPr><w:t>中文字体</w:t></w:r></w:p>");
    const QByteArray bytes = fixture.bytes();
    DocxPageLayout copy;
    {
        Result<DocxPageLayout> built = QtConcurrent::run([bytes] { return layoutDocxPages(bytes); }).result();
        ASSERT_TRUE(built.has_value());
        copy = *built;
    }
    ASSERT_EQ(copy.pageCount(), 1);
    const QImage image = copy.pageImage(0, 0.5);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(298, 421));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // The 48 pt characters in the top left of the text area leave dark pixels.
    int dark = 0;
    for (int y = 30; y < 90; ++y) {
        for (int x = 40; x < 200; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 200);
    EXPECT_TRUE(copy.pageImage(1, 1).isNull());
    EXPECT_TRUE(copy.pageImage(0, 0).isNull());
}

// Damaged input gives an error or a layout, never a crash or a hang.
TEST(DocxPageLayoutTest, DamagedInput)
{
    ensureGuiApplication();
    auto deepTables = [](int depth) {
        QString open, close;
        for (int i = 0; i < depth; ++i) {
            open += QStringLiteral("<w:tbl><w:tr><w:tc>");
            close += QStringLiteral("<w:p/></w:tc></w:tr></w:tbl>");
        }
        return open + para(u"深处"_s) + close;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool laysOut;
    };
    auto docx = [](const QString &body, const QString &numbering = {}) {
        DocxFixture f;
        f.body = body;
        f.numbering = numbering;
        return f.bytes();
    };
    QList<ZipEntry> noBody{{u"[Content_Types].xml"_s, QByteArray("<Types/>")}};
    const Case cases[] = {
        {"not a zip archive", QByteArray("plain text, not a package"), false},
        {"empty", QByteArray(), false},
        {"zip without a document", *ZipArchive::write(noBody), false},
        {"document not well-formed", docx(u"<w:p><w:r><w:t>未闭合"_s), false},
        {"tables nested far too deep", docx(deepTables(300)), false},
        {"tables nested a little", docx(deepTables(6)), true},
        // Deeply nested tables take exponential time in the table layout: inner ones are flattened.
        {"tables nested twenty deep", docx(deepTables(20)), true},
        {"damaged sizes and spans",
         docx(QStringLiteral(
             "<w:p><w:pPr><w:ind w:left=\"-99999999\" w:firstLine=\"99999999\"/><w:spacing w:line=\"-5\" w:before=\"999999999\"/></w:pPr>"
             "<w:r><w:rPr><w:sz w:val=\"-4\"/></w:rPr><w:t>字</w:t></w:r>"
             "<w:r><w:drawing><wp:inline><wp:extent cx=\"-1\" cy=\"99999999999999\"/></wp:inline></w:drawing></w:r></w:p>"
             "<w:tbl><w:tblGrid><w:gridCol w:w=\"-30\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"100000\"/><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>"
             "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>"
             "<w:sectPr><w:pgSz w:w=\"0\" w:h=\"-5\"/><w:pgMar w:top=\"99999\" w:bottom=\"99999\" w:left=\"99999\" w:right=\"0\"/></w:sectPr>")),
         true},
        {"list of an undefined level and a numbering loop",
         docx(
             QStringLiteral(
                 "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>项</w:t></w:r></w:p>"),
             QStringLiteral(
                 "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"%9%1%\"/></w:lvl></w:abstractNum>"
                 "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")),
         true},
        {"table claiming far too many cells",
         docx(QStringLiteral("<w:tbl>")
              + repeated(3000,
                         [](int) {
                             return QStringLiteral(
                                 "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"256\"/></w:tcPr><w:p/></w:tc></w:tr>");
                         })
              + QStringLiteral("</w:tbl>")),
         false},
        {"page fields nested far too deep",
         docx(QStringLiteral("<w:p>")
              + repeated(20000, [](int) { return QStringLiteral("<w:fldSimple w:instr=\"PAGE\">"); })
              + repeated(20000, [](int) { return QStringLiteral("</w:fldSimple>"); }) + QStringLiteral("</w:p>")),
         false},
        {"picture relationship to a missing part",
         docx(QStringLiteral("<w:p>") + inlinePicture(u"rId404"_s) + QStringLiteral("</w:p>")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = layoutDocxPages(c.bytes);
        EXPECT_EQ(layout.has_value(), c.laysOut) << (layout ? "" : layout.error().message.toStdString());
        if (layout) {
            ASSERT_GE(layout->pageCount(), 1);
            if (QByteArray(c.name).startsWith("tables nested"))
                EXPECT_EQ(layout->facts(0).bodyText, u"深处"_s);
            EXPECT_FALSE(layout->pageImage(0, 0.2).isNull());
        } else {
            EXPECT_FALSE(layout.error().message.isEmpty());
        }
    }
}

// Every document of the corpus lays out and paints; every damaged file gives an error
// or a layout.
TEST(DocxPageLayoutTest, CorpusSweep)
{
    ensureGuiApplication();
    const QDir docs(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/docx"));
    const QStringList names = docs.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        TOLVANE_SKIP_MISSING("the corpus of documents is missing");
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(docs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto layout = layoutDocxPages(file.readAll());
        ASSERT_TRUE(layout.has_value()) << layout.error().message.toStdString();
        ASSERT_GE(layout->pageCount(), 1);
        EXPECT_FALSE(layout->pageImage(0, 0.25).isNull());
        EXPECT_FALSE(layout->pageImage(layout->pageCount() - 1, 0.25).isNull());
    }
    const QDir bad(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/bad"));
    for (const QString &name : bad.entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        QFile file(bad.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto layout = layoutDocxPages(file.readAll());
        if (layout)
            EXPECT_GE(layout->pageCount(), 1);
        else
            EXPECT_FALSE(layout.error().message.isEmpty());
    }
}

// A header taller than the top margin leaves room for pushes the body down instead of
// overlapping it; a short one leaves the margin as it is.
TEST(DocxPageLayoutTest, TallHeaderPushesTheBodyDown)
{
    for (int lines : {1, 8}) {
        SCOPED_TRACE(lines);
        DocxFixture fixture;
        const QString line = QStringLiteral(
            "<w:p><w:pPr><w:spacing w:line=\"480\" w:lineRule=\"exact\" w:after=\"0\"/></w:pPr><w:r><w:t>页眉</w:t></w:r></w:p>");
        QString header;
        for (int i = 0; i < lines; ++i)
            header += line;
        fixture.parts = {story(u"rIdH1"_s, u"header"_s, u"header1.xml"_s, header)};
        const QString picture = fixture.addMedia(u"p.png"_s, pngOf(4, 4));
        // Top margin 72 pt, header 20 pt from the top edge, each header line exactly 24 pt.
        fixture.body =
            QStringLiteral("<w:p>") + inlinePicture(picture) + QStringLiteral("</w:p>")
            + QStringLiteral(
                "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"400\" w:footer=\"400\"/></w:sectPr>");
        const DocxPageLayout layout = layoutOf(fixture);
        ASSERT_EQ(layout.pageCount(), 1);
        const DocxPageFacts facts = layout.facts(0);
        ASSERT_EQ(facts.boxes.size(), 1);
        const qreal bodyTop = facts.boxes[0].rect.top();
        if (lines == 1)
            EXPECT_NEAR(bodyTop, 72, 2.0);
        else
            EXPECT_GE(bodyTop, 20 + 8 * 24 - 0.5);
        EXPECT_EQ(facts.margins.top(), 72); // the section's own margin, as written
    }
}

// Text beyond the character limit is refused before any layout, however it is spread; a long
// run within the limit is laid out in pieces of bounded length and keeps all its text.
TEST(DocxPageLayoutTest, LongTextIsLaidOutInPiecesOrRefused)
{
    ensureGuiApplication();
    auto runOf = [](const QString &text) {
        return QStringLiteral("<w:r><w:t>") + text + QStringLiteral("</w:t></w:r>");
    };
    // Ideographs in no order, so that the package compresses as text does (a run of one
    // character repeated would be refused by the package reader as a zip bomb).
    QString over(maxPreviewCharacters + 1, Qt::Uninitialized);
    quint32 seed = 1;
    for (QChar &c : over) {
        seed = seed * 1103515245u + 12345u;
        c = QChar(char16_t(0x4e00 + (seed >> 16) % 0x5000));
    }
    struct Case {
        const char *name;
        QString body;
    };
    const Case refused[] = {
        {"one run just over the limit", QStringLiteral("<w:p>") + runOf(over) + QStringLiteral("</w:p>")},
        {"one run far over the limit (refused before it is converted)",
         QStringLiteral("<w:p>") + runOf(over + over + over + over) + QStringLiteral("</w:p>")},
        {"many paragraphs over the limit together",
         repeated(3, [&](int) { return para(over.left(maxPreviewCharacters / 2 + 1)); })},
        {"many runs in one paragraph over the limit together",
         QStringLiteral("<w:p>") + repeated(3, [&](int) { return runOf(over.left(maxPreviewCharacters / 2 + 1)); })
             + QStringLiteral("</w:p>")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.body = c.body;
        auto layout = layoutDocxPages(fixture.bytes());
        ASSERT_FALSE(layout.has_value());
        EXPECT_EQ(layout.error().message, u"文档过大，无法预览"_s);
    }

    // Five pieces' worth of text in one run, with spaces to cut at.
    QString text;
    for (int i = 0; text.size() < 5 * maxPreviewBlockCharacters; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    text = text.trimmed();
    DocxFixture fixture;
    fixture.body =
        QStringLiteral(
            "<w:p><w:pPr><w:spacing w:before=\"240\" w:after=\"480\"/><w:ind w:firstLine=\"480\"/></w:pPr><w:r><w:t>")
        + text + QStringLiteral("</w:t></w:r></w:p>") + para(u"后段"_s);
    const DocxPageLayout layout = layoutOf(fixture);
    ASSERT_GT(layout.pageCount(), 1);
    const QStringList lines = bodyLines(layout);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.last(), u"后段"_s);
    EXPECT_EQ(lines.mid(0, lines.size() - 1).join(QString()), text);
    for (const QString &line : lines)
        EXPECT_LE(line.size(), maxPreviewBlockCharacters);
}

// Pages beyond the page limit are refused with a message that names it, whether they come from
// explicit breaks (40,000 breaks once wrapped the layout's coordinates into one page) or from
// content that is tall for other reasons; the limit itself lays out.
TEST(DocxPageLayoutTest, PagesBeyondTheLimitAreRefused)
{
    ensureGuiApplication();
    const QString limitMessage = u"文档超过 %1 页，无法预览"_s.arg(maxPreviewPages);
    auto breaks = [](int count) {
        return para(u"首"_s) + repeated(count, [](int) {
                   return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/><w:t>页</w:t></w:r></w:p>");
               });
    };
    struct Case {
        const char *name;
        QString body;
        int pages; // 0: refused
    };
    const Case cases[] = {
        {"forty thousand page breaks", breaks(40000), 0},
        {"one page break past the limit", breaks(maxPreviewPages), 0},
        {"page breaks up to the limit", breaks(maxPreviewPages - 1), maxPreviewPages},
        {"paragraphs that start a page past the limit",
         repeated(maxPreviewPages + 1,
                  [](int) {
                      return QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>页</w:t></w:r></w:p>");
                  }),
         0},
        {"sections past the limit",
         repeated(maxPreviewPages + 1, [](int) { return sectionEnd(u"节"_s, sectPr(a4w, a4h, 1440)); }), 0},
        {"paragraphs with huge spacing, far taller than the limit",
         repeated(
             25000,
             [](int) {
                 return QStringLiteral(
                     "<w:p><w:pPr><w:spacing w:before=\"20000\" w:after=\"20000\"/></w:pPr><w:r><w:t>高</w:t></w:r></w:p>");
             }),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.body = c.body;
        auto layout = layoutDocxPages(fixture.bytes());
        if (c.pages == 0) {
            ASSERT_FALSE(layout.has_value()) << layout->pageCount();
            EXPECT_EQ(layout.error().message, limitMessage);
        } else {
            ASSERT_TRUE(layout.has_value()) << layout.error().message.toStdString();
            EXPECT_EQ(layout->pageCount(), c.pages);
            EXPECT_EQ(layout->facts(c.pages - 1).bodyText, u"页"_s);
        }
    }
}

// A layout asked to stop while it runs fails (the program ends meanwhile); one started later
// is not affected.
TEST(DocxPageLayoutTest, RunningLayoutStops)
{
    ensureGuiApplication();
    DocxFixture fixture;
    fixture.body = repeated(30000, [](int i) { return para(QStringLiteral("第%1段").arg(i)); });
    const QByteArray bytes = fixture.bytes();
    QFuture<Result<DocxPageLayout>> running = QtConcurrent::run([bytes] { return layoutDocxPages(bytes); });
    while (!running.isFinished()) {
        stopRunningDocxLayouts();
        QThread::msleep(2);
    }
    const Result<DocxPageLayout> stopped = running.result();
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().message, u"预览已取消"_s);

    DocxFixture small;
    small.body = para(u"后来的"_s);
    EXPECT_EQ(layoutOf(small).facts(0).bodyText, u"后来的"_s);
}

// Paragraph borders are drawn around the paragraph's lines, one box around a run of paragraphs
// with the same borders; an empty paragraph with a bottom border is a horizontal rule.
TEST(DocxPageLayoutTest, ParagraphBorders)
{
    const QString box =
        QStringLiteral("<w:pBdr><w:top w:val=\"single\" w:sz=\"8\"/><w:left w:val=\"single\" w:sz=\"8\"/>"
                       "<w:bottom w:val=\"single\" w:sz=\"8\"/><w:right w:val=\"single\" w:sz=\"8\"/></w:pBdr>");
    auto with = [](const QString &pPr, const QString &text) {
        return QStringLiteral("<w:p><w:pPr>") + pPr + QStringLiteral("</w:pPr><w:r><w:t>") + text
            + QStringLiteral("</w:t></w:r></w:p>");
    };
    struct Case {
        const char *name;
        QString body;
        int horizontal; // horizontal lines drawn
        int vertical;
    };
    const Case cases[] = {
        {"no borders", para(u"文"_s), 0, 0},
        {"a box", with(box, u"框"_s), 2, 2},
        {"a run of two boxed paragraphs: one box", with(box, u"甲"_s) + with(box, u"乙"_s), 2, 4},
        {"a horizontal rule",
         QStringLiteral(
             "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:color=\"FF0000\"/></w:pBdr></w:pPr></w:p>"),
         1, 0},
        {"a border of style none", with(u"<w:pBdr><w:bottom w:val=\"none\"/></w:pBdr>"_s, u"无"_s), 0, 0},
        {"borders from a style",
         QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Boxed\"/></w:pPr><w:r><w:t>样式</w:t></w:r></w:p>"), 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.styles =
            QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Boxed\"><w:name w:val=\"Boxed\"/><w:pPr>") + box
            + QStringLiteral("</w:pPr></w:style>");
        fixture.body = c.body + sectPr(a4w, a4h, 1440);
        const DocxPageLayout layout = layoutOf(fixture);
        const QList<QLineF> borders = layout.facts(0).borders;
        int horizontal = 0, vertical = 0;
        for (const QLineF &line : borders) {
            if (line.dy() == 0)
                ++horizontal;
            else if (line.dx() == 0)
                ++vertical;
            // Within the text area, give or take the line's own place beside it.
            EXPECT_GE(std::min(line.x1(), line.x2()), 72 - 4);
            EXPECT_LE(std::max(line.x1(), line.x2()), a4w / 20.0 - 72 + 4);
        }
        EXPECT_EQ(horizontal, c.horizontal);
        EXPECT_EQ(vertical, c.vertical);
        if (c.horizontal == 2) {
            // The box spans the text: its top above the first line, its bottom below the last.
            qreal top = 1e9, bottom = -1e9;
            for (const QLineF &line : borders) {
                if (line.dy() == 0) {
                    top = std::min(top, line.y1());
                    bottom = std::max(bottom, line.y1());
                }
            }
            EXPECT_LE(top, 72.5);
            EXPECT_GT(bottom - top, c.vertical == 4 ? 20 : 10);
        }
    }
}

// Complex scripts (Arabic, Hebrew …, and all text of a run marked right-to-left) take the
// size of w:szCs, other text that of w:sz: sixty one-line paragraphs at 24 pt fill more than
// a page, at 4 pt a third of one.
TEST(DocxPageLayoutTest, ComplexScriptsTakeTheirOwnSize)
{
    auto run = [](const QString &rPr, const QString &text) {
        return QStringLiteral("<w:p><w:r><w:rPr>") + rPr + QStringLiteral("</w:rPr><w:t>") + text
            + QStringLiteral("</w:t></w:r></w:p>");
    };
    const QString arabic = u"مرحبا"_s, hebrew = u"שלום"_s, latin = u"Hello"_s;
    const QString smallLatinBigComplex = u"<w:sz w:val=\"8\"/><w:szCs w:val=\"48\"/>"_s;
    struct Case {
        const char *name;
        QString paragraph;
        QString defaults; // run properties of the document defaults
        bool big;         // laid out at 24 pt
    };
    const Case cases[] = {
        {"Arabic takes szCs", run(smallLatinBigComplex, arabic), {}, true},
        {"Hebrew takes szCs", run(smallLatinBigComplex, hebrew), {}, true},
        {"Latin takes sz", run(smallLatinBigComplex, latin), {}, false},
        {"Latin in a right-to-left run takes szCs", run(smallLatinBigComplex + u"<w:rtl/>"_s, latin), {}, true},
        {"Latin in a complex-script run takes szCs", run(smallLatinBigComplex + u"<w:cs/>"_s, latin), {}, true},
        {"Arabic without szCs takes sz", run(u"<w:sz w:val=\"48\"/>"_s, arabic), {}, true},
        {"szCs of the document defaults", run(u"<w:sz w:val=\"8\"/>"_s, arabic), u"<w:szCs w:val=\"48\"/>"_s, true},
        {"a direct szCs over the defaults'", run(u"<w:sz w:val=\"8\"/><w:szCs w:val=\"8\"/>"_s, arabic),
         u"<w:szCs w:val=\"48\"/>"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.styles =
            QStringLiteral("<w:docDefaults><w:rPrDefault><w:rPr>") + c.defaults
            + QStringLiteral(
                "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>");
        fixture.body = repeated(60, [&](int) { return c.paragraph; }) + sectPr(a4w, a4h, 1440);
        const DocxPageLayout layout = layoutOf(fixture);
        if (c.big)
            EXPECT_GE(layout.pageCount(), 2);
        else
            EXPECT_EQ(layout.pageCount(), 1);
    }
}

// On a section's line grid (w:docGrid of type lines) a single-spaced line is at least one
// grid line tall, a line of multiple spacing that many grid lines; exact spacing and
// paragraphs that do not snap to the grid keep their own height. Thirty one-line paragraphs
// on a 36 pt grid (1080 pt) fill more than an A4 page between margins of 72 pt, as do thirty
// at 1.5 lines of an 18 pt grid (810 pt); without a grid they take 450 pt.
TEST(DocxPageLayoutTest, LineGrid)
{
    auto grid = [](const char *type, int pitch) {
        return QStringLiteral("<w:docGrid w:type=\"%1\" w:linePitch=\"%2\"/>").arg(QLatin1String(type)).arg(pitch);
    };
    auto paragraphs = [](const QString &pPr) {
        return repeated(30, [&](int i) {
            return QStringLiteral("<w:p><w:pPr>") + pPr
                + QStringLiteral("</w:pPr><w:r><w:t>行 %1</w:t></w:r></w:p>").arg(i);
        });
    };
    struct Case {
        const char *name;
        QString grid;
        QString pPr;
        int pages;
    };
    const Case cases[] = {
        {"no grid", {}, {}, 1},
        {"a grid of lines", grid("lines", 720), {}, 2},
        {"a grid of lines and characters", grid("linesAndChars", 720), {}, 2},
        {"a grid of type default: no line grid", grid("default", 720), {}, 1},
        {"paragraphs off the grid", grid("lines", 720), u"<w:snapToGrid w:val=\"0\"/>"_s, 1},
        {"exact spacing keeps its height", grid("lines", 720), u"<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>"_s,
         1},
        {"single spacing on an 18 pt grid", grid("lines", 360), {}, 1},
        {"1.5 lines on an 18 pt grid", grid("lines", 360), u"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>"_s, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.styles = QStringLiteral(
            "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:pPrDefault></w:docDefaults>");
        fixture.body = paragraphs(c.pPr) + sectPr(a4w, a4h, 1440, c.grid);
        EXPECT_EQ(layoutOf(fixture).pageCount(), c.pages);
    }
}

// Only the headers a page shows move its text down: a tall first-page header moves the first
// page's text only, and a first-page or even-page header the section does not use moves none.
TEST(DocxPageLayoutTest, TallFirstPageHeaderMovesOnlyTheFirstPage)
{
    const QString line = QStringLiteral(
        "<w:p><w:pPr><w:spacing w:line=\"480\" w:lineRule=\"exact\" w:after=\"0\"/></w:pPr><w:r><w:t>页眉</w:t></w:r></w:p>");
    struct Case {
        const char *name;
        QString tallType; // the header of eight lines; the default one has one
        QString sectionMore;
        qreal firstTop; // where the first page's text starts at least (points)
    };
    const Case cases[] = {
        {"first-page header of a section with a title page", u"first"_s, u"<w:titlePg/>"_s, 20 + 8 * 24 - 0.5},
        {"first-page header without a title page: unused", u"first"_s, {}, 0},
        {"even-page header without even and odd headers: unused", u"even"_s, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocxFixture fixture;
        fixture.parts = {story(u"rIdH1"_s, u"header"_s, u"header1.xml"_s, line),
                         story(u"rIdH2"_s, u"header"_s, u"header2.xml"_s, repeated(8, [&](int) { return line; }))};
        // A table of one cell on each page: the cells' places show where the text starts.
        const QString table = QStringLiteral(
            "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
        fixture.body = table + pageBreak() + table
            + QStringLiteral(
                  "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/><w:headerReference w:type=\"%1\" r:id=\"rIdH2\"/>%2"
                  "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                  "w:header=\"400\" w:footer=\"400\"/></w:sectPr>")
                  .arg(c.tallType, c.sectionMore);
        const DocxPageLayout layout = layoutOf(fixture);
        ASSERT_EQ(layout.pageCount(), 2);
        ASSERT_EQ(layout.facts(0).cells.size(), 1);
        ASSERT_EQ(layout.facts(1).cells.size(), 1);
        const qreal firstTop = layout.facts(0).cells[0].rect.top();
        if (c.firstTop > 0)
            EXPECT_GE(firstTop, c.firstTop);
        else
            EXPECT_NEAR(firstTop, 72, 2.0);
        // The second page shows the one-line header: its text starts at the top margin (below
        // the line that holds the page break).
        EXPECT_GE(layout.facts(1).cells[0].rect.top(), 72);
        EXPECT_LT(layout.facts(1).cells[0].rect.top(), 72 + 30);
    }
}
