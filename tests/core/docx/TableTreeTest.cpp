/*
 * Checks the reader that turns a .docx package's bytes into a tree of tables, paragraphs,
 * headings, lists and pictures, mostly by rendering the tree as HTML and comparing exact strings.
 * Each parameterized case builds a body from small markup helpers and pairs it with one shared set
 * of paragraph styles and numbering definitions. Separate tests cover embedded pictures, inputs
 * that must yield an error value instead of a tree, a cap on body markup, directories of real
 * files when present, and finding the main part through the package relationships.
 */
#include "core/TestEnvironment.h"
#include "core/docx/DocxFixture.h"

#include "core/docx/DocxPackage.h"
#include "core/docx/TableTreeHtml.h"
#include "core/docx/TableTreeReader.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Reads the fixture's packaged bytes and renders the tree. A read failure is folded into an
// "ERROR: " string, so a failing case shows the reader's message in the comparison output instead
// of dereferencing an empty result.
QString html(const DocxFixture &fixture)
{
    auto tree = readTableTree(fixture.bytes());
    if (!tree)
        return QStringLiteral("ERROR: ") + tree.error().message;
    return QString::fromUtf8(tableTreeToHtml(*tree));
}

// Styles probed by the heading case. Id "1" has the name "heading 1" although its id is a bare
// number, and "Heading2" has a custom name; both are expected as headings. "a3" has a non-English
// heading name, and "MyTitle" takes that heading through basedOn. "Title" stays a plain paragraph.
// Loop1 and Loop2 are based on each other, so resolving them must stop rather than cycle, and
// their paragraph ends up plain. ListBullet carries numId 1 in its own paragraph properties.
const QString headingStyles = QStringLiteral(
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"Custom name\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"a3\"><w:name w:val=\"标题 3\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"MyTitle\"><w:name w:val=\"My title\"/><w:basedOn w:val=\"a3\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop1\"><w:name w:val=\"loop\"/><w:basedOn w:val=\"Loop2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop2\"><w:name w:val=\"loop\"/><w:basedOn w:val=\"Loop1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>");

// Abstract 0 is bullet at level 0 and decimal at level 1; num 1 uses it, so level 0 gives a ul
// with a nested ol at level 1. Num 2 uses abstract 1, which is decimal, giving an ol. Num 3 also
// uses abstract 1 but overrides level 0 to bullet, so the "over" item is expected in a ul.
const QString numberingDefs = QStringLiteral(
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:lvlOverride></w:num>");

// The chained arg calls fill %1 with the level, %2 with the numId and %3 with the text, in that
// order. The text goes in unescaped, so callers pass plain words.
QString listPara(const QString &text, int numId, int level)
{
    return QStringLiteral(
               "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr></w:pPr><w:r><w:t>%3</w:t></w:r></w:p>")
        .arg(level)
        .arg(numId)
        .arg(text);
}

// The two-argument arg fills %1 and %2 in one pass, so a style id or text containing a percent
// sequence is not substituted a second time.
QString styled(const QString &style, const QString &text)
{
    return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>")
        .arg(style, text);
}

// The name becomes the gtest test suffix through the lambda at the end of the instantiation, so
// each name must be unique and usable as an identifier.
struct TreeCase {
    const char *name;
    QString body;
    QString expected;
};

class TableTreeCases : public ::testing::TestWithParam<TreeCase> {};

// Every case gets the same styles and numbering parts. Comparing std::string values makes gtest
// print both full strings when they differ.
TEST_P(TableTreeCases, ReadsAsExpected)
{
    DocxFixture fixture;
    fixture.body = GetParam().body;
    fixture.styles = headingStyles;
    fixture.numbering = numberingDefs;
    EXPECT_EQ(html(fixture).toStdString(), GetParam().expected.toStdString());
}

// Only leading header rows become th; the flagged third row follows a body row and stays td. A
// restarted vertical merge becomes rowspan="3", and its continuation cells vanish. Merges are
// matched by grid column, so a continuation after a gridSpan of 2 lines up with the third column.
// A continuation with nothing above it stays a cell. A field shows only the text between separate
// and end, and shows nothing without separate. Deleted, moved-from and row-deleted content is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Structure, TableTreeCases,
    ::testing::Values(
        TreeCase{"LeadingHeaderRowsAreTh",
                 table(row(cell(para("姓名")) + cell(para("值")), true) + row(cell(para("a")) + cell(para("b")))
                       + row(cell(para("c")) + cell(para("d")), true)),
                 "<table><tr><th><p>姓名</p></th><th><p>值</p></th></tr><tr><td><p>a</p></td><td><p>b</p></td></tr>"
                 "<tr><td><p>c</p></td><td><p>d</p></td></tr></table>"},
        TreeCase{"HeaderSwitchedOffIsTd",
                 table(QStringLiteral("<w:tr><w:trPr><w:tblHeader w:val=\"0\"/></w:trPr>") + cell(para("x"))
                       + QStringLiteral("</w:tr>")),
                 "<table><tr><td><p>x</p></td></tr></table>"},
        TreeCase{
            "GridSpanIsOneCell",
            table(row(cell(para("wide"), "<w:gridSpan w:val=\"2\"/>") + cell(para("c")))
                  + row(cell(para("a")) + cell(para("b")) + cell(para("c")))),
            "<table><tr><td colspan=\"2\"><p>wide</p></td><td><p>c</p></td></tr><tr><td><p>a</p></td><td><p>b</p></td><td><p>c</p></td></tr></table>"},
        TreeCase{"VerticalMergeIsOneCellInItsFirstRow",
                 table(row(cell(para("标签")) + cell(para("照片"), "<w:vMerge w:val=\"restart\"/>"))
                       + row(cell(para("x")) + cell("", "<w:vMerge/>"))
                       + row(cell(para("y")) + cell("", "<w:vMerge w:val=\"continue\"/>"))
                       + row(cell(para("z")) + cell(para("after")))),
                 "<table><tr><td><p>标签</p></td><td rowspan=\"3\"><p>照片</p></td></tr><tr><td><p>x</p></td></tr>"
                 "<tr><td><p>y</p></td></tr><tr><td><p>z</p></td><td><p>after</p></td></tr></table>"},
        TreeCase{
            "VerticalMergeFollowsTheGridColumnPastSpans",
            table(row(cell(para("a"), "<w:gridSpan w:val=\"2\"/>") + cell(para("m"), "<w:vMerge w:val=\"restart\"/>"))
                  + row(cell(para("b")) + cell(para("c")) + cell("", "<w:vMerge/>"))),
            "<table><tr><td colspan=\"2\"><p>a</p></td><td rowspan=\"2\"><p>m</p></td></tr><tr><td><p>b</p></td><td><p>c</p></td></tr></table>"},
        TreeCase{"ContinueWithoutStartStaysACell", table(row(cell(para("a")) + cell(para("orphan"), "<w:vMerge/>"))),
                 "<table><tr><td><p>a</p></td><td><p>orphan</p></td></tr></table>"},
        TreeCase{"NestedTableStaysInItsCell", table(row(cell(para("outer") + table(row(cell(para("inner"))))))),
                 "<table><tr><td><p>outer</p><table><tr><td><p>inner</p></td></tr></table></td></tr></table>"},
        TreeCase{"HeadingsByIdNameBasedOnAndChineseName",
                 styled("1", "one") + styled("Heading2", "two") + styled("a3", "three") + styled("MyTitle", "based")
                     + styled("Title", "title") + styled("Loop1", "cycle") + styled("Missing", "plain"),
                 "<h1>one</h1><h2>two</h2><h3>three</h3><h3>based</h3><p>title</p><p>cycle</p><p>plain</p>"},
        TreeCase{
            "ListsByNumberingDefinitions",
            listPara("b1", 1, 0) + listPara("n1", 1, 1) + listPara("n2", 1, 1) + listPara("b2", 1, 0) + para("between")
                + listPara("o1", 2, 0) + listPara("o2", 2, 0) + listPara("over", 3, 0) + styled("ListBullet", "styled")
                + listPara("undefined", 9, 0) + listPara("off", 0, 0),
            "<ul><li>b1<ol><li>n1</li><li>n2</li></ol></li><li>b2</li></ul><p>between</p><ol><li>o1</li><li>o2</li></ol>"
            "<ul><li>over</li><li>styled</li></ul><p>undefined</p><p>off</p>"},
        TreeCase{
            "EmptyParagraphsLeftOutBreaksAndTabsKept",
            QStringLiteral(
                "<w:p/><w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:cr/></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>"
                "<w:p><w:r><w:t>x</w:t><w:tab/><w:t>y</w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
                "<w:p><w:r><w:t>c</w:t><w:br w:type=\"column\"/></w:r><w:r><w:t>d</w:t></w:r></w:p>"),
            "<p>a<br />b<br /></p><p> </p><p>x\ty</p><p>c<br />d</p>"},
        TreeCase{
            "BreaksInACellSeparateItsWords",
            table(row(cell(QStringLiteral("<w:p><w:r><w:t>Survival Standard</w:t><w:br/><w:t>Error</w:t></w:r></w:p>"))
                      + cell(QStringLiteral(
                          "<w:p><w:r><w:t>附件:</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>1、</w:t></w:r></w:p>")))),
            "<table><tr><td><p>Survival Standard<br />Error</p></td><td><p>附件:<br />1、</p></td></tr></table>"},
        TreeCase{"ContentControlsSmartTagsHyperlinks",
                 QStringLiteral("<w:sdt><w:sdtPr/><w:sdtContent>") + para("block sdt")
                     + QStringLiteral("</w:sdtContent></w:sdt>"
                                      "<w:p><w:sdt><w:sdtContent><w:r><w:t>run sdt</w:t></w:r></w:sdtContent></w:sdt>"
                                      "<w:smartTag w:element=\"x\"><w:r><w:t>-tag</w:t></w:r></w:smartTag>"
                                      "<w:hyperlink r:id=\"rId9\"><w:r><w:t>-link</w:t></w:r></w:hyperlink>"
                                      "<w:customXml><w:r><w:t>-xml</w:t></w:r></w:customXml></w:p>"),
                 "<p>block sdt</p><p>run sdt-tag-link-xml</p>"},
        TreeCase{
            "FieldsShowTheirResult",
            QStringLiteral(
                "<w:p><w:r><w:t>p.</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                "<w:r><w:t>code</w:t></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"NUMPAGES\"><w:r><w:t>/9</w:t></w:r></w:fldSimple></w:p>"
                "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>X</w:instrText><w:fldChar w:fldCharType=\"end\"/><w:t>after</w:t></w:r></w:p>"),
            "<p>p.7/9</p><p>after</p>"},
        TreeCase{
            "InsertedShownDeletedNot",
            QStringLiteral(
                "<w:p><w:r><w:t>keep</w:t></w:r><w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t>+new</w:t></w:r></w:ins>"
                "<w:del w:id=\"2\" w:author=\"a\"><w:r><w:delText>old</w:delText></w:r></w:del>"
                "<w:moveFrom><w:r><w:t>gone</w:t></w:r></w:moveFrom><w:moveTo><w:r><w:t>+moved</w:t></w:r></w:moveTo></w:p>")
                + table(row(cell(para("live")))
                        + QStringLiteral("<w:tr><w:trPr><w:del w:id=\"3\" w:author=\"a\"/></w:trPr>")
                        + cell(para("deleted row")) + QStringLiteral("</w:tr>")),
            "<p>keep+new+moved</p><table><tr><td><p>live</p></td></tr></table>"},
        TreeCase{"RowsAndCellsInsideContentControls",
                 table(QStringLiteral("<w:sdt><w:sdtContent>") + row(cell(para("r1")))
                       + QStringLiteral("</w:sdtContent></w:sdt>") + QStringLiteral("<w:tr><w:sdt><w:sdtContent>")
                       + cell(para("c1")) + QStringLiteral("</w:sdtContent></w:sdt>") + cell(para("c2"))
                       + QStringLiteral("</w:tr>")),
                 "<table><tr><td><p>r1</p></td></tr><tr><td><p>c1</p></td><td><p>c2</p></td></tr></table>"}),
    [](const ::testing::TestParamInfo<TreeCase> &info) { return std::string(info.param.name); });

// The output shows the text box through its VML fallback ("in box"), not through its choice branch
// ("choice"). The last paragraph, whose picture names an unknown relationship, produces no
// element.
TEST(TableTreePictures, InlineAnchoredTextBoxAndFallbackPictures)
{
    DocxFixture fixture;
    // The PNG's bytes are kept, so the data URI and the imageBytes check can compare against
    // exactly what was packaged.
    const QByteArray png = pngOf(3, 2);
    // Only a base64 copy of these bytes is expected in the output, so they need not form a whole
    // image.
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946");
    // addMedia returns the relationship id that the r:embed and r:id attributes below refer to.
    const QString pngId = fixture.addMedia(QStringLiteral("image1.png"), png);
    const QString jpegId = fixture.addMedia(QStringLiteral("image2.jpeg"), jpeg);
    const QString anchored =
        QStringLiteral(
            "<w:p><w:r><w:t>anchor</w:t></w:r><w:r><w:drawing><wp:anchor><wp:docPr id=\"2\" name=\"a\"/><a:graphic><a:graphicData>"
            "<pic:pic><pic:blipFill><a:blip r:embed=\"%1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>")
            .arg(jpegId);
    // A text box written twice, as word processors do: the shape for new readers, VML for the rest.
    const QString textBox =
        QStringLiteral(
            "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>"
            "<w:p><w:r><w:t>choice</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
            "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>in box</w:t></w:r>"
            "<w:r><w:pict><v:shape><v:imagedata r:id=\"%1\" o:title=\"\"/></v:shape></w:pict></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict>"
            "</mc:Fallback></mc:AlternateContent></w:r></w:p>")
            .arg(pngId);
    // The order is a table cell holding the inline PNG, then the anchored JPEG, then the text box,
    // then a paragraph whose picture id resolves to nothing. That last paragraph is left empty,
    // and empty paragraphs are omitted.
    fixture.body = table(row(cell(QStringLiteral("<w:p>") + inlinePicture(pngId) + QStringLiteral("</w:p>"))))
        + anchored + textBox + QStringLiteral("<w:p>") + inlinePicture(QStringLiteral("rIdMissing"))
        + QStringLiteral("</w:p>");
    auto tree = readTableTree(fixture.bytes());
    // ASSERT stops the test before *tree is dereferenced on a failed read.
    ASSERT_TRUE(tree) << tree.error().message.toStdString();
    const QString pngUri = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QString jpegUri = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
    EXPECT_EQ(QString::fromUtf8(tableTreeToHtml(*tree)).toStdString(),
              (QStringLiteral("<table><tr><td><p><img src=\"") + pngUri + QStringLiteral("\" /></p></td></tr></table>")
               + QStringLiteral("<p>anchor<img src=\"") + jpegUri + QStringLiteral("\" /></p>")
               + QStringLiteral("<p>in box<img src=\"") + pngUri + QStringLiteral("\" /></p>"))
                  .toStdString());
    // The picture keeps its bytes unchanged.
    EXPECT_EQ(tree->children[0].children[0].children[0].children[0].children[0].imageBytes, png);
}

// Packs entries back into archive bytes for the cases that tamper with a fixture's parts.
QByteArray zipOf(QList<ZipEntry> entries)
{
    return *ZipArchive::write(entries);
}

// Each case must give an error value with a non-empty message. At the end, the untampered bytes
// must still read, so these failures cannot come from a reader that fails on everything.
TEST(TableTreeErrors, BadInputGivesAnErrorValue)
{
    DocxFixture good;
    good.body = para("x");
    const QByteArray goodBytes = good.bytes();
    QByteArray broken = goodBytes;
    // Every tampered variant starts from the parts of this one-paragraph document.
    auto archive = *ZipArchive::read(goodBytes);
    QList<ZipEntry> entries = archive.entries();
    // Chopping the last 20 bytes cuts off closing tags, leaving XML that does not parse.
    for (ZipEntry &e : entries) {
        if (e.name == u"word/document.xml")
            e.data.chop(20);
    }
    // The document declares nested internal entities in a DOCTYPE, and the reader is expected to
    // refuse it rather than expand them.
    QList<ZipEntry> doctype = archive.entries();
    for (ZipEntry &e : doctype) {
        if (e.name == u"word/document.xml")
            e.data =
                "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>";
    }
    // The same parts without word/document.xml.
    QList<ZipEntry> noMain;
    for (const ZipEntry &e : archive.entries()) {
        if (e.name != u"word/document.xml")
            noMain.append(e);
    }
    // The main part parses as XML but its root is not a document.
    QList<ZipEntry> notDocument = archive.entries();
    for (ZipEntry &e : notDocument) {
        if (e.name == u"word/document.xml")
            e.data = "<worksheet><sheetData/></worksheet>";
    }
    // The main part twice (a second copy saying something else), or in another letter case.
    QList<ZipEntry> twice = archive.entries();
    // (The zip writer keeps one entry per name: the second copy is written under a name of the
    // same length, which the archive's bytes then change.)
    twice.append({QStringLiteral("word/documenX.xml"),
                  QByteArray(archive.find(QStringLiteral("word/document.xml"))->data).replace(">x<", ">y<")});
    // Adds a second part whose name differs from the main part's only in letter case.
    QList<ZipEntry> twiceByCase = archive.entries();
    twiceByCase.append({QStringLiteral("Word/Document.xml"), archive.find(QStringLiteral("word/document.xml"))->data});
    // Adds 8 << 20 = 8,388,608 zero bytes, which deflate to a tiny fraction of that size.
    QList<ZipEntry> bomb = archive.entries();
    bomb.append({QStringLiteral("word/media/huge.png"), QByteArray(8 << 20, '\0'), true});
    // Wraps the paragraph in 400 tables, each in the only cell of the next, to go past the nesting
    // the reader accepts.
    DocxFixture deep;
    QString nested = para("core");
    for (int i = 0; i < 400; ++i)
        nested = table(row(cell(nested)));
    deep.body = nested;
    // Markup-compatibility choices nested inside one run, as deep as a small file can make them.
    DocxFixture deepRun;
    // 100,000 nested AlternateContent/Fallback pairs inside a single run. The markup is
    // repetitive, so the file stays small while its depth is extreme.
    deepRun.body = QStringLiteral("<w:p><w:r>") + QStringLiteral("<mc:AlternateContent><mc:Fallback>").repeated(100000)
        + QStringLiteral("<w:t>x</w:t>") + QStringLiteral("</mc:Fallback></mc:AlternateContent>").repeated(100000)
        + QStringLiteral("</w:r></w:p>");

    // The "the main part twice" bytes are patched after zipping, which gives two entries with the
    // same name as described above.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"text", QByteArray("这不是一个文档")},
        {"old binary document", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\0')},
        {"truncated zip", goodBytes.left(goodBytes.size() / 2)},
        {"broken xml", zipOf(entries)},
        {"doctype", zipOf(doctype)},
        {"no main part", zipOf(noMain)},
        {"main part is no document", zipOf(notDocument)},
        {"zip bomb", zipOf(bomb)},
        {"the main part twice", zipOf(twice).replace("word/documenX.xml", "word/document.xml")},
        {"the main part twice in two letter cases", zipOf(twiceByCase)},
        {"nesting too deep", deep.bytes()},
        {"choices nested too deep in a run", deepRun.bytes()},
    };
    for (const auto &[name, bytes] : cases) {
        auto tree = readTableTree(bytes);
        EXPECT_FALSE(tree) << name;
        // The message is checked only on failure, so error() is never called on a successful
        // result.
        if (!tree)
            EXPECT_FALSE(tree.error().message.isEmpty()) << name;
    }
    EXPECT_TRUE(readTableTree(goodBytes));
    // This input must fail on depth specifically: the exact nesting message is expected rather
    // than any other refusal.
    auto tooDeep = readTableTree(deepRun.bytes());
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error().message, QStringLiteral("文档结构嵌套过深，无法读取"));
}

// A body of more markup than a reader can hold is refused before it is parsed.
TEST(TableTreeErrors, ABodyOfTooMuchMarkupIsRefused)
{
    DocxFixture good;
    good.body = para("x");
    const auto archive = *ZipArchive::read(good.bytes());
    // Inserts the given number of empty paragraphs right after "<w:body>"; the + 8 is that tag's
    // length in bytes.
    auto withBody = [&](qsizetype emptyParagraphs) {
        QList<ZipEntry> entries = archive.entries();
        for (ZipEntry &e : entries) {
            if (e.name == u"word/document.xml") {
                const qsizetype at = e.data.indexOf("<w:body>") + 8;
                e.data.insert(at, QByteArray("<w:p/>").repeated(emptyParagraphs));
                e.compressed = false; // stored: so repetitive a part looks like a zip bomb deflated
            }
        }
        return zipOf(entries);
    };
    // The fixture's document holds a handful of tags besides the empty paragraphs.
    auto refused = readTableTree(withBody(kTableTreeTagLimit));
    ASSERT_FALSE(refused);
    // startsWith is used because the message may carry more after its fixed opening.
    EXPECT_TRUE(refused.error().message.startsWith(QStringLiteral("文档内容过多，无法读取")))
        << refused.error().message.toStdString();
    // 1000 empty paragraphs stay under the limit and are omitted from the tree, so only "x"
    // remains as text.
    auto read = readTableTree(withBody(1000));
    ASSERT_TRUE(read) << read.error().message.toStdString();
    EXPECT_EQ(read->allText(), QStringLiteral("x"));
}

TEST(TableTreeErrors, DamagedCorpusFilesGiveErrors)
{
    // Every file in the damaged directory must fail to read.
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/bad"));
    if (!dir.exists())
        TOLVANE_SKIP_MISSING("corpus not found");
    int seen = 0;
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto tree = readTableTree(f.readAll());
        EXPECT_FALSE(tree) << name.toStdString();
        ++seen;
    }
    // Requiring at least one file keeps an empty directory from passing without checking anything.
    EXPECT_GT(seen, 0);
}

// Every .docx in the directory must read. The totals across all files guard against a reader that
// succeeds but yields near-empty trees.
TEST(TableTreeCorpus, EveryDocumentOfOtherProgramsReads)
{
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/docx"));
    if (!dir.exists())
        TOLVANE_SKIP_MISSING("corpus not found");
    int tables = 0;
    qsizetype text = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.docx")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto tree = readTableTree(f.readAll());
        ASSERT_TRUE(tree) << name.toStdString() << ": " << tree.error().message.toStdString();
        // Some hold only a linked picture, a chart or a comment mark: an empty tree is right there.
        text += tree->allText().size();
        // Only top-level children are counted; adding the comparison adds one for each top-level
        // table.
        for (const DocxNode &n : tree->children)
            tables += n.tag == DocxTag::Table;
    }
    EXPECT_GT(tables, 10);
    EXPECT_GT(text, 10000);
}

// Renames the main part and its relationships part, and points the package relationships at the
// new name. The reader must then locate word/main.xml through _rels/.rels rather than a fixed
// path.
TEST(DocxPackageTest, FindsTheMainPartThroughThePackageRelationships)
{
    DocxFixture fixture;
    fixture.body = para("x");
    auto archive = *ZipArchive::read(fixture.bytes());
    QList<ZipEntry> moved;
    // e is a copy, so each change lands only in the new list.
    for (ZipEntry e : archive.entries()) {
        if (e.name == u"_rels/.rels")
            e.data.replace("word/document.xml", "word/main.xml");
        if (e.name == u"word/document.xml")
            e.name = QStringLiteral("word/main.xml");
        if (e.name == u"word/_rels/document.xml.rels")
            e.name = QStringLiteral("word/_rels/main.xml.rels");
        moved.append(e);
    }
    auto package = DocxPackage::read(zipOf(moved));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->mainPart(), QStringLiteral("word/main.xml"));
    // Neither media file exists in the package. The types come from the name alone, and the
    // upper-case .PNG still maps to image/png.
    EXPECT_EQ(package->contentType(QStringLiteral("word/media/a.PNG")), QStringLiteral("image/png"));
    EXPECT_EQ(package->contentType(QStringLiteral("word/media/a.emf")), QStringLiteral("image/x-emf"));
    // This overload reads the tree from an already opened package rather than raw bytes.
    auto tree = readTableTree(*package);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->allText(), QStringLiteral("x"));
}

} // namespace
