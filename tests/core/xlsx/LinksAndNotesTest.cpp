/*
 * Checks that hyperlinks and cell notes survive saving and loading an .xlsx workbook. The test
 * workbook holds an outside address, a mail address, two links into a second sheet and two notes.
 * The zipped sheet XML, its relationships, the content types and the VML note shapes are searched
 * for expected pieces, then the bytes are loaded again and read back cell by cell. Other tests
 * edit and copy a loaded sheet, check against the schemas when the tools exist, and let openpyxl
 * read the file.
 */
#include "../TestEnvironment.h"
#include "SchemaCheck.h"

#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Gives an empty array when the package cannot be read or lacks the named entry, so the text
// checks that follow simply fail.
QByteArray part(const QByteArray &package, const char *name)
{
    auto zip = ZipArchive::read(package);
    if (!zip)
        return {};
    const ZipEntry *e = zip->find(QString::fromLatin1(name));
    return e ? e->data : QByteArray();
}

// A workbook with links of every kind and notes on its first sheet.
Workbook annotatedWorkbook()
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    (void)workbook.addSheet(CellValue::text(q("Data 2024")));
    // Cells are given as row then column, both from 1: (1, 1) is A1 and the note at (1, 2) is B1,
    // as the openpyxl test reads them.
    s.setCellValue(1, 1, CellValue::link(q("官网"), q("https://example.com/a?b=1&c=2")));
    s.setCellValue(2, 1, CellValue::link(q("数据"), q("#'Data 2024'!B2")));
    s.setCellValue(3, 1, CellValue::link(q("mail"), q("mailto:office@example.com")));
    // A sheet reference without a leading # is also a link into the workbook; it is read back with
    // the # added.
    s.setCellValue(4, 1, CellValue::link(q("there"), q("'Data 2024'!C3")));
    s.setNote(1, 2, {q("第一条备注\n第二行 <&>"), q("张三")});
    s.setNote(5, 3, {q("another"), QString()});
    return workbook;
}

} // namespace

TEST(LinksAndNotes, WrittenWithHyperlinksCommentsAndVml)
{
    Workbook workbook = annotatedWorkbook();
    auto bytes = saveWorkbook(workbook);
    ASSERT_TRUE(bytes.has_value());
    const QString sheet = QString::fromUtf8(part(*bytes, "xl/worksheets/sheet1.xml"));
    const QString rels = QString::fromUtf8(part(*bytes, "xl/worksheets/_rels/sheet1.xml.rels"));
    // Links into the workbook become location attributes in the sheet. Outside addresses go into
    // the relationships with an External target mode, with & escaped as &amp;.
    EXPECT_TRUE(sheet.contains(q("location=\"'Data 2024'!B2\""))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(q("location=\"'Data 2024'!C3\"")));
    EXPECT_TRUE(sheet.contains(q("<legacyDrawing r:id=")));
    EXPECT_TRUE(rels.contains(q("Target=\"https://example.com/a?b=1&amp;c=2\" TargetMode=\"External\""))) << rels.toStdString();
    EXPECT_TRUE(rels.contains(q("Target=\"mailto:office@example.com\" TargetMode=\"External\"")));
    EXPECT_TRUE(rels.contains(q("relationships/comments\"")));
    EXPECT_TRUE(rels.contains(q("relationships/vmlDrawing\"")));
    const QString types = QString::fromUtf8(part(*bytes, "[Content_Types].xml"));
    EXPECT_TRUE(types.contains(q("spreadsheetml.comments+xml")));
    EXPECT_TRUE(types.contains(q("vmlDrawing")));
    const QString vml = QString::fromUtf8(part(*bytes, "xl/drawings/vmlDrawing1.vml"));
    // There is one note shape per note. The note at (5, 3), cell C5, appears with zero-based row 4
    // and column 2.
    EXPECT_EQ(vml.count(q("ObjectType=\"Note\"")), 2);
    EXPECT_TRUE(vml.contains(q("<x:Row>4</x:Row><x:Column>2</x:Column>")));

    // Read back: the links and notes are found at their cells.
    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    const Worksheet &r = *again->sheetAt(0);
    EXPECT_EQ(r.cellLink(1, 1), q("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(r.cellLink(2, 1), q("#'Data 2024'!B2"));
    EXPECT_EQ(r.cellLink(4, 1), q("#'Data 2024'!C3"));
    EXPECT_EQ(r.cellLink(5, 1), std::nullopt);
    EXPECT_EQ(r.cellValue(1, 1).plainText(), q("官网"));
    EXPECT_EQ(r.note(1, 2), (CellNote{q("第一条备注\n第二行 <&>"), q("张三")}));
    EXPECT_EQ(r.note(5, 3), (CellNote{q("another"), QString()}));
    EXPECT_EQ(r.note(1, 1), std::nullopt);

    // No result means the schema tools are missing and the test is skipped; otherwise the error
    // list must be empty.
    auto errors = test::schemaErrors(*bytes);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}

TEST(LinksAndNotes, AddedToASheetThatAlreadyCarriesThem)
{
    auto first = saveWorkbook(annotatedWorkbook());
    ASSERT_TRUE(first.has_value());
    auto loaded = loadWorkbook(*first);
    ASSERT_TRUE(loaded.has_value());
    Worksheet &s = *loaded->sheetAt(0);
    // The sheet now mixes notes and links read from the file with ones set afterwards; a note or
    // link set on a cell that already had one replaces it.
    s.setNote(1, 2, {q("replaced"), q("李四")});  // replaces the note the file held
    s.setNote(7, 7, {q("new one"), q("李四")});
    s.setCellValue(1, 1, CellValue::link(q("new site"), q("https://example.org/")));  // replaces the link
    s.setCellValue(9, 1, CellValue::link(q("more"), q("https://example.net/")));

    // A copy carries the notes and links too.
    Worksheet &copy = **copySheet(*loaded, s, CellValue::text(q("copy")), false);
    EXPECT_EQ(copy.note(7, 7)->text, q("new one"));

    auto bytes = saveWorkbook(*loaded);
    ASSERT_TRUE(bytes.has_value());
    const QString sheet = QString::fromUtf8(part(*bytes, "xl/worksheets/sheet1.xml"));
    // A1, A2, A3, A4 and A9 each carry one hyperlink, and all notes share a single legacy drawing.
    EXPECT_EQ(sheet.count(q("<hyperlink ")), 5) << sheet.toStdString();
    EXPECT_EQ(sheet.count(q("<legacyDrawing ")), 1);
    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    for (const Worksheet *r : {again->sheetAt(0), again->sheetByName(q("copy"))}) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->note(1, 2), (CellNote{q("replaced"), q("李四")}));
        EXPECT_EQ(r->note(5, 3)->text, q("another"));
        EXPECT_EQ(r->note(7, 7)->text, q("new one"));
        EXPECT_EQ(r->cellLink(1, 1), q("https://example.org/"));
        EXPECT_EQ(r->cellLink(2, 1), q("#'Data 2024'!B2"));
        EXPECT_EQ(r->cellLink(9, 1), q("https://example.net/"));
    }
    // All notes at once: the file's and the ones set since (which win).
    again->sheetAt(0)->setNote(5, 3, {q("set later"), QString()});
    // allNotes covers the three noted cells B1, C5 and G7. The later setNote at C5 takes the place
    // of the note read from the file.
    const auto all = again->sheetAt(0)->allNotes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at({1, 2}).text, q("replaced"));
    EXPECT_EQ(all.at({5, 3}).text, q("set later"));
    EXPECT_EQ(all.at({7, 7}).author, q("李四"));
    // These bytes were saved before that last setNote; their VML still has one shape for each of
    // the three noted cells.
    const QString vml = QString::fromUtf8(part(*bytes, "xl/drawings/vmlDrawing1.vml"));
    EXPECT_EQ(vml.count(q("ObjectType=\"Note\"")), 3) << "one note box per noted cell";

    auto errors = test::schemaErrors(*bytes);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}

// Run with the interop label: an independent reader (openpyxl) sees the links and notes.
TEST(InteropLinksAndNotes, OpenpyxlReadsThem)
{
    // The interpreter path is fixed. Without python3 or openpyxl, or when the probe runs past 30
    // seconds, the test is skipped.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        TOLVANE_SKIP_MISSING("python3-openpyxl not available");
    auto bytes = saveWorkbook(annotatedWorkbook());
    ASSERT_TRUE(bytes.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annotated.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*bytes);
    f.close();
    // The script prints one JSON object keyed by cell reference. For each cell it gives the value,
    // link target and location, note text and author, with null where there is none.
    const QString script = QStringLiteral(R"(
import json, sys, warnings
warnings.filterwarnings("ignore")
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {}
for ref in ("A1", "A2", "A3", "A4", "B1", "C5"):
    c = ws[ref]
    out[ref] = {"value": c.value,
                "target": c.hyperlink.target if c.hyperlink else None,
                "location": c.hyperlink.location if c.hyperlink else None,
                "note": c.comment.text if c.comment else None,
                "author": c.comment.author if c.comment else None}
print(json.dumps(out))
)");
    QProcess py;
    py.start(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(o[q("A1")].toObject()[q("value")].toString(), q("官网"));
    EXPECT_EQ(o[q("A1")].toObject()[q("target")].toString(), q("https://example.com/a?b=1&c=2"));
    // openpyxl gives the location without the leading # that cellLink reports.
    EXPECT_EQ(o[q("A2")].toObject()[q("location")].toString(), q("'Data 2024'!B2"));
    EXPECT_EQ(o[q("A3")].toObject()[q("target")].toString(), q("mailto:office@example.com"));
    EXPECT_EQ(o[q("A4")].toObject()[q("location")].toString(), q("'Data 2024'!C3"));
    EXPECT_EQ(o[q("B1")].toObject()[q("note")].toString(), q("第一条备注\n第二行 <&>"));
    EXPECT_EQ(o[q("B1")].toObject()[q("author")].toString(), q("张三"));
    EXPECT_EQ(o[q("C5")].toObject()[q("note")].toString(), q("another"));
}
