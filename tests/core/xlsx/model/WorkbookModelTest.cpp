/*
 * Tests the workbook model. It covers the rules for sheet names (refusal reasons, cutting to 31
 * units, case-insensitive duplicates), how sheet numbers are handed out and reused, and reading
 * and writing merged cells through their master. It also covers copying sheets across workbooks
 * and rows across sheets under placement rules, placing cell images as DISPIMG formulas, and the
 * print areas written to workbook.xml. Most tests end with `reload`, which saves to bytes and
 * loads again so that what the model holds can be compared with what the file keeps.
 */
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"

#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QImage>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

CellValue text(const char *s)
{
    return CellValue::text(QString::fromUtf8(s));
}

// Saves and loads again; a failure at either step is recorded as a non-fatal test failure with its
// message, and an empty Workbook is returned so the caller can go on.
Workbook reload(const Workbook &workbook)
{
    auto bytes = saveWorkbook(workbook);
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message.toStdString());
    auto loaded = loadWorkbook(bytes ? *bytes : QByteArray());
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message.toStdString());
    return loaded ? std::move(*loaded) : Workbook();
}

// A solid red RGB32 image encoded as PNG in memory; its pixel size determines the image extents
// the tests expect.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each case gets a fresh blank workbook plus a sheet named "other", so a refusal can be seen as
// that name staying put, and "SHEET1" clashes with the blank workbook's "Sheet1".
TEST(SheetNames, RulesApplyInOrder)
{
    using R = SheetNameError::Reason;
    struct Case {
        CellValue name;
        std::optional<R> refused; // none: accepted
        const char *finalName;
    };
    // Accepted names are cut to 31 UTF-16 units: the 40-digit name keeps
    // "0123456789012345678901234567890". In the emoji case, 29 digits plus the apostrophe fill 30
    // units, the cut splits the two-unit emoji, and dropping its half and then the apostrophe
    // leaves 29 digits.
    const QList<Case> cases = {
        {CellValue::number(1), R::NotText, ""},
        {CellValue::date(45292), R::NotText, ""},
        {text(""), R::Empty, ""},
        {text("History"), R::Reserved, ""},
        {text("history"), R::Reserved, ""}, // reserved in any letter case
        {text("HISTORY"), R::Reserved, ""},
        {text("a\x01"
              "b"),
         R::ControlCharacter, ""}, // never silently dropped by the writer
        {text("a\tb"), R::ControlCharacter, ""},
        {text("line\nbreak"), R::ControlCharacter, ""},
        {text("Histories"), std::nullopt, "Histories"},
        {text("a/b"), R::ForbiddenCharacter, ""},
        {text("why?"), R::ForbiddenCharacter, ""},
        {text("[x]"), R::ForbiddenCharacter, ""},
        {text("'quoted"), R::Apostrophe, ""},
        {text("quoted'"), R::Apostrophe, ""},
        {text("SHEET1"), R::Duplicate, ""},
        {text("一班"), std::nullopt, "一班"},
        {text("it's fine"), std::nullopt, "it's fine"},
        {text("0123456789012345678901234567890123456789"), std::nullopt, "0123456789012345678901234567890"},
        // the cut happens before the duplicate check
        {text("Sheet1 and a long tail that gets cut"), std::nullopt, "Sheet1 and a long tail that get"},
        // a cut that ends in apostrophes drops them, so the name follows the rules again
        {text("123456789012345678901234567890'tail"), std::nullopt, "123456789012345678901234567890"},
        {text("12345678901234567890123456789''tail"), std::nullopt, "12345678901234567890123456789"},
        {text("it's 12345678901234567890123456'x"), std::nullopt, "it's 12345678901234567890123456"},
        // a cut through a surrogate pair drops its first half, then the apostrophe before it
        {text("12345678901234567890123456789'😀x"), std::nullopt, "12345678901234567890123456789"},
    };
    for (const Case &c : cases) {
        Workbook workbook = makeBlankWorkbook();
        Worksheet *sheet = workbook.addSheet(text("other")).value();
        auto result = renameSheet(sheet, c.name);
        if (c.refused) {
            ASSERT_FALSE(result.has_value()) << c.finalName;
            EXPECT_EQ(result.error().reason, *c.refused) << c.name.plainText().toStdString();
            EXPECT_EQ(sheet->name(), QStringLiteral("other"));
        } else {
            // gtest evaluates the streamed message only when the assertion fails, so `error()` is
            // called only when there is an error.
            ASSERT_TRUE(result.has_value())
                << c.name.plainText().toStdString() << " " << result.error().message.toStdString();
            EXPECT_EQ(sheet->name(), QString::fromUtf8(c.finalName));
        }
    }
}

TEST(SheetNames, RenamingToTheSameNameDoesNothingButCaseChangeIsRefused)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet *sheet = workbook.sheetAt(0);
    EXPECT_TRUE(renameSheet(sheet, text("Sheet1")).has_value());
    // The sheet clashes with its own name when only the letter case differs, so the rename is
    // refused as Duplicate.
    auto changed = renameSheet(sheet, text("SHEET1"));
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().reason, SheetNameError::Reason::Duplicate);
    EXPECT_EQ(sheet->name(), QStringLiteral("Sheet1"));
}

TEST(Workbook, AddSheetTakesTheLowestFreeNumber)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet *two = *workbook.addSheet();
    Worksheet *three = *workbook.addSheet();
    // Unnamed sheets are named "sheet" plus their number, in lower case, unlike the blank
    // workbook's "Sheet1".
    EXPECT_EQ(two->name(), QStringLiteral("sheet2"));
    EXPECT_EQ(three->sheetNumber(), 3);
    workbook.removeSheet(two);
    Worksheet *again = *workbook.addSheet();
    // Removing sheet 2 freed its number, and the lowest free number is taken; the listed order
    // still puts the new sheet last.
    EXPECT_EQ(again->sheetNumber(), 2);
    EXPECT_EQ(again->name(), QStringLiteral("sheet2"));
    QStringList order;
    for (Worksheet *s : sheetsInOrder(workbook))
        order.append(s->name());
    EXPECT_EQ(order, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("sheet3"), QStringLiteral("sheet2")}));
    // A refused name adds nothing.
    EXPECT_FALSE(workbook.addSheet(text("sheet3")).has_value());
    EXPECT_EQ(workbook.sheetCount(), 3);
}

TEST(Workbook, SheetNamesAreFoundWithoutLetterCaseAfterEveryChange)
{
    // The workbook keeps its sheet names in an index: renaming, removing and adding must keep
    // it in step with the sheets, so that freed names and numbers can be taken again.
    Workbook workbook = makeBlankWorkbook();
    Worksheet *alpha = *workbook.addSheet(text("Alpha"));
    Worksheet *greek = *workbook.addSheet(text("ΣΊΣΥΦΟΣ"));
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("alpha")), alpha);
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("σίσυφος")), greek); // final sigma folds like sigma
    // A plain final sigma folds to the same name as ΣΊΣΥΦΟΣ, so it counts as a duplicate.
    EXPECT_EQ(workbook.addSheet(text("σίσυφοσ")).error().reason, SheetNameError::Reason::Duplicate);

    ASSERT_TRUE(renameSheet(alpha, text("Beta")));
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("ALPHA")), nullptr);
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("beta")), alpha);
    EXPECT_EQ(workbook.addSheet(text("BETA")).error().reason, SheetNameError::Reason::Duplicate);
    Worksheet *again = *workbook.addSheet(text("alpha")); // the old name is free again
    // Sheet1, Alpha and the Greek sheet hold numbers 1–3, so the next one is 4.
    EXPECT_EQ(again->sheetNumber(), 4);

    const int freed = greek->sheetNumber();
    workbook.removeSheet(greek);
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("ΣΊΣΥΦΟΣ")), nullptr);
    Worksheet *reused = *workbook.addSheet(text("ΣΊΣΥΦΟΣ"));
    EXPECT_EQ(reused->sheetNumber(), freed);
    // Number 3 is taken again by the re-added Greek sheet, and 1–4 are all in use, so the next is
    // 5.
    EXPECT_EQ(workbook.addSheet().value()->sheetNumber(), 5);

    // A moved workbook finds its sheets; the one moved from has none.
    Workbook moved = std::move(workbook);
    EXPECT_EQ(moved.sheetByName(QStringLiteral("beta")), alpha);
    EXPECT_EQ(workbook.sheetByName(QStringLiteral("beta")), nullptr);
    EXPECT_EQ(moved.addSheet().value()->sheetNumber(), 6);
}

TEST(Worksheet, CoveredCellsReadAndWriteTheirMaster)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    s.setCellValue(u"B2", text("master"));
    ASSERT_TRUE(s.merge(*MergedRange::parse(u"B2:C3")).has_value());
    EXPECT_EQ(s.cellValue(u"C3").plainText(), QStringLiteral("master"));
    // Writing to a covered cell goes to the master B2; C3 stays stored with an empty value.
    s.setCellValue(3, 3, text("new"));
    EXPECT_EQ(s.cellValue(u"B2").plainText(), QStringLiteral("new"));
    EXPECT_TRUE(s.findCell(3, 3)->value.isEmpty());
    EXPECT_FALSE(s.merge(*MergedRange::parse(u"C3:D4")).has_value()) << "overlapping merge accepted";
    EXPECT_FALSE(s.merge(*MergedRange::parse(u"E5")).has_value()) << "one-cell merge accepted";
    EXPECT_TRUE(s.rowHasValues(3)) << "a covered cell counts as a value";
    // Unmerging through the covered cell C3 leaves C3 empty and the master's value in B2.
    EXPECT_TRUE(s.unmerge(3, 3));
    EXPECT_TRUE(s.cellValue(u"C3").isEmpty());
    EXPECT_EQ(s.cellValue(u"B2").plainText(), QStringLiteral("new"));
    EXPECT_FALSE(s.unmerge(3, 3));
    QList<CellValue> row = s.rowValues(2);
    // Row 2 reads through column B, where the master is, and column A is empty.
    ASSERT_EQ(row.size(), 2);
    EXPECT_TRUE(row[0].isEmpty());
}

TEST(Worksheet, MergeStylesCoveredCellsLikeTheMaster)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    CellStyle thick = workbook.styles().style(0);
    thick.border.left.style = QStringLiteral("thick");
    CellStyle dotted = workbook.styles().style(0);
    dotted.border.bottom.style = QStringLiteral("dotted");
    const int a = workbook.styles().indexOf(thick);
    const int b = workbook.styles().indexOf(dotted);
    ASSERT_NE(a, b);
    // `indexOf` finds an existing record for an equal style instead of adding another.
    EXPECT_EQ(workbook.styles().indexOf(thick), a) << "equal looks must share one record";
    s.setCellStyle(1, 1, a);
    for (int c = 2; c <= 3; ++c)
        s.setCellStyle(1, c, b);
    s.setCellStyle(2, 2, b);
    ASSERT_TRUE(s.merge(*MergedRange::parse(u"A1:C2")).has_value());
    // After the merge all six cells carry the master's style `a`, including those set to `b`
    // beforehand.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(s.cellStyle(r, c), a) << r << "," << c;
}

TEST(CopySheet, HiddenSheetBecomesVisibleWithMergesDatesAndStyles)
{
    Workbook source = makeBlankWorkbook();
    Worksheet &s = *source.sheetAt(0);
    s.setState(SheetState::Hidden);
    CellStyle bold = source.styles().style(0);
    bold.font.bold = true;
    bold.fill.patternType = QStringLiteral("solid");
    bold.fill.foreground = StyleColor{StyleColor::Kind::Rgb, 0xFFFF0000};
    const int boldIndex = source.styles().indexOf(bold);
    CellStyle date = source.styles().style(0);
    date.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int dateIndex = source.styles().indexOf(date);
    s.setCellValue(1, 1, text("标题"));
    s.setCellStyle(1, 1, boldIndex);
    s.setCellStyle(2, 3, boldIndex + 0);
    (void)s.merge(*MergedRange::parse(u"A1:C2"));
    s.setCellValue(3, 1, CellValue::date(45292));
    s.setCellStyle(3, 1, dateIndex);
    s.setColumnWidth(2, 30);
    s.setRowHeight(3, 40);
    s.setPrintArea(QStringLiteral("$A$1:$C$3"));

    // Into another workbook that uses the 1904 date system and has other styles.
    Workbook target = makeBlankWorkbook();
    target.setDate1904(true);
    CellStyle italic = target.styles().style(0);
    italic.font.italic = true;
    // Adds a style to the target so its style table differs from the source's, and copied style
    // indices cannot match by chance.
    target.styles().indexOf(italic);
    auto copied = copySheet(target, s, text("副本"), false);
    ASSERT_TRUE(copied.has_value());
    Worksheet &c = **copied;
    EXPECT_EQ(c.state(), SheetState::Visible);
    EXPECT_EQ(c.mergedRanges(), (QList<MergedRange>{*MergedRange::parse(u"A1:C2")}));
    // Read through the target's table, since the copied style index belongs to the target; B2 is
    // covered and reports the master's bold style.
    CellStyle copiedStyle = target.styles().style(c.cellStyle(2, 2));
    EXPECT_TRUE(copiedStyle.font.bold);
    EXPECT_EQ(copiedStyle.fill.foreground.argb, 0xFFFF0000u);
    EXPECT_EQ(c.cellValue(3, 1).kind(), CellValue::Kind::Date);
    // The date shows the same text although the target uses the 1904 date system.
    EXPECT_EQ(target.displayedText(c, 3, 1), QStringLiteral("2024-01-01"));
    EXPECT_EQ(c.columnWidth(2), 30.0);
    EXPECT_EQ(c.rowHeight(3), 40.0);
    EXPECT_EQ(c.printArea(), QStringLiteral("$A$1:$C$3"));

    // Everything survives saving and loading the target.
    Workbook again = reload(target);
    Worksheet *r = again.sheetByName(QStringLiteral("副本"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(again.displayedText(*r, 3, 1), QStringLiteral("2024-01-01"));
    EXPECT_TRUE(again.styles().style(r->cellStyle(2, 3)).font.bold);
    EXPECT_EQ(r->printArea(), QStringLiteral("$A$1:$C$3"));
    // A refused name leaves the target unchanged.
    EXPECT_FALSE(copySheet(target, s, text("副本"), false).has_value());
    EXPECT_EQ(target.sheetCount(), 2);
}

TEST(CopyRowInto, MergesRebuiltByTheRule)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &src = *workbook.sheetAt(0);
    src.setCellValue(1, 1, text("a"));
    (void)src.merge(*MergedRange::parse(u"A1:C1"));
    src.setCellValue(2, 1, text("x"));
    src.setCellValue(3, 2, text("y"));
    (void)src.merge(*MergedRange::parse(u"A2:A3"));
    src.setRowHeight(1, 25);
    Worksheet &dst = **workbook.addSheet(text("dst"));

    copyRowInto(dst, 1, src, 1, samePositionsRule());
    EXPECT_EQ(dst.mergedRanges(), (QList<MergedRange>{*MergedRange::parse(u"A1:C1")}));
    EXPECT_EQ(dst.cellValue(1, 3).plainText(), QStringLiteral("a"));
    EXPECT_EQ(dst.rowHeight(1), 25.0);

    // Same offset: a vertical merge moved down by 10 rows.
    copyRowInto(dst, 12, src, 2, sameOffsetRule(10));
    // The range A2:A3 appears as A12:A13 once both of its rows have been copied with the offset.
    copyRowInto(dst, 13, src, 3, sameOffsetRule(10));
    EXPECT_TRUE(dst.mergedRangeAt(13, 1).has_value());
    EXPECT_EQ(dst.mergedRangeAt(13, 1)->toString(), QStringLiteral("A12:A13"));
    EXPECT_EQ(dst.cellValue(13, 2).plainText(), QStringLiteral("y"));

    // Relative with the master at or above the header: no merge, the value stays.
    copyRowInto(dst, 21, src, 3, relativeRule(20));
    EXPECT_FALSE(dst.mergedRangeAt(21, 1).has_value());
    // A21 holds "x", the master's value read through the covered source cell A3.
    EXPECT_EQ(dst.cellValue(21, 1).plainText(), QStringLiteral("x"));
}

TEST(CopyRowInto, SharedFormulaFollowersGetTheirOwnText)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &src = *workbook.sheetAt(0);
    src.setCellValue(1, 2,
                     CellValue::sharedFormula(QStringLiteral("A1*2"), FormulaShare::Shared, QStringLiteral("B1:B3"), 0,
                                              CellValue::number(2)));
    src.setCellValue(3, 2,
                     CellValue::sharedFormula(QString(), FormulaShare::Shared, QString(), 0, CellValue::number(6)));
    Worksheet &dst = **workbook.addSheet(text("dst"));
    copyRowInto(dst, 5, src, 3, samePositionsRule());
    CellValue v = dst.cellValue(5, 2);
    EXPECT_EQ(v.formulaShare(), FormulaShare::None);
    // Follower B3 shares the master's text "A1*2" from B1; the copy becomes a standalone formula
    // with the references moved down two rows, as from B1 to B3, and keeps its cached result 6.
    EXPECT_EQ(v.formulaText(), QStringLiteral("A3*2"));
    EXPECT_EQ(v.formulaResult().numberValue(), 6.0);
}

TEST(CellImages, PlaceReadAndRoundTrip)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    const QByteArray png = pngBytes(96, 48);
    auto name = placeCellImage(workbook, s, 2, 3, png, QStringLiteral("jpeg"));
    ASSERT_TRUE(name.has_value()) << name.error().message.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ID_[0-9A-Z]+$")).match(*name).hasMatch()) << name->toStdString();
    ASSERT_EQ(workbook.cellImages().size(), 1);
    // 914400 EMU is one inch, so 96×48 pixels give one inch by half an inch, the same as 96 pixels
    // per inch.
    EXPECT_EQ(workbook.cellImages()[0].extentCx, 914400);
    EXPECT_EQ(workbook.cellImages()[0].extentCy, 457200);
    EXPECT_EQ(workbook.cellImages()[0].relationshipId, QStringLiteral("rId1"));
    // The file extension comes from the argument "jpeg", not from the PNG bytes, and is read back
    // unchanged.
    EXPECT_EQ(workbook.cellImages()[0].target, QStringLiteral("media/image1.jpeg"));
    const CellValue cell = s.cellValue(2, 3);
    EXPECT_EQ(cell.formulaText(), QStringLiteral("_xlfn.DISPIMG(\"%1\",1)").arg(*name));
    EXPECT_EQ(cell.formulaResult().plainText(), QStringLiteral("=DISPIMG(\"%1\",1)").arg(*name));

    Workbook again = reload(workbook);
    // The image is found through the cell's cached text result, which names the image id.
    auto image = readCellImage(again, again.sheetAt(0)->cellValue(2, 3).formulaResult().plainText());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->bytes, png);
    EXPECT_EQ(image->extension, QStringLiteral("jpeg"));

    EXPECT_FALSE(readCellImage(again, QStringLiteral("no picture here")).has_value());
    EXPECT_FALSE(readCellImage(again, QStringLiteral("=DISPIMG(\"ID_NOSUCH\",1)")).has_value());

    // An unreadable image leaves the workbook as it was.
    auto bad = placeCellImage(again, *again.sheetAt(0), 1, 1, QByteArray("not an image"), QStringLiteral("png"));
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(again.media().size(), 1);
    EXPECT_EQ(again.cellImages().size(), 1);
    EXPECT_TRUE(again.sheetAt(0)->cellValue(1, 1).isEmpty());
}

TEST(CellImages, DescriptionKeptWhenRewritten)
{
    Workbook workbook = makeBlankWorkbook();
    auto name = placeCellImage(workbook, *workbook.sheetAt(0), 1, 1, pngBytes(10, 10), QStringLiteral("png"));
    ASSERT_TRUE(name.has_value());
    workbook.cellImages()[0].description = QStringLiteral("证件照 \"1\" & <2>");
    Workbook once = reload(workbook);
    // A second round trip checks that a loaded description is escaped again when written, with
    // quotes, ampersand and angle brackets intact.
    Workbook twice = reload(once);
    ASSERT_EQ(twice.cellImages().size(), 1);
    EXPECT_EQ(twice.cellImages()[0].description, QStringLiteral("证件照 \"1\" & <2>"));
    EXPECT_EQ(twice.cellImages()[0].name, *name);
}

TEST(Workbook, PrintAreasFollowSheetOrderAfterRemoval)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet *second = *workbook.addSheet(text("My Sheet"));
    Worksheet *third = *workbook.addSheet(text("it's"));
    second->setPrintArea(QStringLiteral("$A$1:$G$20"));
    third->setPrintArea(QStringLiteral("$B$2:$C$3"));
    workbook.removeSheet(workbook.sheetAt(0));
    auto bytes = saveWorkbook(workbook);
    ASSERT_TRUE(bytes.has_value());
    auto zip = ZipArchive::read(*bytes);
    ASSERT_TRUE(zip.has_value());
    const QString xml = QString::fromUtf8(zip->find(QStringLiteral("xl/workbook.xml"))->data);
    // With the first sheet removed, `localSheetId` counts the remaining sheets from 0; a name with
    // a space is quoted, and an apostrophe inside quotes is doubled.
    EXPECT_TRUE(xml.contains(QStringLiteral("localSheetId=\"0\">'My Sheet'!$A$1:$G$20<"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("localSheetId=\"1\">'it''s'!$B$2:$C$3<"))) << xml.toStdString();
    Workbook again = reload(workbook);
    EXPECT_EQ(again.sheetAt(1)->printArea(), QStringLiteral("$B$2:$C$3"));
}
