// The sheet data and shared strings of a part are read by a streaming scan when the part is
// plain UTF-8, and by the XML tree otherwise. Both readers must build the same cells: each
// case is loaded once as UTF-8 (scanned) and once declared as US-ASCII (tree), and compared.
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"

#include <QList>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Holds only a Default for the xml extension and no Override entries, enough for every part that
// package() writes.
const QByteArray contentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const QByteArray rootRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
// A single sheet, "S", which expectSameAsTree reads back as sheetAt(0).
const QByteArray workbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// Links the workbook to exactly the three parts that package() writes beside it: the sheet, the
// styles and the shared strings.
const QByteArray workbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "</Relationships>";
// There are three cell formats: 0 is plain, and 1 and 2 carry number formats 14 and 4. Styled
// cells such as G2 and H2 pass through them, while s="9" in N2 points past the last one.
const QByteArray styles =
    "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"4\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
// Has no XML declaration of its own, because package() prepends the case's declaration. It holds
// ten items, indices 0 to 9: plain, bold plus spaced run, escaped text, phonetic, CDATA, a space,
// two empties, two runs, and a prefixed item.
const QByteArray sharedStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>plain</t></si>"
    "<si><r><rPr><b/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> thin</t></r></si>"
    "<si><t>a_x000D_b &amp; &lt;c&gt; &#x4E2D;</t></si>"
    "<si><t>one</t><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh><phoneticPr fontId=\"0\"/></si>"
    "<si><t><![CDATA[<raw> & text]]></t></si>"
    "<si><t> </t></si><si><t/></si><si/>"
    "<si><r><t>A</t></r><r><t>B</t></r></si>"
    "<x:si xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:t>prefixed</x:t></x:si></sst>";

// Builds a minimal seven-part package. The same declaration heads both the sheet and the shared
// strings, so both parts take the same reading path.
QByteArray package(const QByteArray &declaration, const QByteArray &sheetInner,
                   const QByteArray &strings = sharedStrings)
{
    // The default namespace and the x prefix are bound to the same main namespace, so cases may
    // mix x:row and row freely.
    const QByteArray sheet = declaration
        + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + sheetInner + "</worksheet>";
    // Parts other than the sheet and the shared strings carry fixed declarations, so only the two
    // compared parts change between a scanned load and a tree load.
    const QList<ZipEntry> entries = {
        {QStringLiteral("[Content_Types].xml"), contentTypes, true},
        {QStringLiteral("_rels/.rels"), rootRels, true},
        {QStringLiteral("xl/workbook.xml"), workbookXml, true},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels, true},
        {QStringLiteral("xl/styles.xml"), styles, true},
        {QStringLiteral("xl/sharedStrings.xml"), declaration + strings, true},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet, true},
    };
    return *ZipArchive::write(entries);
}

// Everything the sheet holds about rows and cells, one line each.
QStringList dump(const Worksheet &sheet)
{
    QStringList out;
    // dump's lines are compared in order, so both loads must also yield rows in the same order,
    // not just the same set.
    for (const auto &[number, row] : sheet.rows()) {
        out.append(QStringLiteral("row %1 ht=%2 custom=%3 s=%4 hidden=%5 level=%6 collapsed=%7 thick=%8%9")
                       .arg(number)
                       .arg(row.height ? QString::number(*row.height) : QStringLiteral("-"))
                       .arg(row.customHeight)
                       .arg(row.style ? QString::number(*row.style) : QStringLiteral("-"))
                       .arg(row.hidden)
                       .arg(row.outlineLevel)
                       .arg(row.collapsed)
                       .arg(row.thickTop)
                       .arg(row.thickBottom));
        // Each cell line lists address, style, metadata, kind, number, text, runs with bold marks,
        // formula fields and cached result. A difference in any of these shows up in the
        // comparison.
        for (const Cell &c : row.cells) {
            const CellValue &v = c.value;
            QStringList runs;
            for (const RichTextRun &r : v.runs())
                runs.append(r.text + (r.font && r.font->bold ? QStringLiteral("(b)") : QString()));
            QStringList attributes;
            for (const auto &[n, a] : v.formulaAttributes())
                attributes.append(n + u'=' + a);
            // Kinds and formula share are printed as integers. The result prints its text directly
            // followed by its number, for example "" and 3 become "3".
            out.append(QStringLiteral(
                           "  c %1 s=%2 vm=%3 cm=%4 kind=%5 n=%6 text=[%7] runs=[%8] f=[%9] share=%10 ref=%11 si=%12 "
                           "attrs=[%13] result=%14:[%15]")
                           .arg(c.column)
                           .arg(c.style)
                           .arg(c.valueMetadata)
                           .arg(c.cellMetadata)
                           .arg(int(v.kind()))
                           .arg(v.numberValue())
                           .arg(v.plainText(), runs.join(u'|'), v.formulaText())
                           .arg(int(v.formulaShare()))
                           .arg(v.formulaRef())
                           .arg(v.formulaSharedIndex())
                           .arg(attributes.join(u','))
                           .arg(int(v.formulaResult().kind()))
                           .arg(v.formulaResult().plainText() + QString::number(v.formulaResult().numberValue())));
        }
    }
    return out;
}

// Loads `inner` as the sheet (with `strings` as the shared strings) once scanned (UTF-8) and
// once through the tree (US-ASCII) and expects the same sheet.
void expectSameAsTree(const char *what, const QByteArray &inner, int cellsAtLeast,
                      const QByteArray &strings = sharedStrings)
{
    // The UTF-8 declaration, with standalone and a CRLF after it, sends both parts to the
    // streaming scan. The US-ASCII one at 505 sends them to the tree.
    auto scanned =
        loadWorkbook(package("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", inner, strings));
    auto tree = loadWorkbook(package("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", inner, strings));
    ASSERT_TRUE(scanned.has_value()) << what << ": " << scanned.error().message.toStdString();
    ASSERT_TRUE(tree.has_value()) << what << ": " << tree.error().message.toStdString();
    // Both loads succeeded above, so sheetAt(0) is the single sheet "S" of each.
    const Worksheet &a = *scanned->sheetAt(0), &b = *tree->sheetAt(0);
    const QStringList dumped = dump(a);
    // dump gives one line per row plus one per cell, so cellsAtLeast guards against a case where
    // both readers agree on reading nothing.
    EXPECT_GE(dumped.size(), cellsAtLeast) << what;
    // The equality check always runs. The joined-text comparison repeats it only for dumps under
    // 200 lines, giving a readable diff without printing the huge dumps of the large cases.
    EXPECT_TRUE(dumped == dump(b)) << what;
    if (dumped != dump(b) && dumped.size() < 200)
        EXPECT_EQ(dumped.join(u'\n').toStdString(), dump(b).join(u'\n').toStdString()) << what;
    EXPECT_EQ(a.mergedRanges(), b.mergedRanges()) << what;
    EXPECT_EQ(a.columnRuns(), b.columnRuns()) << what;
    EXPECT_EQ(a.dimensionAsRead(), b.dimensionAsRead()) << what;
    // Fragments are compared by count only, not by content.
    EXPECT_EQ(a.fragments().size(), b.fragments().size()) << what;
}

} // namespace

TEST(SheetDataScan, ReadsTheSameCellsAsTheTree)
{
    struct Case {
        const char *what;
        QByteArray inner;
        int cellsAtLeast; // guards against a case that reads nothing at all
    };
    // For "every value kind", the 2 rows and 28 cells give 30 dump lines if every cell is kept,
    // which is above its floor of 29. Indices 99, -1 and a missing v probe shared-string
    // references out of range.
    const QList<Case> cases = {
        {"every value kind",
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
         "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c><c r=\"F1\" t=\"s\"><v>5</v></c><c r=\"G1\" t=\"s\"><v>6</v></c>"
         "<c r=\"H1\" t=\"s\"><v>7</v></c><c r=\"I1\" t=\"s\"><v>8</v></c><c r=\"J1\" t=\"s\"><v>9</v></c><c r=\"K1\" t=\"s\"><v>99</v></c>"
         "<c r=\"L1\" t=\"s\"><v>-1</v></c><c r=\"M1\" t=\"s\"/></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"b\"><v>0</v></c><c r=\"C2\" t=\"e\"><v> #N/A </v></c>"
         "<c r=\"D2\" t=\"d\"><v>2024-03-01T12:00:00</v></c><c r=\"E2\" t=\"d\"><v>13:30:00</v></c><c r=\"F2\" t=\"d\"><v>nonsense</v></c>"
         "<c r=\"G2\" s=\"1\"><v>45292.5</v></c><c r=\"H2\" s=\"2\"><v>1e3</v></c><c r=\"I2\"><v> 12 </v></c><c r=\"J2\"><v>abc</v></c>"
         "<c r=\"K2\"><v></v></c><c r=\"L2\" t=\"str\"><v/></c><c r=\"M2\" t=\"str\"><v>x_x0009_y</v></c><c r=\"N2\" s=\"9\"><v>5</v></c>"
         "<c r=\"O2\" t=\"n\" vm=\"1\" cm=\"2\"><v>-0.25</v></c></row></sheetData>",
         29},
        {"inline strings",
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>inline</t></is></c>"
         "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"9\"/></rPr><t>rich</t></r><r><t>er</t></r></is></c>"
         "<c r=\"C1\" t=\"inlineStr\"><v>from v</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>a &amp; b</t></is><v>ignored</v></c>"
         "<c r=\"E1\" t=\"inlineStr\"/></row></sheetData>",
         5},
        {"formulas",
         "<sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(B1:C1)</f><v>3</v></c>"
         "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>6</v></c><c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>8</v></c>"
         "<c r=\"D1\" t=\"str\"><f aca=\"1\" ca=\"1\">IF(A1&gt;1,\"a&amp;b\",\"\")</f><v>a&amp;b</v></c>"
         "<c r=\"E1\"><f t=\"array\" ref=\"E1:E2\">{1;2}</f><v>1</v></c><c r=\"F1\" t=\"b\"><f>TRUE()</f><v>1</v></c>"
         "<c r=\"G1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"H1\"><f t=\"shared\">A1</f></c>"
         "<c r=\"I1\"><f t=\"dataTable\" ref=\"I1:I2\" dt2D=\"0\" r1=\"A1\"/></c></row></sheetData>",
         9},
        {"addresses, order and repeats",
         "<sheetData><row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>"
         "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c r=\"A5\"><v>1</v></c><c r=\"C5\"><v>33</v></c></row>"
         "<row r=\"4\"><c r=\"$B$4\"><v>2</v></c><c r=\"XFE4\"><v>7</v></c><c r=\"AAAA4\"><v>8</v></c><c r=\"b\"><v>9</v></c></row>"
         "<row><c r=\"7\"><v>1</v></c></row><row r=\"1048577\"><c><v>1</v></c></row><row r=\"5\"><c r=\"B5\"><v>22</v></c></row>"
         "<row r=\"9\"/><row r=\" 12\"><c r=\"A12\" s=\" 1\"><v>1</v></c></row></sheetData>",
         15},
        {"row settings",
         "<sheetData><row r=\"1\" ht=\"30.5\" customHeight=\"1\" s=\"1\" customFormat=\"1\" hidden=\"true\" outlineLevel=\"2\" "
         "collapsed=\"on\" thickTop=\"1\" thickBot=\"1\"><c r=\"A1\"><v>1</v></c></row>"
         "<row r=\"2\" s=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\" s=\"7\" customFormat=\"1\" ht=\" 12 \"/>"
         "<row r=\"4\" customFormat=\"0\" s=\"1\" hidden=\"0\"/></sheetData>",
         2},
        {"text forms and prefixes",
         "<sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"str\"><x:v>pre</x:v></x:c><c r=\"B1\"><v><!-- note -->12</v></c>"
         "<c r=\"C1\" t=\"str\"><v><![CDATA[<x> & y]]></v></c><c r=\"D1\"><v>&#49;&#x32;</v></c><c r=\"E1\" t=\"str\"><v>a\r\nb</v></c>"
         "<c r=\"F1\" t=\"str\"><v> </v></c><c r=\"G1\"><extLst/><v>4</v></c></x:row><other><c r=\"A9\"><v>1</v></c></other>"
         "<row r=\"2\"><other><c r=\"B2\"><v>1</v></c></other><c r=\"C2\"><v>3</v><v>4</v></c></row></sheetData>",
         8},
        {"settings around the data",
         "<dimension ref=\"A1:B2\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
         "<cols><col min=\"1\" max=\"2\" width=\"12\" customWidth=\"1\"/></cols><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
         "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>",
         2},
        {"a value the scan leaves to the tree",
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"&#115;\"><v>0</v></c></row></sheetData>", 1},
    };
    for (const Case &c : cases)
        expectSameAsTree(c.what, c.inner, c.cellsAtLeast);
}

// Large sheet data is read in two halves at once, split at a row near the middle. Whatever
// stands there, the cells must be those one pass (and the tree) reads.
TEST(SheetDataScan, LargeSheetDataReadInHalvesMatchesTheTree)
{
    // Rows [from, to] of ten cells of every common kind; `numbered` false leaves out r.
    auto rows = [](int from, int to, bool numbered, const QByteArray &prefix = QByteArray()) {
        // Each row holds ten cells of different kinds, so it gives eleven dump lines. For example,
        // 8000 rows give 88000 lines, far above the default floor of n.
        QByteArray out;
        for (int r = from; r <= to; ++r) {
            const QByteArray n = QByteArray::number(r);
            const QByteArray c = "<" + prefix + "c";
            const QByteArray v = "<" + prefix + "v>";
            const QByteArray ve = "</" + prefix + "v>";
            const QByteArray ce = "</" + prefix + "c>";
            // Every fifth row, for example 5 and 10, gets a custom height, so row attributes also
            // cross the split.
            out += "<" + prefix + "row" + (numbered ? " r=\"" + n + "\"" : QByteArray())
                + (r % 5 == 0 ? " ht=\"20\" customHeight=\"1\"" : "") + ">";
            // r % 9 stays within 0 to 8, inside the ten-item shared string table. For example, row
            // 20 refers to item 2.
            out += c + " t=\"s\">" + v + QByteArray::number(r % 9) + ve + ce;
            out += c + ">" + v + n + ve + ce;
            // Row 1234 gives the value 40234.25 under cell format 1.
            out += c + " s=\"1\">" + v + QByteArray::number(40000 + r % 1000) + ".25" + ve + ce;
            out += c + " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t>行" + n + " &amp; x</" + prefix + "t></"
                + prefix + "is>" + ce;
            out += c + "><" + prefix + "f>B" + n + "*2</" + prefix + "f>" + v + QByteArray::number(2 * r) + ve + ce;
            out += c + " t=\"b\">" + v + (r % 2 ? "1" : "0") + ve + ce;
            out += c + " t=\"str\">" + v + "a&lt;b" + n + ve + ce;
            out += c + " t=\"e\">" + v + "#N/A" + ve + ce;
            out += c + " s=\"2\">" + v + "-" + n + "e-3" + ve + ce;
            // Only the tenth cell names its address, column M. The first nine are placed by
            // position.
            out += c + " r=\"M" + n + "\">" + v + "9" + ve + ce;
            out += "</" + prefix + "row>";
        }
        return out;
    };
    const int n = 8000; // well over the size that is split
    // These 400 rows are only ever placed inside a comment or CDATA. A split that lands among them
    // must not read them as rows.
    const QByteArray rowTags = rows(1, 400, true);
    struct Case {
        const char *what;
        QByteArray inner;
        int linesAtLeast = n; // rows and cells read: guards against a case that reads little
    };
    // Each case puts something unusual where the split point may fall. "a row repeated across the
    // middle" has row 4000 in both halves, and "text between rows" puts stray text before row
    // 3600.
    const QList<Case> cases = {
        {"numbered rows", "<sheetData>" + rows(1, n, true) + "</sheetData>"},
        {"rows without numbers after the middle",
         "<sheetData>" + rows(1, n / 2, true) + rows(n / 2 + 1, n, false) + "</sheetData>"},
        {"the later rows first", "<sheetData>" + rows(n / 2 + 1, n, true) + rows(1, n / 2, true) + "</sheetData>"},
        {"a row repeated across the middle",
         "<sheetData>" + rows(1, n / 2, true) + rows(n / 2, n, true) + "</sheetData>"},
        {"rows in a comment at the middle",
         "<sheetData>" + rows(1, n / 2, true) + "<!--" + rowTags + "-->" + rows(n / 2 + 1, n, true) + "</sheetData>"},
        {"rows in a CDATA value at the middle",
         "<sheetData>" + rows(1, n / 2, true) + "<row r=\"" + QByteArray::number(n / 2 + 1)
             + "\"><c t=\"str\"><v><![CDATA[" + rowTags + "]]></v></c></row>" + rows(n / 2 + 2, n, true)
             + "</sheetData>"},
        {"numbering that runs past the last row",
         "<sheetData>" + rows(1, 100, true) + "<row r=\"1048576\"><c><v>1</v></c></row>" + rows(1, n, false)
             + "</sheetData>",
         1000},
        {"prefixed elements",
         "<x:sheetData>" + rows(1, n, true, "x:")
             + "</x:sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"},
        {"white space between rows",
         "<sheetData>\n  " + rows(1, n, true).replace("</row>", "</row>\n  ") + "</sheetData>"},
        {"text between rows",
         "<sheetData>" + rows(1, n, true).replace("</row><row r=\"3600\"", "</row>stray<row r=\"3600\"")
             + "</sheetData>"},
        {"settings after the data",
         "<sheetData>" + rows(1, n, true)
             + "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
               "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"},
        {"a second sheetData",
         "<sheetData>" + rows(1, n, true) + "</sheetData><sheetData><row r=\"1\"><c><v>5</v></c></row></sheetData>"},
    };
    for (const Case &c : cases) {
        ASSERT_GT(c.inner.size(), 2 << 20) << c.what;
        expectSameAsTree(c.what, c.inner, c.linesAtLeast);
    }

    // Broken XML in the second half is refused as in one pass: the tree reader reports it.
    QByteArray broken = "<sheetData>" + rows(1, n, true) + "</sheetData>";
    ASSERT_TRUE(broken.contains("<row r=\"6001\">"));
    broken.replace("<row r=\"6001\">", "<row r=\"6001\"><c>");
    // Row 6001 now holds an unclosed c element in the second half of 8000 rows. The load must fail
    // as a single pass would, not return a partial sheet.
    EXPECT_FALSE(loadWorkbook(package("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", broken)).has_value());
}

// Large shared strings parts are read in two halves at once, split at an item near the
// middle; the strings must be those one pass (and the tree) reads, in order.
TEST(SheetDataScan, LargeSharedStringsReadInHalvesMatchTheTree)
{
    // Items [from, to]: plain, rich, with references, spaces and phonetic runs, by turns.
    auto items = [](int from, int to, const QByteArray &p = QByteArray()) {
        QByteArray out;
        for (int i = from; i <= to; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Items go by turns, with i % 4 choosing plain, rich, escaped and phonetic. For
            // example, item 6 is the escaped form "a & b 中 6".
            switch (i % 4) {
            case 0: out += "<" + p + "si><" + p + "t>王" + n + "号</" + p + "t></" + p + "si>"; break;
            case 1:
                out += "<" + p + "si><" + p + "r><" + p + "rPr><" + p + "b/></" + p + "rPr><" + p + "t>粗" + n + "</"
                    + p + "t></" + p + "r><" + p + "r><" + p + "t xml:space=\"preserve\"> 细</" + p + "t></" + p
                    + "r></" + p + "si>";
                break;
            case 2: out += "<" + p + "si><" + p + "t>a &amp; b &#x4E2D; " + n + "</" + p + "t></" + p + "si>"; break;
            default:
                out += "<" + p + "si><" + p + "t>" + n + "</" + p + "t><" + p + "rPh sb=\"0\" eb=\"1\"><" + p + "t>x</"
                    + p + "t></" + p + "rPh></" + p + "si>";
            }
        }
        return out;
    };
    // The sheet has 4500 rows of ten cells, and cell c of row r refers to item r*10+c. Each of the
    // 45000 items is therefore used exactly once, and an item read out of order changes some cell.
    const int count = 45000;
    // One cell for each item.
    QByteArray sheet = "<sheetData>";
    for (int r = 0; r < count / 10; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < 10; ++c)
            sheet += "<c t=\"s\"><v>" + QByteArray::number(r * 10 + c) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData>";
    // Declares count and uniqueCount. The "no declared count" case omits both so that neither
    // reader can rely on them.
    const QByteArray open =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"45000\" uniqueCount=\"45000\">";
    // These 2001 items are only placed inside a comment or a CDATA text, where they must not
    // become items.
    const QByteArray itemTags = items(0, 2000);
    struct Case {
        const char *what;
        QByteArray strings;
    };
    // In the CDATA case, the single CDATA item takes the place of item 22500. Items 0 to 22499
    // come before it and 22501 onward after it, so the indices stay aligned with the sheet.
    const QList<Case> cases = {
        {"items of every kind", open + items(0, count - 1) + "</sst>"},
        {"items in a comment at the middle",
         open + items(0, count / 2 - 1) + "<!--" + itemTags + "-->" + items(count / 2, count - 1) + "</sst>"},
        {"items in CDATA at the middle",
         open + items(0, count / 2 - 1) + "<si><t><![CDATA[" + itemTags + "]]></t></si>"
             + items(count / 2 + 1, count - 1) + "</sst>"},
        {"prefixed elements",
         "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items(0, count - 1, "x:")
             + "</x:sst>"},
        {"no declared count",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items(0, count - 1) + "</sst>"},
    };
    for (const Case &c : cases) {
        // 45000 items of a few dozen bytes each exceed 2 MiB. The floor of count cell lines then
        // requires every reference to be resolved by both readers.
        ASSERT_GT(c.strings.size(), 2 << 20) << c.what;
        expectSameAsTree(c.what, sheet, count, c.strings);
    }
}

TEST(SheetDataScan, SpotChecksOfScannedValues)
{
    // The declaration has a byte order mark, single quotes and a lowercase encoding name. The
    // shared strings here are the ten-item default table, so indices 1, 2, 4 and 9 pick known
    // items.
    auto wb = loadWorkbook(package(
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>",
        "<sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>2</v></c><c r=\"C2\" t=\"s\"><v>4</v></c>"
        "<c r=\"D2\"><v>&#49;&#x32;</v></c><c r=\"E2\" t=\"s\"><v>9</v></c><c r=\"F2\" t=\"s\"><v>1</v></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"));
    ASSERT_TRUE(wb.has_value()) << wb.error().message.toStdString();
    const Worksheet &s = *wb->sheetAt(0);
    // Item 2 checks that _x000D_ becomes a carriage return and that the entity and character
    // references are decoded.
    EXPECT_EQ(s.cellValue(u"B2").plainText(), QStringLiteral("a\rb & <c> 中"));
    EXPECT_EQ(s.cellValue(u"C2").plainText(), QStringLiteral("<raw> & text"));
    // Character references inside a number value are decoded before the number is read, so
    // &#49;&#x32; gives "12".
    EXPECT_EQ(s.cellValue(u"D2").numberValue(), 12.0);
    EXPECT_EQ(s.cellValue(u"E2").plainText(), QStringLiteral("prefixed"));
    // Item 1 has two runs, the first bold, so the cell keeps RichText rather than being reduced to
    // plain text.
    EXPECT_EQ(s.cellValue(u"F2").kind(), CellValue::Kind::RichText);
    EXPECT_EQ(s.mergedRanges().size(), 1);
    // Only row 2 is written, and the merge range sits outside the sheet data, so exactly one row
    // exists.
    EXPECT_EQ(s.rows().size(), 1u);
}
