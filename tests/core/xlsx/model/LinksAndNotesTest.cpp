/*
 * Tests how cell links and notes are read, kept, changed, removed, copied and written.
 * annotatedWorkbook builds links and notes through the model. fileWithLinksAndNotes assembles by
 * hand a package the way another program writes one: a hyperlinks element with its relationships,
 * a comments part, and a VML drawing with two note boxes and one button box. Most tests save,
 * inspect raw parts through part(), and load again. Where the tools or openpyxl are present, the
 * output is also checked against the schemas and read by openpyxl as an independent reader.
 */
#include "core/TestEnvironment.h"
#include "core/xlsx/PackageCheck.h"
#include "core/xlsx/SchemaCheck.h"
#include "core/xlsx/XlsxFixture.h"

#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Gives the named part's bytes, or an empty array when the package cannot be read or lacks the
// part. The tests use isEmpty() to confirm that a part was dropped.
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
    s.setCellValue(1, 1, CellValue::link(q("官网"), q("https://example.com/a?b=1&c=2")));
    s.setCellValue(2, 1, CellValue::link(q("数据"), q("#'Data 2024'!B2")));
    s.setCellValue(3, 1, CellValue::link(q("mail"), q("mailto:office@example.com")));
    // This is the same kind of place as row 2 but without the leading '#'. It is still written as
    // a location, and cellLink gives it back with '#'.
    s.setCellValue(4, 1, CellValue::link(q("there"), q("'Data 2024'!C3")));
    // The first note spans two lines and holds XML special characters, which tests escaping. The
    // second note has an empty author.
    s.setNote(1, 2, {q("第一条备注\n第二行 <&>"), q("张三")});
    s.setNote(5, 3, {q("another"), QString()});
    return workbook;
}

// A one-sheet package as another program writes it: links of every kind in a hyperlinks
// element with their relationships, and two notes in a comments part with their VML boxes
// (and one box that is no note).
QByteArray fileWithLinksAndNotes()
{
    // The v values index the shared strings passed to oneSheet: 0 at A1, 1 at B1, 2 at A2, 3 at
    // B2, 4 at C2, and 5 at both A3 and B3. C1 holds the number 42, not a string.
    const QByteArray sheet =
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\"><v>42</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c><c r=\"C2\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>5</v></c><c r=\"B3\" t=\"s\"><v>5</v></c></row>"
        "</sheetData>"
        "<hyperlinks>"
        "<hyperlink ref=\"A1\" r:id=\"rIdL1\" xr:uid=\"{00000000-0000-0000-0000-000000000001}\" "
        "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\"/>" // external
        "<hyperlink ref=\"B1\" location=\"Sheet1!C2\" display=\"内部\"/>"                // a place
        "<hyperlink ref=\"C1\" r:id=\"rIdL2\"/>"                                         // on a number
        "<hyperlink ref=\"A2\" r:id=\"rIdL3\" tooltip=\"说明\"/>"                        // with a tooltip
        "<hyperlink ref=\"A3:B3\" location=\"Sheet1!A1\"/>"                              // over a range
        "<hyperlink ref=\"B2\" r:id=\"rIdL4\" location=\"part\"/>"                       // address and place
        "</hyperlinks>"
        "<legacyDrawing r:id=\"rIdV\"/>";
    // test::oneSheet wraps the sheet body and shared strings into a package. The relationships,
    // comments, drawing and content types that links and notes need are added below.
    QByteArray bytes = test::oneSheet(
        sheet, {"<t>官网</t>", "<t>内部</t>", "<t>提示</t>", "<t>两者</t>", "<t>备注格</t>", "<t>区域</t>"});
    auto zip = ZipArchive::read(bytes);
    if (!zip)
        return {};
    QList<ZipEntry> entries = zip->entries();
    const QByteArray hyperlinkType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
    // Builds one external hyperlink relationship. The ids rIdL1 to rIdL4 match the r:id values in
    // the hyperlinks element.
    auto external = [&](const char *id, const char *target) {
        return "<Relationship Id=\"" + QByteArray(id) + "\" Type=\"" + hyperlinkType + "\" Target=\"" + target
            + "\" TargetMode=\"External\"/>";
    };
    // The first target is written with '&amp;' as XML needs. The loaded link is expected with a
    // plain '&'.
    entries.append(
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             + external("rIdL1", "https://example.com/?a=1&amp;b=2") + external("rIdL2", "https://example.com/n")
             + external("rIdL3", "https://example.com/t") + external("rIdL4", "https://example.com/both")
             + "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" Target=\"../comments1.xml\"/>"
               "<Relationship Id=\"rIdV\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
               "</Relationships>",
         true});
    // The two notes sit at C2 and B3, matching the two Note boxes. The first note's text is a
    // plain t element and the second's is a rich-text run.
    entries.append({QStringLiteral("xl/comments1.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<authors><author>王五</author></authors><commentList>"
                    "<comment ref=\"C2\" authorId=\"0\"><text><t>第一条</t></text></comment>"
                    "<comment ref=\"B3\" authorId=\"0\"><text><r><t>第二条</t></r></text></comment>"
                    "</commentList></comments>",
                    true});
    // Takes a 1-based row and column. x:Row and x:Column count from zero, so box(2, 3) writes Row
    // 1 and Column 2. The shape id is 1025 plus the row, so the button box at row 9 gets
    // _x0000_s1034, the id removed in a later test.
    auto box = [](int row, int column, const char *type) {
        return "<v:shape id=\"_x0000_s" + QByteArray::number(1025 + row)
            + "\" type=\"#_x0000_t202\">"
              "<x:ClientData ObjectType=\""
            + QByteArray(type) + "\"><x:Row>" + QByteArray::number(row - 1) + "</x:Row><x:Column>"
            + QByteArray::number(column - 1) + "</x:Column></x:ClientData></v:shape>";
    };
    entries.append(
        {QStringLiteral("xl/drawings/vmlDrawing1.vml"),
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
         "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\"/>"
             + box(2, 3, "Note") + box(3, 2, "Note") + box(9, 9, "Button") + "</xml>",
         true});
    // Adds the vml default and the comments override to the content types by inserting them before
    // the closing Types tag.
    for (ZipEntry &e : entries) {
        if (e.name == u"[Content_Types].xml") {
            e.data.replace(
                "</Types>",
                "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                "<Override PartName=\"/xl/comments1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
                "</Types>");
        }
    }
    auto out = ZipArchive::write(entries);
    return out ? *out : QByteArray();
}

} // namespace

TEST(LinksAndNotes, LinksOfALoadedFileBecomeLinkValues)
{
    auto loaded = loadWorkbook(fileWithLinksAndNotes());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    Worksheet &s = *loaded->sheetAt(0);
    // A plain link on a text cell is a Link value: its text and its target.
    const struct {
        int row, column;
        CellValue::Kind kind;
        const char *link; // what cellLink gives
    } cells[] = {
        {1, 1, CellValue::Kind::Link, "https://example.com/?a=1&b=2"},
        {1, 2, CellValue::Kind::Link, "#Sheet1!C2"},
        {1, 3, CellValue::Kind::Number, "https://example.com/n"},  // a number stays a number
        {2, 1, CellValue::Kind::Text, "https://example.com/t"},    // a tooltip is more than a Link holds
        {3, 1, CellValue::Kind::Text, "#Sheet1!A1"},               // so is a range
        {2, 2, CellValue::Kind::Text, "https://example.com/both"}, // and an address with a place
    };
    for (const auto &c : cells) {
        SCOPED_TRACE((CellAddress{c.row, c.column}.toString().toStdString()));
        EXPECT_EQ(s.cellValue(c.row, c.column).kind(), c.kind);
        EXPECT_EQ(s.cellLink(c.row, c.column), q(c.link));
    }
    // A Link value's plainText is its display text, and linkTarget is the unescaped target.
    EXPECT_EQ(s.cellValue(1, 1).plainText(), q("官网"));
    EXPECT_EQ(s.cellValue(1, 1).linkTarget(), q("https://example.com/?a=1&b=2"));

    // Written back once each: no second hyperlink element for a cell, no doubled relationship.
    s.setCellValue(1, 2, CellValue::link(q("改了"), q("#Sheet1!B3")));
    auto bytes = saveWorkbook(*loaded);
    ASSERT_TRUE(bytes.has_value());
    const QString sheet = QString::fromUtf8(part(*bytes, "xl/worksheets/sheet1.xml"));
    const QString rels = QString::fromUtf8(part(*bytes, "xl/worksheets/_rels/sheet1.xml.rels"));
    // Each of the six refs, including the range A3:B3, must be written exactly once.
    for (const char *ref : {"A1", "B1", "C1", "A2", "A3:B3", "B2"})
        EXPECT_EQ(sheet.count(q("<hyperlink ref=\"%1\"").arg(q(ref))), 1) << ref << "\n" << sheet.toStdString();
    // Each external target must appear in exactly one relationship, written with '&amp;' as in the
    // file.
    for (const char *target : {"https://example.com/?a=1&amp;b=2", "https://example.com/n", "https://example.com/t",
                               "https://example.com/both"})
        EXPECT_EQ(rels.count(q("Target=\"%1\"").arg(q(target))), 1) << target << "\n" << rels.toStdString();
    // A2's tooltip survives the round trip although A2 was loaded as Text, not as a Link.
    EXPECT_TRUE(sheet.contains(q("tooltip=\"说明\"")));
    EXPECT_TRUE(test::packageProblems(*bytes).isEmpty()) << test::packageProblems(*bytes).join(u'\n').toStdString();

    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    const Worksheet &r = *again->sheetAt(0);
    for (const auto &c : cells) {
        // B1 is skipped here because it was changed above. It is checked on its own just below.
        if (c.row == 1 && c.column == 2)
            continue;
        EXPECT_EQ(r.cellLink(c.row, c.column), q(c.link)) << c.row << "," << c.column;
    }
    EXPECT_EQ(r.cellValue(1, 2), CellValue::link(q("改了"), q("#Sheet1!B3")));

    // Renaming the sheet carries the place a Link value points to, as it does for formulas.
    ASSERT_TRUE(again->renameSheet(again->sheetAt(0), CellValue::text(q("明细 表"))).has_value());
    // The new name has a blank, so the place is quoted, and B1's link follows the rename as
    // formulas do.
    EXPECT_EQ(again->sheetAt(0)->cellLink(1, 2), q("#'明细 表'!B3"));

    // A copy into another workbook keeps the links and writes their relationships.
    Workbook other = makeBlankWorkbook();
    // Copying into another workbook must write fresh external relationships for the new sheet
    // part. packageProblems then checks that the package holds together.
    auto copied = copySheet(other, *again->sheetAt(0), CellValue::text(q("副本")), false);
    ASSERT_TRUE(copied.has_value());
    auto otherBytes = saveWorkbook(other);
    ASSERT_TRUE(otherBytes.has_value());
    EXPECT_TRUE(test::packageProblems(*otherBytes).isEmpty())
        << test::packageProblems(*otherBytes).join(u'\n').toStdString();
    auto otherAgain = loadWorkbook(*otherBytes);
    ASSERT_TRUE(otherAgain.has_value());
    const Worksheet *copy = otherAgain->sheetByName(q("副本"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->cellLink(1, 1), q("https://example.com/?a=1&b=2"));
    // A2 keeps its link in the copy, though it was loaded as Text because of its tooltip.
    EXPECT_EQ(copy->cellLink(2, 1), q("https://example.com/t"));
}

TEST(LinksAndNotes, NotesOfALoadedFileCanBeRemoved)
{
    const QByteArray file = fileWithLinksAndNotes();
    // Saves the workbook, requires no package problems, optionally hands out the bytes, and loads
    // them again. A failed save gives a failed Result, so the caller's ASSERT stops there.
    auto saveAndLoad = [](const Workbook &workbook, QByteArray *saved = nullptr) {
        auto bytes = saveWorkbook(workbook);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes)
            return Result<Workbook>(fail(QStringLiteral("not saved")));
        EXPECT_TRUE(test::packageProblems(*bytes).isEmpty()) << test::packageProblems(*bytes).join(u'\n').toStdString();
        if (saved)
            *saved = *bytes;
        return loadWorkbook(*bytes);
    };

    // One of two removed, by removeNote and by an empty setNote: the other note and the boxes
    // that are no notes stay.
    for (bool byEmptyNote : {false, true}) {
        SCOPED_TRACE(byEmptyNote ? "setNote with an empty note" : "removeNote");
        auto loaded = loadWorkbook(file);
        ASSERT_TRUE(loaded.has_value());
        Worksheet &s = *loaded->sheetAt(0);
        // The note at C2 comes from the comments part, with its author looked up in the authors
        // list.
        ASSERT_EQ(s.note(2, 3), (CellNote{q("第一条"), q("王五")}));
        if (byEmptyNote)
            s.setNote(2, 3, CellNote{});
        else
            EXPECT_TRUE(s.removeNote(2, 3));
        EXPECT_EQ(s.note(2, 3), std::nullopt);
        // Only the note at B3 is left.
        EXPECT_EQ(s.allNotes().size(), 1u);
        QByteArray saved;
        auto again = saveAndLoad(*loaded, &saved);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->sheetAt(0)->note(2, 3), std::nullopt);
        EXPECT_EQ(again->sheetAt(0)->note(3, 2), (CellNote{q("第二条"), q("王五")}));
        const QString vml = QString::fromUtf8(part(saved, "xl/drawings/vmlDrawing1.vml"));
        // One Note box remains. The box for C2, written zero-based as Row 1 and Column 2, is gone,
        // and the button box is kept.
        EXPECT_EQ(vml.count(q("ObjectType=\"Note\"")), 1) << vml.toStdString();
        EXPECT_FALSE(vml.contains(q("<x:Row>1</x:Row><x:Column>2</x:Column>")));
        EXPECT_TRUE(vml.contains(q("ObjectType=\"Button\"")));
    }

    // Removing a note that is not there changes nothing; a removed note can be set again.
    {
        auto loaded = loadWorkbook(file);
        ASSERT_TRUE(loaded.has_value());
        Worksheet &s = *loaded->sheetAt(0);
        // removeNote reports whether a note was there: false for A1, which never had one, true the
        // first time at B3, and false the second time.
        EXPECT_FALSE(s.removeNote(1, 1));
        EXPECT_TRUE(s.removeNote(3, 2));
        EXPECT_FALSE(s.removeNote(3, 2));
        s.setNote(3, 2, {q("重写"), q("赵六")});
        auto again = saveAndLoad(*loaded);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->sheetAt(0)->note(3, 2), (CellNote{q("重写"), q("赵六")}));
        // There are two notes again: C2 from the file and the rewritten B3.
        EXPECT_EQ(again->sheetAt(0)->allNotes().size(), 2u);
    }

    // Every note removed: no comments part; the VML drawing stays for the box that is no note.
    // Without that box the drawing and its legacyDrawing go as well.
    {
        auto loaded = loadWorkbook(file);
        ASSERT_TRUE(loaded.has_value());
        Worksheet &s = *loaded->sheetAt(0);
        EXPECT_TRUE(s.removeNote(2, 3));
        EXPECT_TRUE(s.removeNote(3, 2));
        QByteArray saved;
        auto again = saveAndLoad(*loaded, &saved);
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(again->sheetAt(0)->allNotes().empty());
        const QString rels = QString::fromUtf8(part(saved, "xl/worksheets/_rels/sheet1.xml.rels"));
        // With no notes, the comments relationship and part are dropped. The VML drawing and its
        // relationship stay because the button box still needs them.
        EXPECT_FALSE(rels.contains(q("relationships/comments\""))) << rels.toStdString();
        EXPECT_TRUE(rels.contains(q("relationships/vmlDrawing\"")));
        EXPECT_TRUE(part(saved, "xl/comments1.xml").isEmpty());
        EXPECT_TRUE(QString::fromUtf8(part(saved, "xl/drawings/vmlDrawing1.vml")).contains(q("ObjectType=\"Button\"")));
    }
    {
        QByteArray withoutButton;
        auto zip = ZipArchive::read(file);
        ASSERT_TRUE(zip.has_value());
        QList<ZipEntry> entries = zip->entries();
        for (ZipEntry &e : entries) {
            if (e.name == u"xl/drawings/vmlDrawing1.vml") {
                // box(9, 9, …) gave the button the id _x0000_s1034. The cut runs from that tag
                // through the end of the next "</v:shape>", whose 10 characters are added to its
                // index.
                const qsizetype at = e.data.indexOf("<v:shape id=\"_x0000_s1034\"");
                ASSERT_GE(at, 0);
                e.data.remove(at, e.data.indexOf("</v:shape>", at) + 10 - at);
            }
        }
        withoutButton = *ZipArchive::write(entries);
        auto loaded = loadWorkbook(withoutButton);
        ASSERT_TRUE(loaded.has_value());
        Worksheet &s = *loaded->sheetAt(0);
        // An empty note removes the note, as removeNote does.
        s.setNote(2, 3, {});
        s.setNote(3, 2, {});
        QByteArray saved;
        auto again = saveAndLoad(*loaded, &saved);
        ASSERT_TRUE(again.has_value());
        const QString sheet = QString::fromUtf8(part(saved, "xl/worksheets/sheet1.xml"));
        const QString rels = QString::fromUtf8(part(saved, "xl/worksheets/_rels/sheet1.xml.rels"));
        // With no box left, the legacyDrawing element, its relationship and the drawing part all
        // go, along with the comments.
        EXPECT_FALSE(sheet.contains(q("legacyDrawing"))) << sheet.toStdString();
        EXPECT_FALSE(rels.contains(q("vmlDrawing"))) << rels.toStdString();
        EXPECT_FALSE(rels.contains(q("comments")));
        EXPECT_TRUE(part(saved, "xl/drawings/vmlDrawing1.vml").isEmpty());
    }
}

TEST(LinksAndNotes, WrittenWithHyperlinksCommentsAndVml)
{
    Workbook workbook = annotatedWorkbook();
    auto bytes = saveWorkbook(workbook);
    ASSERT_TRUE(bytes.has_value());
    const QString sheet = QString::fromUtf8(part(*bytes, "xl/worksheets/sheet1.xml"));
    const QString rels = QString::fromUtf8(part(*bytes, "xl/worksheets/_rels/sheet1.xml.rels"));
    // Locations are written without the leading '#', quoted because the sheet name has a blank.
    EXPECT_TRUE(sheet.contains(q("location=\"'Data 2024'!B2\""))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(q("location=\"'Data 2024'!C3\"")));
    EXPECT_TRUE(sheet.contains(q("<legacyDrawing r:id=")));
    // External targets are written with '&' escaped and TargetMode External, and a mailto target
    // is handled the same way.
    EXPECT_TRUE(rels.contains(q("Target=\"https://example.com/a?b=1&amp;c=2\" TargetMode=\"External\"")))
        << rels.toStdString();
    EXPECT_TRUE(rels.contains(q("Target=\"mailto:office@example.com\" TargetMode=\"External\"")));
    EXPECT_TRUE(rels.contains(q("relationships/comments\"")));
    EXPECT_TRUE(rels.contains(q("relationships/vmlDrawing\"")));
    const QString types = QString::fromUtf8(part(*bytes, "[Content_Types].xml"));
    EXPECT_TRUE(types.contains(q("spreadsheetml.comments+xml")));
    EXPECT_TRUE(types.contains(q("vmlDrawing")));
    const QString vml = QString::fromUtf8(part(*bytes, "xl/drawings/vmlDrawing1.vml"));
    EXPECT_EQ(vml.count(q("ObjectType=\"Note\"")), 2);
    // The note at row 5, column 3 is written as Row 4 and Column 2, because VML counts from zero.
    EXPECT_TRUE(vml.contains(q("<x:Row>4</x:Row><x:Column>2</x:Column>")));

    // Read back: the links and notes are found at their cells.
    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    const Worksheet &r = *again->sheetAt(0);
    EXPECT_EQ(r.cellLink(1, 1), q("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(r.cellLink(2, 1), q("#'Data 2024'!B2"));
    EXPECT_EQ(r.cellLink(4, 1), q("#'Data 2024'!C3"));
    // A5 has neither a value nor a link, so cellLink gives no value.
    EXPECT_EQ(r.cellLink(5, 1), std::nullopt);
    EXPECT_EQ(r.cellValue(1, 1).plainText(), q("官网"));
    // The note's text keeps its newline and special characters through the comments part.
    EXPECT_EQ(r.note(1, 2), (CellNote{q("第一条备注\n第二行 <&>"), q("张三")}));
    EXPECT_EQ(r.note(5, 3), (CellNote{q("another"), QString()}));
    EXPECT_EQ(r.note(1, 1), std::nullopt);

    // The schema check comes last, so a missing validator skips the test only after the other
    // checks have run.
    auto errors = test::schemaErrors(*bytes);
    if (!errors)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available");
    EXPECT_TRUE(errors->isEmpty()) << errors->join(u'\n').toStdString();
}

TEST(LinksAndNotes, AddedToASheetThatAlreadyCarriesThem)
{
    // The annotated workbook is saved and reloaded first, so the sheet's links and notes come from
    // a file before they are changed and added to.
    auto first = saveWorkbook(annotatedWorkbook());
    ASSERT_TRUE(first.has_value());
    auto loaded = loadWorkbook(*first);
    ASSERT_TRUE(loaded.has_value());
    Worksheet &s = *loaded->sheetAt(0);
    s.setNote(1, 2, {q("replaced"), q("李四")}); // replaces the note the file held
    s.setNote(7, 7, {q("new one"), q("李四")});
    s.setCellValue(1, 1, CellValue::link(q("new site"), q("https://example.org/"))); // replaces the link
    s.setCellValue(9, 1, CellValue::link(q("more"), q("https://example.net/")));

    // A copy carries the notes and links too.
    Worksheet &copy = **copySheet(*loaded, s, CellValue::text(q("copy")), false);
    // The copy, taken before saving, already holds the note set after loading.
    EXPECT_EQ(copy.note(7, 7)->text, q("new one"));

    auto bytes = saveWorkbook(*loaded);
    ASSERT_TRUE(bytes.has_value());
    const QString sheet = QString::fromUtf8(part(*bytes, "xl/worksheets/sheet1.xml"));
    // There are five hyperlink elements: A1 (replaced, not doubled), A2, A3 and A4 from the file,
    // plus A9.
    EXPECT_EQ(sheet.count(q("<hyperlink ")), 5) << sheet.toStdString();
    // There is a single legacyDrawing element, although notes come both from the file and from the
    // model.
    EXPECT_EQ(sheet.count(q("<legacyDrawing ")), 1);
    auto again = loadWorkbook(*bytes);
    ASSERT_TRUE(again.has_value());
    // The sheet and its copy must read back the same notes and links.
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
    const auto all = again->sheetAt(0)->allNotes();
    // The map is keyed by (row, column) and holds B1, C5 and G7.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at({1, 2}).text, q("replaced"));
    EXPECT_EQ(all.at({5, 3}).text, q("set later"));
    EXPECT_EQ(all.at({7, 7}).author, q("李四"));
    // These bytes were saved before C5's note was set again. They hold one Note box per noted
    // cell: B1, C5 and G7.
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
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        TOLVANE_SKIP_MISSING("python3-openpyxl not available");
    auto bytes = saveWorkbook(annotatedWorkbook());
    ASSERT_TRUE(bytes.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annotated.xlsx"));
    // openpyxl reads from a file path, so the saved bytes are written to a temporary file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*bytes);
    f.close();
    // For each listed cell, the script prints its value, its hyperlink target and location, and
    // its note text and author as JSON. Python's None becomes null.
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
    // openpyxl reports locations as written in the file, without the '#' that cellLink adds.
    EXPECT_EQ(o[q("A1")].toObject()[q("value")].toString(), q("官网"));
    EXPECT_EQ(o[q("A1")].toObject()[q("target")].toString(), q("https://example.com/a?b=1&c=2"));
    EXPECT_EQ(o[q("A2")].toObject()[q("location")].toString(), q("'Data 2024'!B2"));
    EXPECT_EQ(o[q("A3")].toObject()[q("target")].toString(), q("mailto:office@example.com"));
    EXPECT_EQ(o[q("A4")].toObject()[q("location")].toString(), q("'Data 2024'!C3"));
    EXPECT_EQ(o[q("B1")].toObject()[q("note")].toString(), q("第一条备注\n第二行 <&>"));
    EXPECT_EQ(o[q("B1")].toObject()[q("author")].toString(), q("张三"));
    EXPECT_EQ(o[q("C5")].toObject()[q("note")].toString(), q("another"));
}

// Run with the interop label: openpyxl reads a loaded file's links and notes after a resave in
// which one note was removed (the range link covers A3 and B3).
TEST(InteropLinksAndNotes, OpenpyxlReadsALoadedFileAfterResave)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        TOLVANE_SKIP_MISSING("python3-openpyxl not available");
    auto loaded = loadWorkbook(fileWithLinksAndNotes());
    ASSERT_TRUE(loaded.has_value());
    // The note at C2 is removed before saving, so openpyxl must see only B3's note.
    ASSERT_TRUE(loaded->sheetAt(0)->removeNote(2, 3));
    auto bytes = saveWorkbook(*loaded);
    ASSERT_TRUE(bytes.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("resaved.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*bytes);
    f.close();
    const QString script = QStringLiteral(R"(
import json, sys, warnings
warnings.filterwarnings("ignore")
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {"links": sorted(c.coordinate for row in ws.iter_rows() for c in row if c.hyperlink)}
for ref in ("A1", "B1", "C1", "A2", "C2", "B3"):
    c = ws[ref]
    out[ref] = {"value": c.value,
                "target": c.hyperlink.target if c.hyperlink else None,
                "location": c.hyperlink.location if c.hyperlink else None,
                "note": c.comment.text if c.comment else None}
print(json.dumps(out))
)");
    QProcess py;
    py.start(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    auto cell = [&](const char *ref) { return o[q(ref)].toObject(); };
    QStringList links;
    for (const QJsonValue &v : o[q("links")].toArray())
        links << v.toString();
    // The coordinates come sorted. A3 and B3 both appear, since the range link A3:B3 covers each
    // of them, and B2 keeps its link that has both an address and a place.
    EXPECT_EQ(links, (QStringList{q("A1"), q("A2"), q("A3"), q("B1"), q("B2"), q("B3"), q("C1")}));
    EXPECT_EQ(cell("A1")[q("value")].toString(), q("官网"));
    EXPECT_EQ(cell("A1")[q("target")].toString(), q("https://example.com/?a=1&b=2"));
    EXPECT_EQ(cell("B1")[q("location")].toString(), q("Sheet1!C2"));
    // C1 stays the number 42 and keeps its external link.
    EXPECT_EQ(cell("C1")[q("value")].toDouble(), 42.0);
    EXPECT_EQ(cell("C1")[q("target")].toString(), q("https://example.com/n"));
    EXPECT_EQ(cell("A2")[q("target")].toString(), q("https://example.com/t"));
    // C2's removed note reads as null, while B3's note is still there.
    EXPECT_TRUE(cell("C2")[q("note")].isNull());
    EXPECT_EQ(cell("B3")[q("note")].toString(), q("第二条"));
}
