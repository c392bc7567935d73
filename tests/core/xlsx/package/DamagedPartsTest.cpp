// Parts are inflated when they are read: damage in a part that a command never reads does not
// matter, damage in one it reads fails it with nothing written.
#include "core/docx/DocxPackage.h"
#include "core/text/JsonWriter.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/RecordsJson.h"
#include "core/xlsx/records/TableRecords.h"
#include "core/docx/DocxFixture.h"
#include "core/xlsx/XlsxFixture.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The package with an extra entry, and the checksum the central directory gives for the entry
// named `damaged` changed.
QByteArray withDamage(const QByteArray &package, const QString &damaged)
{
    // The test damages a copy of the package. It appends a 5000-byte entry that no command reads,
    // rewrites the archive, and then flips one bit of the named entry's CRC-32 in its
    // central-directory record. The entry data is left intact, so the damage only shows when that
    // entry is inflated and checked.
    auto zip = ZipArchive::read(package);
    EXPECT_TRUE(zip.has_value());
    QList<ZipEntry> entries = zip->entries();
    entries.append({QStringLiteral("customXml/unused.bin"), QByteArray(5000, 'u'), true});
    QByteArray bytes = *ZipArchive::write(entries);
    const QByteArray name = damaged.toUtf8();
    // "PK\x01\x02" is the signature of a central-directory file header. The search steps 4 bytes
    // past each hit.
    const QByteArray record("PK\x01\x02", 4);
    for (qsizetype at = bytes.indexOf(record); at >= 0; at = bytes.indexOf(record, at + 4)) {
        // In a central-directory header, the file-name length is a little-endian 16-bit field at
        // offset 28, and the name itself starts at offset 46.
        const int nameLength = quint8(bytes[at + 28]) | quint8(bytes[at + 29]) << 8;
        if (bytes.mid(at + 46, nameLength) == name) {
            // Offset 16 is the first byte of the stored CRC-32, so XOR with 1 is enough to make it
            // disagree with the data.
            bytes[at + 16] = char(bytes[at + 16] ^ 0x01);
            return bytes;
        }
    }
    ADD_FAILURE() << "no entry " << name.constData();
    return bytes;
}

} // namespace

TEST(DamagedParts, WorkbookCommandsFailOnlyOnThePartsTheyRead)
{
    test::XlsxFixture fixture;
    // The first sheet has a shared-string header row and rows 2 to 400, each with a number and an
    // inline string, giving 400 × 2 = 800 cells.
    QByteArray rows = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    for (int r = 2; r <= 400; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>"
            + QByteArray::number(r) + "</v></c><c r=\"B" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>第"
            + QByteArray::number(r) + "行</t></is></c></row>";
    fixture.sheets = {rows + "</sheetData>", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"};
    fixture.sharedStrings = {"<t>序号</t>", "<t>内容</t>"};
    const QByteArray intact = fixture.bytes();

    JsonWriter expectedJson;
    ASSERT_TRUE(writeRecordsJson(intact, expectedJson).has_value());
    const QByteArray expectedRecords = expectedJson.take();
    const auto expectedCells = listCellContents(intact);
    ASSERT_TRUE(expectedCells.has_value());
    // The 800 are the first sheet's cells alone, so the second sheet's single cell is not listed.
    ASSERT_EQ(expectedCells->size(), 800);

    struct Case {
        const char *damaged;
        bool firstSheetReads; // records and cells of the first sheet
        bool workbookLoads;
    };
    // Damage to the unused entry changes nothing. Damage to sheet2 fails only the full load.
    // Damage to sheet1, shared strings or styles fails every command, so all three are parts the
    // first-sheet commands read.
    const Case cases[] = {
        {"customXml/unused.bin", true, true},
        {"xl/worksheets/sheet2.xml", true, false},
        {"xl/worksheets/sheet1.xml", false, false},
        {"xl/sharedStrings.xml", false, false},
        {"xl/styles.xml", false, false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = withDamage(intact, QString::fromUtf8(c.damaged));
        QByteArray written;
        // The writer streams chunks into `written`. An empty result after a failure shows that no
        // partial JSON was emitted before the damaged part was reached.
        JsonWriter out([&written](QByteArrayView chunk) { written += chunk.toByteArray(); });
        auto records = writeRecordsJson(bytes, out);
        out.flush();
        qsizetype listed = 0;
        auto cells = listCellContents(bytes, [&listed](QByteArrayView) { ++listed; });
        auto workbook = loadWorkbook(bytes);
        EXPECT_EQ(records.has_value(), c.firstSheetReads) << c.damaged;
        EXPECT_EQ(cells.has_value(), c.firstSheetReads) << c.damaged;
        EXPECT_EQ(workbook.has_value(), c.workbookLoads) << c.damaged;
        if (c.firstSheetReads) {
            EXPECT_EQ(written, expectedRecords) << c.damaged;
            EXPECT_EQ(listed, expectedCells->size()) << c.damaged;
        } else {
            EXPECT_TRUE(written.isEmpty()) << c.damaged;
            EXPECT_EQ(listed, 0) << c.damaged;
            // The records and load errors must mention "校验和", and the cell-listing error must name
            // the damaged part's path.
            EXPECT_TRUE(records.error().message.contains(QStringLiteral("校验和")))
                << records.error().message.toStdString();
            EXPECT_TRUE(cells.error().message.contains(QString::fromUtf8(c.damaged)))
                << cells.error().message.toStdString();
        }
        if (!c.workbookLoads)
            EXPECT_TRUE(workbook.error().message.contains(QStringLiteral("校验和")))
                << workbook.error().message.toStdString();
    }
}

TEST(DamagedParts, DocumentsFailOnlyOnThePartsTheyRead)
{
    test::DocxFixture fixture;
    fixture.body = test::para(QStringLiteral("正文"));
    fixture.styles =
        QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"a\"><w:name w:val=\"Normal\"/></w:style>");
    const QByteArray intact = fixture.bytes();
    struct Case {
        const char *damaged;
        bool reads;
    };
    const Case cases[] = {
        {"customXml/unused.bin", true},
        {"word/document.xml", false},
        {"word/styles.xml", false},
        {"word/_rels/document.xml.rels", false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = withDamage(intact, QString::fromUtf8(c.damaged));
        // A default read inflates the main document, its styles and its relationships, but never
        // the unused entry. So damage to that entry does not fail the read, and it has no part
        // afterwards.
        auto package = DocxPackage::read(bytes);
        EXPECT_EQ(package.has_value(), c.reads) << c.damaged;
        if (package) {
            ASSERT_NE(package->part(package->mainPart()), nullptr);
            EXPECT_TRUE(package->part(package->mainPart())->contains("正文"));
            EXPECT_NE(package->part(QStringLiteral("word/styles.xml")), nullptr);
            EXPECT_EQ(package->part(QStringLiteral("customXml/unused.bin")), nullptr) << "never read";
        } else {
            EXPECT_TRUE(package.error().message.contains(QStringLiteral("校验和")))
                << package.error().message.toStdString();
        }
        // Read whole (for writing again), every part counts.
        EXPECT_FALSE(DocxPackage::read(bytes, {}, DocxPackage::Parts::All).has_value()) << c.damaged;
    }
}
