/*
 * Exercises loadWorkbook and saveWorkbook on hand-built packages and on the on-disk corpus. Small
 * helpers assemble zip packages from literal parts. The load tests check that bad or damaged input
 * yields an error value with a message, and that each cell kind survives a save and reload. The
 * corpus test loads, saves and reloads each file and compares a per-sheet digest, the records and
 * the package problems. It then batches the written parts and their source counterparts through
 * xsltproc and xmllint, and fails on a written part unless the same source part fails too. The
 * save tests check compression, part and element order, the kept used range and formula cached
 * text.
 */
#include "core/TestEnvironment.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/zip/ZipArchive.h"
#include "core/xlsx/PackageCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable QString values in test messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace tolvane;

namespace {

// Both paths are fixed at build time from TOLVANE_TEST_DATA. Tests that need them skip or stop
// validating when the directories are absent.
const QString corpusDir = QStringLiteral(TOLVANE_TEST_DATA "/data/corpus");
const QString schemaDir = QStringLiteral(TOLVANE_TEST_DATA "/data/ooxml-schemas");

// An unreadable path gives an empty array, which loadWorkbook must then reject like the "empty"
// case.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each entry's third member is set to true. The compression test reads that member back as
// e.compressed.
QByteArray zipOf(const QList<std::pair<const char *, QByteArray>> &parts)
{
    QList<ZipEntry> entries;
    for (const auto &[name, data] : parts)
        entries.append({QString::fromUtf8(name), data, true});
    return *ZipArchive::write(entries);
}

// Declares only a default content type for .xml. A package built from these parts still loads, as
// the first check of BadInputGivesAnErrorValue requires.
const QByteArray contentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const QByteArray rootRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
// One sheet named S bound to rId1, which workbookRels resolves to worksheets/sheet1.xml relative
// to xl/.
const QByteArray workbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray workbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// The five parts one sheet needs to load. The error cases vary only the sheet part or drop parts.
QByteArray minimalPackage(const QByteArray &sheetXml)
{
    return zipOf({{"[Content_Types].xml", contentTypes},
                  {"_rels/.rels", rootRels},
                  {"xl/workbook.xml", workbookXml},
                  {"xl/_rels/workbook.xml.rels", workbookRels},
                  {"xl/worksheets/sheet1.xml", sheetXml}});
}

// Wraps row XML in a worksheet with the main namespace and no <dimension>, so any used range has
// to come from the cells themselves.
QByteArray sheet(const char *data)
{
    return QByteArray(
               "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>")
        + data + "</sheetData></worksheet>";
}

} // namespace

// Every case must come back as an error value carrying a non-empty message.
TEST(LoadWorkbook, BadInputGivesAnErrorValue)
{
    QByteArray valid = minimalPackage(sheet(""));
    // The valid package is checked first, so each failing case below fails because of its own
    // change and not because of the shared parts.
    ASSERT_TRUE(loadWorkbook(valid).has_value());
    // 300 << 20 appends 314,572,800 bytes of spaces to the workbook part, and the load must still
    // return an error.
    QByteArray bomb = zipOf({{"[Content_Types].xml", contentTypes},
                             {"_rels/.rels", rootRels},
                             {"xl/workbook.xml", workbookXml + QByteArray(300 << 20, ' ')}});
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The truncated case keeps the first two thirds of the valid package, which cuts off the end
    // of the zip. The broken XML case leaves <row> unclosed. The junk case puts text after the
    // root element. The entity case declares a DTD entity and uses it.
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"not a zip", QByteArray("姓名\t年龄\n张三\t20\n").repeated(20)},
        {"truncated zip", valid.left(valid.size() * 2 / 3)},
        {"zip without a workbook", zipOf({{"hello.txt", "hi"}})},
        {"broken sheet XML", minimalPackage("<worksheet><sheetData><row></sheetData>")},
        {"text after the root", minimalPackage(sheet("") + "junk")},
        {"missing sheet part",
         zipOf({{"[Content_Types].xml", contentTypes},
                {"_rels/.rels", rootRels},
                {"xl/workbook.xml", workbookXml},
                {"xl/_rels/workbook.xml.rels", workbookRels}})},
        {"entity bomb",
         minimalPackage("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">]><worksheet>&lol;</worksheet>")},
        {"zip bomb", bomb},
    };
    // ASSERT stops at the first case that loads, so later cases are checked only after the earlier
    // ones fail as expected.
    for (const Case &c : cases) {
        auto loaded = loadWorkbook(c.bytes);
        ASSERT_FALSE(loaded.has_value()) << c.what;
        EXPECT_FALSE(loaded.error().message.isEmpty()) << c.what;
    }
}

// Every file in the damaged directory must be refused, except the two name patterns handled below,
// which must load.
TEST(LoadWorkbook, DamagedCorpusFilesGiveErrorValues)
{
    QDir dir(corpusDir + QStringLiteral("/bad"));
    if (!dir.exists())
        TOLVANE_SKIP_MISSING("corpus not found");
    for (const QString &name : dir.entryList(QDir::Files)) {
        auto loaded = loadWorkbook(readFile(dir.filePath(name)));
        // A name containing ".strict." marks Strict Open XML, which must load.
        if (name.contains(QStringLiteral(".strict."))) {
            // Strict Open XML: read like a transitional workbook.
            EXPECT_TRUE(loaded.has_value()) << name.toStdString();
            continue;
        }
        if (name.contains(QStringLiteral("BrNotClosed"))) {
            // Excel writes such VML itself: the workbook loads, the VML is carried as it is.
            EXPECT_TRUE(loaded.has_value()) << name.toStdString();
            continue;
        }
        // Everything else in the damaged directory must fail to load.
        EXPECT_FALSE(loaded.has_value()) << name.toStdString();
    }
}

TEST(LoadWorkbook, CellKindsFromHandWrittenXml)
{
    // The cellXfs list has two entries, and entry 1 applies custom format 164. A cell with s="1"
    // is therefore a date shown with that code.
    QByteArray styles =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    // Shared string indices: 0 and 1 are both 共享, 2 is two runs (bold 粗, then a preserved " 细"), 3
    // holds the escape _x000D_, 4 is three runs A, three preserved blanks and B, and 5 is a single
    // space. A1 uses the duplicate at index 1, and index 0 is never referenced.
    QByteArray sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>共享</t></si><si><t>共享</t></si>"
        "<si><r><rPr><b/></rPr><t>粗</t></r><r><t xml:space=\"preserve\"> 细</t></r></si><si><t>a_x000D_b</t></si>"
        "<si><r><t>A</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">   </t></r><r><rPr><i/></rPr><t>B</t></r></si><si><t> </t></si></sst>";
    QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Row 2 is absent. Row 3's cells have no r attribute, so their columns follow position: the
    // first lands in A3 and the second in B3.
    QByteArray data = sheet(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\" s=\"1\"><v>45292</v></c>"
        "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#NULL!</v></c><c r=\"F1\" t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c r=\"G1\"><f>A1&amp;\"x\"</f><v>7</v></c><c r=\"H1\" t=\"str\"><f>\"a\"</f><v>a</v></c><c r=\"I1\" t=\"s\"><v>3</v></c>"
        "<c r=\"J1\" t=\"s\"><v>4</v></c><c r=\"K1\" t=\"s\"><v>5</v></c><c r=\"L1\"><v>1000000</v></c></row>"
        "<row r=\"3\"><c><v>1.5</v></c><c><v>2</v></c></row>");
    QByteArray bytes = zipOf({{"[Content_Types].xml", contentTypes},
                              {"_rels/.rels", rootRels},
                              {"xl/workbook.xml", workbookXml},
                              {"xl/_rels/workbook.xml.rels", rels},
                              {"xl/worksheets/sheet1.xml", data},
                              {"xl/styles.xml", styles},
                              {"xl/sharedStrings.xml", sst}});
    auto loaded = loadWorkbook(bytes);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message.toStdString();
    // Pass 0 checks the model as loaded, and pass 1 checks the model reloaded from its own save.
    // loaded is replaced at the end of each pass.
    for (int pass = 0; pass < 2; ++pass) {
        const Workbook &wb = *loaded;
        const Worksheet &s = *wb.sheetAt(0);
        EXPECT_EQ(s.cellValue(u"A1").plainText(), QStringLiteral("共享")) << pass;
        EXPECT_EQ(s.cellValue(u"B1").kind(), CellValue::Kind::RichText);
        EXPECT_EQ(s.cellValue(u"B1").plainText(), QStringLiteral("粗 细"));
        EXPECT_TRUE(s.cellValue(u"B1").runs()[0].font->bold);
        EXPECT_EQ(s.cellValue(u"C1").kind(), CellValue::Kind::Date);
        // Row 1, column 3 is C1, whose number is shown through format 164 from the styles part.
        EXPECT_EQ(wb.displayedText(s, 1, 3), QStringLiteral("2024年1月"));
        EXPECT_TRUE(s.cellValue(u"D1").booleanValue());
        EXPECT_EQ(s.cellValue(u"E1").plainText(), QStringLiteral("#NULL!"));
        EXPECT_EQ(s.cellValue(u"F1").plainText(), QStringLiteral("内联"));
        EXPECT_EQ(s.cellValue(u"G1").formulaText(), QStringLiteral("A1&\"x\""));
        EXPECT_EQ(s.cellValue(u"G1").formulaResult().numberValue(), 7.0);
        EXPECT_EQ(s.cellValue(u"H1").formulaResult().plainText(), QStringLiteral("a"));
        // _x000D_ is the escape for a carriage return and must be decoded to \r.
        EXPECT_EQ(s.cellValue(u"I1").plainText(), QStringLiteral("a\rb"));
        // The plain text joins all runs, so the three preserved blanks between A and B must stay.
        EXPECT_EQ(s.cellValue(u"J1").plainText(), QStringLiteral("A   B")) << "a run of blanks was lost";
        EXPECT_EQ(s.cellValue(u"K1").plainText(), QStringLiteral(" "));
        EXPECT_EQ(s.cellValue(u"L1").numberValue(), 1000000.0);
        EXPECT_EQ(s.cellValue(u"B3").numberValue(), 2.0) << "cells without r follow their left neighbour";
        EXPECT_EQ(s.lastRow(), 3);
        // The source sheet has no <dimension>, so nothing is read on pass 0. The save writes one,
        // so pass 1 reads a non-empty range.
        EXPECT_EQ(s.dimensionAsRead().isEmpty(), pass == 0);
        // Second pass: the same after a save and a load.
        auto saved = saveWorkbook(*loaded);
        ASSERT_TRUE(saved.has_value());
        auto zip = ZipArchive::read(*saved);
        // The number must be written back as the exact text 1000000 in a cell with no t attribute.
        EXPECT_TRUE(
            zip->find(QStringLiteral("xl/worksheets/sheet1.xml"))->data.contains("<c r=\"L1\"><v>1000000</v></c>"));
        loaded = loadWorkbook(*saved);
        ASSERT_TRUE(loaded.has_value());
    }
}

namespace {

// A summary of one sheet taken before and after a resave. Every field compares with ==, so it
// holds values only.
struct SheetDigest {
    QString name;
    SheetState state;
    QList<MergedRange> merges;
    // Keyed by the first column of a joined run. The value is that run's last column and its
    // optional width.
    std::map<int, std::pair<int, std::optional<double>>> widths; // first column → last, width
    // A row maps to its height only when customHeight is set, and to nullopt otherwise, so
    // non-custom heights never count as a difference.
    std::map<int, std::optional<double>> heights;
    // Sampled cells as formatted strings, compared as an ordered list.
    QStringList sampledValues;
    QString printArea;
    int pictures = 0;
};

// Builds one digest per sheet, in the order sheetsInOrder gives.
QList<SheetDigest> digest(const Workbook &wb)
{
    QList<SheetDigest> out;
    for (Worksheet *s : wb.sheetsInOrder()) {
        // The three empty braces are widths, heights and sampledValues, which are filled below.
        SheetDigest d{s->name(), s->state(), s->mergedRanges(), {}, {}, {}, s->printArea(), 0};
        // Example: runs 1–2 and 3–5, both of width 10, become the single entry 1 → (5, 10). A next
        // run starting at 7, or at 6 with width 12, opens a new entry.
        for (const auto &[first, run] : s->columnRuns()) {
            // Neighbouring runs of the same width count as one (their other flags may differ).
            auto last = d.widths.empty() ? d.widths.end() : std::prev(d.widths.end());
            if (last != d.widths.end() && last->second.first == first - 1 && last->second.second == run.column.width)
                last->second.first = run.last;
            else
                d.widths[first] = {run.last, run.column.width};
        }
        // n counts cells across all rows of the sheet. Cells 0, 7, 14 and so on are sampled, which
        // keeps the digest small while still reaching the whole sheet.
        int n = 0;
        for (const auto &[r, row] : s->rows()) {
            d.heights[r] = row.customHeight ? row.height : std::nullopt;
            for (const Cell &cell : row.cells) {
                if (n++ % 7 != 0)
                    continue;
                CellStyle st = wb.styles().style(cell.style);
                // One string per sampled cell: row:column=displayed text|formula|font
                // name|bold|bottom border with fill pattern. A style change on a sampled cell
                // therefore shows up as a difference.
                d.sampledValues.append(QStringLiteral("%1:%2=%3|%4|%5|%6|%7")
                                           .arg(r)
                                           .arg(cell.column)
                                           .arg(formatCellText(cell.value, st.numberFormat, wb.date1904()))
                                           .arg(cell.value.formulaText())
                                           .arg(st.font.name)
                                           .arg(st.font.bold)
                                           .arg(st.border.bottom.style + st.fill.patternType));
            }
        }
        // Only anchors for which isPicture() is true are counted.
        for (const AnchoredPicture &p : s->pictures())
            d.pictures += p.isPicture() ? 1 : 0;
        out.append(d);
    }
    return out;
}

// Looks only at fixed /usr/bin paths. Anywhere else validation is skipped, and the corpus test
// prints a note instead.
bool toolsAvailable()
{
    return QFile::exists(QStringLiteral("/usr/bin/xmllint")) && QFile::exists(QStringLiteral("/usr/bin/xsltproc"))
        && QDir(schemaDir).exists();
}

// An empty result means the part is not validated. Only the parts listed here are checked, so a
// part such as xl/theme/theme1.xml is skipped.
QString schemaFor(const QString &part)
{
    if (part.endsWith(u".rels"))
        return QStringLiteral("opc-relationships.xsd");
    if (part == u"[Content_Types].xml")
        return QStringLiteral("opc-contentTypes.xsd");
    if (part == u"docProps/core.xml")
        return QStringLiteral("opc-coreProperties.xsd");
    if (part == u"docProps/app.xml")
        return QStringLiteral("shared-documentPropertiesExtended.xsd");
    if (part.startsWith(u"xl/drawings/") && part.endsWith(u".xml"))
        return QStringLiteral("dml-spreadsheetDrawing.xsd");
    if (part == u"xl/workbook.xml" || part == u"xl/styles.xml" || part == u"xl/sharedStrings.xml"
        || (part.startsWith(u"xl/worksheets/") && part.endsWith(u".xml")))
        return QStringLiteral("sml.xsd");
    return QString();
}

// Validates many parts at once: each is run through mce-strip.xsl, then xmllint checks all
// parts of one schema in one call. Returns the labels of the parts that fail, with messages.
class BatchValidator {
public:
    // m_dir is the working directory, which gets raw/ and clean/ subdirectories.
    explicit BatchValidator(const QString &dir) : m_dir(dir) {}
    // Writes the part to raw/ as part0.xml, part1.xml and so on, and records under its schema the
    // clean/ path it will have after the strip. The clean/ files exist only once failures() has
    // run.
    void add(const QString &label, const QByteArray &xml, const QString &schema)
    {
        const QString name = QStringLiteral("part%1.xml").arg(m_count++);
        QDir(m_dir).mkpath(QStringLiteral("raw"));
        QFile f(m_dir + QStringLiteral("/raw/") + name);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        m_raw.append(f.fileName());
        m_bySchema[schema].append({m_dir + QStringLiteral("/clean/") + name, label});
    }
    // Must run after every add. The strip converts all raw files in one xsltproc call, then
    // xmllint runs once per schema over that schema's clean files.
    QMap<QString, QString> failures()
    {
        QMap<QString, QString> result;
        QDir(m_dir).mkpath(QStringLiteral("clean"));
        QProcess strip;
        // The -o path ends in a slash so that, with many inputs, each output lands in clean/ under
        // its input's name, matching the paths add recorded.
        strip.start(QStringLiteral("xsltproc"),
                    QStringList{QStringLiteral("--nonet"), QStringLiteral("-o"), m_dir + QStringLiteral("/clean/"),
                                schemaDir + QStringLiteral("/mce-strip.xsl")}
                        + m_raw);
        // 600000 ms is a ten-minute limit for the one strip process.
        strip.waitForFinished(600000);
        for (auto it = m_bySchema.begin(); it != m_bySchema.end(); ++it) {
            QStringList args = {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                schemaDir + u'/' + it.key()};
            QHash<QString, QString> labels;
            for (const auto &[file, label] : it.value()) {
                args.append(file);
                labels.insert(file, label);
            }
            QProcess lint;
            lint.setProcessChannelMode(QProcess::MergedChannels);
            lint.start(QStringLiteral("xmllint"), args);
            lint.waitForFinished(600000);
            // Output lines are assigned to files by prefix. The ':' or ' ' after the path keeps
            // clean/part1.xml from claiming the lines of clean/part10.xml. Any line for a file
            // that does not end in "validates" is kept, cut to 300 characters.
            for (const QString &line : QString::fromUtf8(lint.readAll()).split(u'\n')) {
                for (auto l = labels.constBegin(); l != labels.constEnd(); ++l) {
                    if (line.startsWith(l.key() + u':') || line.startsWith(l.key() + u' ')) {
                        if (!line.endsWith(QStringLiteral("validates")))
                            result[l.value()] += line.left(300) + u'\n';
                    }
                }
            }
        }
        return result;
    }

private:
    QString m_dir;
    // Next part number, so that every raw and clean file name is unique.
    int m_count = 0;
    // All raw files, handed to the single xsltproc call.
    QStringList m_raw;
    // Schema file name mapped to pairs of (clean file path, label).
    QMap<QString, QList<std::pair<QString, QString>>> m_bySchema;
};

} // namespace

// Every corpus workbook loads, saves, loads again with the same content and records, the
// saved package holds together, and every part the writer produced (not the parts carried unchanged)
// validates against its schema.
TEST(Corpus, EveryWorkbookRoundTripsAndValidates)
{
    QDir dir(corpusDir + QStringLiteral("/xlsx"));
    if (!dir.exists())
        TOLVANE_SKIP_MISSING("corpus not found");
    // Decided once. Without the tools, the round trip, digest, record and package checks still run
    // for every file.
    const bool validating = toolsAvailable();
    QTemporaryDir temp;
    QDir(temp.path()).mkpath(QStringLiteral("ours"));
    QDir(temp.path()).mkpath(QStringLiteral("theirs"));
    // Written parts and their source counterparts are validated separately, so that a failure
    // already present in the source can be excused by label.
    BatchValidator written(temp.path() + QStringLiteral("/ours"));
    BatchValidator sources(temp.path() + QStringLiteral("/theirs"));
    int files = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray original = readFile(dir.filePath(name));
        auto first = loadWorkbook(original);
        // ASSERT inside the loop ends the whole test at the first file that fails to load or save.
        ASSERT_TRUE(first.has_value()) << first.error().message.toStdString();
        auto saved = saveWorkbook(*first);
        ASSERT_TRUE(saved.has_value()) << saved.error().message.toStdString();
        auto second = loadWorkbook(*saved);
        ASSERT_TRUE(second.has_value()) << second.error().message.toStdString();
        ++files;

        // Sheets are matched by position, so their order must survive the resave.
        const QList<SheetDigest> a = digest(*first), b = digest(*second);
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].state, b[i].state);
            EXPECT_EQ(a[i].merges, b[i].merges);
            EXPECT_EQ(a[i].widths, b[i].widths);
            EXPECT_EQ(a[i].heights, b[i].heights);
            EXPECT_EQ(a[i].sampledValues, b[i].sampledValues);
            EXPECT_EQ(a[i].printArea, b[i].printArea);
            EXPECT_EQ(a[i].pictures, b[i].pictures);
        }
        EXPECT_EQ(first->media().size(), second->media().size());
        EXPECT_EQ(first->cellImages(), second->cellImages());

        // The table view reads the same records (the used range survives the resave).
        const auto recordsBefore = readRecords(original), recordsAfter = readRecords(*saved);
        ASSERT_EQ(recordsBefore.has_value(), recordsAfter.has_value());
        if (recordsBefore)
            EXPECT_TRUE(*recordsBefore == *recordsAfter) << "records changed";

        // The package holds together: faults the source already had are its own.
        const QStringList sourceFaults = test::packageProblems(original);
        for (const QString &fault : test::packageProblems(*saved)) {
            if (!sourceFaults.contains(fault))
                ADD_FAILURE() << fault.toStdString();
        }

        if (!validating || !temp.isValid())
            continue;
        auto zip = ZipArchive::read(*saved);
        ASSERT_TRUE(zip.has_value());
        auto sourceZip = ZipArchive::read(original);
        for (const ZipEntry &e : zip->entries()) {
            const QString schema = schemaFor(e.name);
            if (schema.isEmpty())
                continue;
            // Labels are "file/part", identical in both validators, so the failure maps can be
            // matched by key.
            written.add(name + u'/' + e.name, e.data, schema);
            // A part that is new in the save has no source counterpart, so any failure it has
            // always counts.
            if (const ZipEntry *source = sourceZip ? sourceZip->find(e.name) : nullptr)
                sources.add(name + u'/' + e.name, source->data, schema);
        }
    }
    // All validation happens here in one batch per validator, after every file has been queued.
    if (validating && temp.isValid()) {
        const QMap<QString, QString> ours = written.failures();
        const QMap<QString, QString> theirs = sources.failures();
        for (auto it = ours.constBegin(); it != ours.constEnd(); ++it) {
            // A deviation carried from the source file (the same part fails there too) is not ours.
            if (theirs.contains(it.key()))
                continue;
            ADD_FAILURE() << it.key().toStdString() << ": " << it.value().toStdString();
        }
    }
    // Requires more than 50 files, so a corpus that is mostly missing cannot pass quietly.
    EXPECT_GT(files, 50);
    if (!validating)
        std::cout << "[ note ] xmllint/xsltproc or schemas missing: parts not validated\n";
}

// Saves once with compression and once without, and checks the relationship order, the cell-image
// part and the order of the worksheet's child elements.
TEST(SaveWorkbook, WritesWpsCellImagePartAndChildOrder)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &s = *workbook.sheetAt(0);
    s.setCellValue(1, 1, CellValue::text(QStringLiteral("x")));
    (void)s.merge(*MergedRange::parse(u"A1:B1"));
    s.setColumnWidth(1, 20);
    for (bool compressed : {true, false}) {
        auto bytes = saveWorkbook(workbook, SaveOptions{compressed, 6});
        ASSERT_TRUE(bytes.has_value());
        auto zip = ZipArchive::read(*bytes);
        ASSERT_TRUE(zip.has_value());
        for (const ZipEntry &e : zip->entries())
            EXPECT_EQ(e.compressed, compressed) << e.name.toStdString();
        const QByteArray rels = zip->find(QStringLiteral("xl/_rels/workbook.xml.rels"))->data;
        const qsizetype styles = rels.indexOf("relationships/styles");
        const qsizetype theme = rels.indexOf("relationships/theme");
        const qsizetype cellImage =
            rels.indexOf("Type=\"http://www.wps.cn/officeDocument/2020/cellImage\" Target=\"cellimages.xml\"");
        // The cellImage relationship must be listed after both the styles and the theme
        // relationships.
        EXPECT_GT(cellImage, styles);
        EXPECT_GT(cellImage, theme);
        EXPECT_TRUE(zip->find(QStringLiteral("xl/cellimages.xml"))
                        ->data.contains("xmlns:etc=\"http://www.wps.cn/officeDocument/2017/etCustomData\""));
        EXPECT_TRUE(zip->find(QStringLiteral("[Content_Types].xml"))
                        ->data.contains("application/vnd.wps-officedocument.cellimage+xml"));
        const QByteArray sheetXml = zip->find(QStringLiteral("xl/worksheets/sheet1.xml"))->data;
        QStringList order;
        // Each offset is zero-padded to 8 digits, so string order equals numeric order. A missing
        // element gives -1, padded as "000000-1", which the last check rejects, because its '-'
        // would otherwise sort ahead of real offsets.
        for (const char *e : {"<dimension", "<sheetViews", "<sheetFormatPr", "<cols", "<sheetData", "<mergeCells",
                              "<pageMargins", "<pageSetup"})
            order.append(QString::number(sheetXml.indexOf(e)).rightJustified(8, u'0'));
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(order, sorted) << sheetXml.toStdString();
        EXPECT_FALSE(order.contains(QStringLiteral("000000-1")));
    }
}

// The used range read from <dimension> is written again while it covers every cell (an empty
// title row stays the first row of the range), and grows to the union when cells are added.
TEST(SaveWorkbook, KeepsTheUsedRangeThatWasRead)
{
    // The range is B1:C3, but the cells cover only B2:C3, so row 1 exists only through
    // <dimension>.
    const QByteArray source = minimalPackage(
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"B1:C3\"/><sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"C2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"B3\"><v>3</v></c><c r=\"C3\"><v>4</v></c></row></sheetData></worksheet>");
    // Returns the ref of the first <dimension> in sheet1, or an empty string when there is none.
    auto dimensionOf = [](const QByteArray &package) {
        const QByteArray part = ZipArchive::read(package)->find(QStringLiteral("xl/worksheets/sheet1.xml"))->data;
        static const QRegularExpression ref(QStringLiteral("<dimension ref=\"([^\"]*)\""));
        return ref.match(QString::fromUtf8(part)).captured(1);
    };
    auto workbook = loadWorkbook(source);
    ASSERT_TRUE(workbook.has_value());
    auto saved = saveWorkbook(*workbook);
    ASSERT_TRUE(saved.has_value());
    // Kept as read, even though no cell is in row 1.
    EXPECT_EQ(dimensionOf(*saved), QStringLiteral("B1:C3"));
    const auto before = readRecords(source), after = readRecords(*saved);
    ASSERT_TRUE(before && after);
    EXPECT_TRUE(*before == *after);
    EXPECT_EQ(before->size(), 2) << "row 1 holds the (empty) titles";

    // E5 lies outside B1:C3, so the range grows to the union, B1:E5. Adding A1 then stretches it
    // to A1:E5.
    workbook->sheetAt(0)->setCellValue(5, 5, CellValue::number(5));
    EXPECT_EQ(dimensionOf(*saveWorkbook(*workbook)), QStringLiteral("B1:E5"));
    workbook->sheetAt(0)->setCellValue(1, 1, CellValue::number(0));
    EXPECT_EQ(dimensionOf(*saveWorkbook(*workbook)), QStringLiteral("A1:E5"));
}

// A formula's cached text keeps characters that XML cannot hold and literal "_xHHHH_" texts.
TEST(SaveWorkbook, FormulaTextResultsKeepEscapedCharacters)
{
    Workbook workbook = makeBlankWorkbook();
    // The result mixes U+0007, which XML 1.0 cannot hold, with the literal text a_x0041_b, which
    // must not be decoded as an escape on reload.
    const QString result = QStringLiteral("\u0007"
                                          "7\u0007 a_x0041_b");
    workbook.sheetAt(0)->setCellValue(1, 1,
                                      CellValue::sharedFormula(QStringLiteral("CHAR(7)&\"7\"&CHAR(7)"),
                                                               FormulaShare::None, QString(), -1,
                                                               CellValue::text(result)));
    auto saved = saveWorkbook(workbook);
    ASSERT_TRUE(saved.has_value());
    auto loaded = loadWorkbook(*saved);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->sheetAt(0)->cellValue(1, 1).formulaResult().plainText(), result);
}

// A formula's text result with outer white space or a line feed is written so that readers keep
// it (xml:space="preserve" on <v>, as spreadsheet programs write it), and read back unchanged.
TEST(SaveWorkbook, FormulaTextResultsKeepTheirOuterSpaces)
{
    // Each result is paired with the exact <v> the save must contain. The last case has no outer
    // white space, so it must be written without xml:space.
    const struct {
        const char *result;
        const char *written;
    } cases[] = {
        {" beginsWithSpace", "<v xml:space=\"preserve\"> beginsWithSpace</v>"},
        {"a ", "<v xml:space=\"preserve\">a </v>"},
        {"two\nlines", "<v xml:space=\"preserve\">two\nlines</v>"},
        {"\u3000全角", "<v xml:space=\"preserve\">\u3000全角</v>"},
        {"in side", "<v>in side</v>"},
    };
    Workbook workbook = makeBlankWorkbook();
    // Rows 1 to 5 of column A each get a formula whose cached text result is the case's string.
    int row = 0;
    for (const auto &c : cases)
        workbook.sheetAt(0)->setCellValue(
            ++row, 1, CellValue::formula(QStringLiteral("B1&\"\""), CellValue::text(QString::fromUtf8(c.result))));
    auto saved = saveWorkbook(workbook);
    ASSERT_TRUE(saved.has_value());
    auto zip = ZipArchive::read(*saved);
    ASSERT_TRUE(zip.has_value());
    const QByteArray sheet = zip->find(QStringLiteral("xl/worksheets/sheet1.xml"))->data;
    auto loaded = loadWorkbook(*saved);
    ASSERT_TRUE(loaded.has_value());
    row = 0;
    // The same row counter walks the cases again, checking both the written XML and the value
    // after reload.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_TRUE(sheet.contains(c.written)) << sheet.toStdString();
        EXPECT_EQ(loaded->sheetAt(0)->cellValue(++row, 1).formulaResult().plainText(), QString::fromUtf8(c.result));
    }
}
