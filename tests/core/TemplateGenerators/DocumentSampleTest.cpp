// The document template sample archive shipped in assets/files: what it holds, and what
// filling its template with its workbook gives (nine records in order with their photos at
// 120 × 120 and page breaks between them; one document per record named 1.docx to 9.docx
// without page breaks).
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/zip/ZipArchive.h"
#include "core/TemplateGenerators/DocumentFixture.h"
#include "core/xlsx/PackageCheck.h"
#include "core/xlsx/SchemaCheck.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

class DocumentSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TOLVANE_TEST_DATA is a string literal joined to the rest of the path at compile time,
        // and the "/.." steps from the test data directory up to the sibling assets directory.
        QFile file(QStringLiteral(TOLVANE_TEST_DATA "/../assets/files/文档模板生成_示例文件.zip"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the sample archive is missing";
        auto zip = ZipArchive::read(file.readAll());
        ASSERT_TRUE(zip.has_value()) << zip.error().message.toStdString();
        // Entry names are kept in archive order, so the first test checks the order as well as the
        // contents.
        for (const ZipEntry &e : zip->entries())
            names << e.name;
        const ZipEntry *tpl = zip->find(u"文档模板.docx"_s);
        const ZipEntry *data = zip->find(u"表格数据.xlsx"_s);
        // find gives a null pointer for a missing entry, so this stops the fixture before either
        // pointer is dereferenced; a fatal failure in SetUp also skips the test body.
        ASSERT_TRUE(tpl && data);
        templateBytes = tpl->data;
        auto read = readTemplateRecords(data->data);
        ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
        // Each record holds the workbook's columns plus the next flag that readTemplateRecords
        // adds, as the title count in the first test shows.
        records = *read;
    }
    QStringList names;
    QByteArray templateBytes;
    QList<TemplateRecord> records;
};

// Counts the literal page-break attribute in the main document part. An unreadable package gives
// -1, so it can match neither 8 nor 0 below.
int pageBreaks(const QByteArray &document)
{
    auto zip = ZipArchive::read(document);
    return zip ? int(zip->find(u"word/document.xml"_s)->data.count("w:type=\"page\"")) : -1;
}

} // namespace

TEST_F(DocumentSample, HoldsTheTemplateAndNinePeopleWithPhotos)
{
    EXPECT_EQ(names, (QStringList{u"文档模板.docx"_s, u"表格数据.xlsx"_s}));
    ASSERT_EQ(records.size(), 9);
    const QStringList titles = records[0].titles();
    ASSERT_EQ(titles.size(), 19) << "18 columns and the next flag";
    EXPECT_EQ(titles.first(), u"序号"_s);
    EXPECT_EQ(titles[17], u"照片"_s);
    EXPECT_FALSE(titles.contains(u"手机号码"_s)) << "the template's telephone tag has no column";
    QSet<QByteArray> photos;
    for (const TemplateRecord &record : records) {
        // std::get_if yields null both when the value is not a PictureValue and when find returns
        // null, so one check covers a missing column too.
        const auto *photo = std::get_if<PictureValue>(record.find(u"照片"_s));
        ASSERT_NE(photo, nullptr);
        // A PNG file opens with the byte 0x89 followed by "PNG".
        EXPECT_TRUE(photo->bytes.startsWith("\x89PNG"));
        photos.insert(photo->bytes);
    }
    // The set drops equal byte arrays, so a size of 9 means no two records share a photo.
    EXPECT_EQ(photos.size(), 9) << "each person has a photo of their own";
}

TEST_F(DocumentSample, WholeTableGivesNineRecordsWithPageBreaksBetween)
{
    auto filled = renderDocumentTemplate(templateBytes, records);
    ASSERT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    // Nine records give eight breaks, one between each pair and none after the last.
    EXPECT_EQ(pageBreaks(*filled), 8);
    const QByteArray xml = ZipArchive::read(*filled)->find(u"word/document.xml"_s)->data;
    // 1143000 EMU is 120 × 9525, and 9525 EMU is one pixel at 96 dpi. There is one extent per
    // photo.
    EXPECT_EQ(xml.count("<wp:extent cx=\"1143000\" cy=\"1143000\"/>"), 9);

    // The persons' names in table order.
    qsizetype at = 0;
    for (const TemplateRecord &record : records) {
        const QByteArray name = std::get<QString>(*record.find(u"姓名"_s)).toUtf8();
        // Each search starts at the previous find, so the names must appear in table order. The
        // strict EXPECT_GT also fails when indexOf returns -1.
        const qsizetype found = xml.indexOf(name, at);
        EXPECT_GT(found, at) << name.constData();
        at = found;
    }
    EXPECT_EQ(packageProblems(*filled), QStringList());
    // The parts the filling rewrote are valid (the word processor's own settings part, copied
    // unchanged, is not checked: it lacks an attribute the schema asks for).
    const auto errors = schemaErrors(*filled, nullptr, [](const QString &part) {
        // Only the main document, the relationship parts and the content types get a schema. The
        // empty string returned for every other part leaves it unchecked.
        return part == u"word/document.xml" || part.endsWith(u".rels") || part == u"[Content_Types].xml"
            ? schemaForDocxPart(part)
            : QString();
    });
    // An empty optional means the checker could not run, and then nothing is asserted. Joining the
    // errors shows them all in one failure message.
    if (errors)
        EXPECT_EQ(errors->join(u'\n').toStdString(), "");
}

TEST_F(DocumentSample, OnePerRecordGivesNineDocumentsWithoutPageBreaks)
{
    auto archive = renderDocumentsPerRecord(templateBytes, records, kDefaultNamingColumn.toString());
    ASSERT_TRUE(archive.has_value()) << archive.error().message.toStdString();
    auto zip = ZipArchive::read(*archive);
    ASSERT_TRUE(zip.has_value());
    QStringList entries;
    for (const ZipEntry &e : zip->entries()) {
        entries << e.name;
        // No document made from a single record holds a page-break attribute, whereas the
        // whole-table fill holds eight.
        EXPECT_EQ(pageBreaks(e.data), 0) << e.name.toStdString();
    }
    // Names follow record order, 1.docx through 9.docx, with the archive keeping that order.
    EXPECT_EQ(entries,
              (QStringList{u"1.docx"_s, u"2.docx"_s, u"3.docx"_s, u"4.docx"_s, u"5.docx"_s, u"6.docx"_s, u"7.docx"_s,
                           u"8.docx"_s, u"9.docx"_s}));
}
