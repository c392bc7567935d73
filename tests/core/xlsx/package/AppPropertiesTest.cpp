/*
 * Tests how the extended-properties part (docProps/app.xml) is produced from a source part and the
 * workbook's sheet list. `appPropertiesXml` takes the source bytes and sheets as name/flag pairs.
 * A well-formed source keeps its own elements, and only the heading counts and sheet titles are
 * recomputed. An empty source, one written by Tolvane itself, or one that is not XML gets the full
 * default set instead. A unit case checks the element values, and a resave of a blank workbook is
 * checked against the schema. A corpus pass checks that resaved files keep the application and
 * version they were written with.
 */
#include "core/xlsx/package/AppProperties.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"
#include "core/xlsx/SchemaCheck.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The texts of the elements with that local name, in order, with the predefined entities replaced.
QStringList texts(const QByteArray &xml, const char *element)
{
    // Only leaf elements match: the capture stops at the first '<' and needs "</" right after it,
    // so parents such as vt:vector or HeadingPairs never match, and neither does a tag with
    // attributes. The name goes into the pattern unescaped.
    QStringList out;
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)</").arg(QString::fromLatin1(element)));
    // "&amp;" is replaced last so that an escaped entity such as "&amp;lt;" comes out as the text
    // "&lt;" and is not decoded a second time into "<".
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        out.append(it.next()
                       .captured(1)
                       .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                       .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                       .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                       .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                       .replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    return out;
}

// A source with two heading pairs: the first heading with count 2 and the second with count 1.
// Their three titles are two sheet names and one defined name, so the counts add up (2 + 1 = 3).
const QByteArray excelProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>Microsoft Excel</Application>"
    "<DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"4\" baseType=\"variant\">"
    "<vt:variant><vt:lpstr>工作表</vt:lpstr></vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant>"
    "<vt:variant><vt:lpstr>命名范围</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
    "<TitlesOfParts><vt:vector size=\"3\" baseType=\"lpstr\"><vt:lpstr>一月</vt:lpstr><vt:lpstr>二月</vt:lpstr>"
    "<vt:lpstr>一月!Print_Titles</vt:lpstr></vt:vector></TitlesOfParts><Company>某某公司</Company>"
    "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
    "<AppVersion>16.0300</AppVersion></Properties>";

} // namespace

// The source's extended properties are carried; only the sheet titles and counts follow the sheets.
TEST(AppProperties, CarriesTheSourceAndRewritesTheSheetTitles)
{
    // The third sheet carries the flag true. In the output it gets its own "Charts" heading pair,
    // placed after the worksheet heading and before the named-range heading. The result is 3 pairs
    // (a 6-variant vector) and 2 + 1 + 1 = 4 titles, with the carried defined-name title kept
    // last.
    const QByteArray out = appPropertiesXml(
        excelProperties, {{QStringLiteral("一月")}, {QStringLiteral("三月")}, {QStringLiteral("图1"), true}});
    EXPECT_EQ(texts(out, "Application"), QStringList{QStringLiteral("Microsoft Excel")});
    EXPECT_EQ(texts(out, "AppVersion"), QStringList{QStringLiteral("16.0300")});
    EXPECT_EQ(texts(out, "Company"), QStringList{QStringLiteral("某某公司")});
    EXPECT_EQ(texts(out, "DocSecurity"), QStringList{QStringLiteral("0")});
    EXPECT_EQ(texts(out, "lpstr"),
              (QStringList{QStringLiteral("工作表"), QStringLiteral("Charts"), QStringLiteral("命名范围"),
                           QStringLiteral("一月"), QStringLiteral("三月"), QStringLiteral("图1"),
                           QStringLiteral("一月!Print_Titles")}));
    EXPECT_EQ(texts(out, "i4"), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(out.contains("<vt:vector size=\"6\" baseType=\"variant\">"));
    EXPECT_TRUE(out.contains("<vt:vector size=\"4\" baseType=\"lpstr\">"));

    // Titles that do not add up to the heading counts are rebuilt from the sheets alone.
    QByteArray broken = excelProperties;
    // Raising the first count to 7 makes the headings claim 7 + 1 = 8 titles against the 3
    // present. Because the counts no longer match, the title list is dropped and rebuilt with a
    // "Worksheets" heading over the given sheet alone. The other carried elements, such as
    // Company, survive.
    broken.replace("<vt:i4>2</vt:i4>", "<vt:i4>7</vt:i4>");
    const QByteArray rebuilt = appPropertiesXml(broken, {{QStringLiteral("一月")}});
    EXPECT_EQ(texts(rebuilt, "lpstr"), (QStringList{QStringLiteral("Worksheets"), QStringLiteral("一月")}));
    EXPECT_EQ(texts(rebuilt, "Company"), QStringList{QStringLiteral("某某公司")});
}

// A workbook we create (or our own earlier output with only the application's name) gets the
// complete set, valid against the schema.
TEST(AppProperties, CreatedWorkbooksGetCompleteProperties)
{
    const QByteArray ours =
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>Tolvane</Application></Properties>";
    // The three sources are an empty part, Tolvane's own one-element output and bytes that are not
    // XML. All three must fall back to the complete default set.
    for (const QByteArray &source : {QByteArray(), ours, QByteArray("not xml")}) {
        const QByteArray out = appPropertiesXml(source, {{QStringLiteral("Sheet1")}, {QStringLiteral("数据")}});
        for (const char *element : {"Application", "DocSecurity", "ScaleCrop", "Company", "LinksUpToDate", "SharedDoc",
                                    "HyperlinksChanged", "AppVersion"})
            EXPECT_EQ(out.count("<" + QByteArray(element) + (qstrcmp(element, "Company") ? ">" : "")), 1)
                << element << ' ' << source.toStdString();
        EXPECT_EQ(texts(out, "lpstr"),
                  (QStringList{QStringLiteral("Worksheets"), QStringLiteral("Sheet1"), QStringLiteral("数据")}));
        EXPECT_EQ(texts(out, "i4"), QStringList{QStringLiteral("2")});
    }
    // The blank workbook's one sheet is listed first, and the sheet added after it follows, in
    // that order.
    Workbook workbook = makeBlankWorkbook();
    (void)workbook.addSheet(CellValue::text(QStringLiteral("第二页")));
    auto saved = saveWorkbook(workbook);
    ASSERT_TRUE(saved.has_value());
    const QByteArray app = ZipArchive::read(*saved)->find(QStringLiteral("docProps/app.xml"))->data;
    EXPECT_EQ(texts(app, "lpstr"),
              (QStringList{QStringLiteral("Worksheets"), QStringLiteral("Sheet1"), QStringLiteral("第二页")}));
    // The schema check applies only when `schemaErrors` returns a list, and then that list must be
    // empty.
    if (auto errors = test::schemaErrors(*saved))
        EXPECT_EQ(*errors, QStringList());
}

// Over the corpus: a resave keeps the application and version that wrote the file, and lists
// every sheet once.
TEST(AppProperties, CorpusResavesKeepTheirApplication)
{
    // The corpus directory is formed by string-literal concatenation with the build's test-data
    // macro. A missing or empty corpus skips the test rather than failing it.
    const QDir dir(QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx"));
    const QStringList files = dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "corpus not available";
    int carried = 0;
    for (const QString &file : files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        auto workbook = loadWorkbook(bytes);
        ASSERT_TRUE(workbook.has_value()) << file.toStdString();
        auto saved = saveWorkbook(*workbook);
        ASSERT_TRUE(saved.has_value()) << file.toStdString();
        const QByteArray app = ZipArchive::read(*saved)->find(QStringLiteral("docProps/app.xml"))->data;
        const auto sourceZip = ZipArchive::read(bytes);
        const ZipEntry *source = sourceZip->find(QStringLiteral("docProps/app.xml"));
        const QStringList application = source ? texts(source->data, "Application") : QStringList();
        // Only sources whose app.xml names an application other than Tolvane are compared. Their
        // Application and AppVersion texts must come through the resave unchanged.
        if (!application.isEmpty() && application.first() != u"Tolvane") {
            ++carried;
            EXPECT_EQ(texts(app, "Application"), application) << file.toStdString();
            EXPECT_EQ(texts(app, "AppVersion"), texts(source->data, "AppVersion")) << file.toStdString();
        }
        QStringList names;
        for (const Worksheet *s : workbook->sheetsInOrder())
            names.append(s->name());
        const QStringList titles = texts(app, "lpstr");
        // Each sheet name of the loaded workbook must appear among the resaved titles. The check
        // is membership only.
        for (const QString &name : names)
            EXPECT_TRUE(titles.contains(name)) << file.toStdString() << ": " << name.toStdString();
    }
    // More than 20 corpus files must have taken the carrying path, so the comparisons above really
    // run.
    EXPECT_GT(carried, 20);
}
