/*
 * Checks the package checker through test::packageProblems. A sound one-sheet fixture with
 * hyperlink relationships passes, and so does a freshly saved blank workbook. Packages changed by
 * withPart in a single part must each report a given fault text. withPart rebuilds the archive
 * with one entry replaced, added or dropped, so each faulty case differs from the linked package
 * in just that part. A second test loads and saves a sheet whose relationships target a location
 * and an external address, and checks that their text survives two round trips with no faults.
 */
#include "core/xlsx/PackageCheck.h"
#include "core/xlsx/XlsxFixture.h"

#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The fixture package with one part replaced (or added, or removed when `bytes` is null).
QByteArray withPart(const QByteArray &package, const QString &name, const std::optional<QByteArray> &bytes)
{
    auto zip = ZipArchive::read(package);
    QList<ZipEntry> entries;
    bool replaced = false;
    // Entries keep their archive order. A matching entry is swapped in place, or dropped by the
    // continue when `bytes` is empty.
    for (const ZipEntry &e : zip->entries()) {
        if (e.name == name) {
            replaced = true;
            if (bytes)
                entries.append({name, *bytes, true});
            continue;
        }
        entries.append(e);
    }
    // A name not in the archive is appended at the end, but only when there are bytes to add.
    // Removing a part that is absent leaves the package as it was.
    if (!replaced && bytes)
        entries.append({name, *bytes, true});
    return *ZipArchive::write(entries);
}

// rId1 targets a cell inside the workbook and rId2 an external address. Neither names a part, so
// the checker must not look for a file behind either.
const QByteArray sheetRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"#Sheet1!A1\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>"
    "</Relationships>";

} // namespace

// The checker itself: a sound package passes, and each kind of fault is found.
TEST(PackageCheck, FindsEachKindOfFault)
{
    const QByteArray sound = test::oneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
        "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/><hyperlink ref=\"A2\" r:id=\"rId2\"/></hyperlinks>");
    // The sheet in `sound` refers to rId1 and rId2 but has no relationships part. It becomes
    // fault-free only once sheetRels is added here.
    const QByteArray linked = withPart(sound, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), sheetRels);
    EXPECT_EQ(test::packageProblems(linked), QStringList()) << "fragment and external targets name no part";
    auto saved = saveWorkbook(makeBlankWorkbook());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(test::packageProblems(*saved), QStringList());

    // Each case needs only to contain its fragment among the reported faults, so further faults
    // that a removal causes do not fail it.
    const struct {
        const char *what;
        QByteArray package;
        const char *fault; // a piece of the expected fault text
    } cases[] = {
        {"id without relationship", sound, "refers to the undeclared relationship rId1"},
        {"target missing", withPart(linked, QStringLiteral("xl/styles.xml"), std::nullopt),
         "points at the missing part styles.xml"},
        {"override for a missing part", withPart(linked, QStringLiteral("xl/sharedStrings.xml"), std::nullopt),
         "override for the missing part /xl/sharedStrings.xml"},
        {"part without content type", withPart(linked, QStringLiteral("xl/media/image1.png"), QByteArray("png")),
         "xl/media/image1.png: no content type"},
        {"rels of a missing part", withPart(linked, QStringLiteral("xl/_rels/gone.xml.rels"), sheetRels),
         "relationships of the missing part xl/gone.xml"},
        {"id declared twice",
         withPart(linked, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                  QByteArray(sheetRels).replace("rId2", "rId1")),
         "the id rId1 is declared twice"},
        {"not a package", QByteArray("plain text"), "not a readable package"},
    };
    for (const auto &c : cases) {
        const QStringList problems = test::packageProblems(c.package);
        EXPECT_TRUE(problems.join(u'\n').contains(QString::fromUtf8(c.fault)))
            << c.what << ": " << problems.join(u'\n').toStdString();
    }
}

// Relationships whose target is not a part (an internal hyperlink "#Sheet!A1" written without
// TargetMode) survive a load and save verbatim, so that the ids that refer to them still resolve.
TEST(PackageCheck, NonPartTargetsAreKeptVerbatim)
{
    // This is the linked fixture of the first test, built again here, so the saved result can be
    // checked against a package that starts with no faults.
    const QByteArray source = withPart(
        test::oneSheet(
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
            "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/><hyperlink ref=\"A2\" r:id=\"rId2\"/></hyperlinks>"),
        QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), sheetRels);
    auto workbook = loadWorkbook(source);
    ASSERT_TRUE(workbook.has_value());
    auto saved = saveWorkbook(*workbook);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(test::packageProblems(*saved), QStringList());
    auto zip = ZipArchive::read(*saved);
    const ZipEntry *rels = zip->find(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
    ASSERT_NE(rels, nullptr);
    // The relationship must reappear with no TargetMode added, or the hyperlink ref r:id="rId1"
    // would no longer resolve the same way.
    EXPECT_TRUE(rels->data.contains(
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"#Sheet1!A1\"/>"))
        << rels->data.toStdString();
    EXPECT_TRUE(rels->data.contains("Target=\"https://example.com/\" TargetMode=\"External\""));
    // And again after a second round.
    auto again = saveWorkbook(*loadWorkbook(*saved));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(test::packageProblems(*again), QStringList());
}
