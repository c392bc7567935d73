// The records of a document template read from a spreadsheet (values, the next flag, in-cell
// pictures), and the documents made one per record with their names in the archive.
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "core/zip/ZipArchive.h"
#include "DocumentFixture.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// A sheet: 序号, 姓名, 生日 (a date), 党员, 照片 (an in-cell picture in the first row, a DISPIMG
// text naming no picture in the second), next (overwritten by the flag), 空 (empty cells).
QByteArray peopleWorkbook(const QByteArray &photo)
{
    Workbook workbook = makeBlankWorkbook();
    Worksheet &sheet = *workbook.sheetAt(0);
    const QStringList titles{u"序号"_s, u"姓名"_s, u"生日"_s, u"党员"_s, u"照片"_s, u"next"_s, u"空"_s};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCellValue(1, c + 1, CellValue::text(titles[c]));
    sheet.setCellValue(2, 1, CellValue::number(1));
    sheet.setCellValue(2, 2, CellValue::text(u"张三"_s));
    sheet.setCellValue(2, 3, CellValue::date(45292));
    sheet.setCellValue(2, 4, CellValue::boolean(true));
    EXPECT_TRUE(placeCellImage(workbook, sheet, 2, 5, photo, u"png"_s));
    sheet.setCellValue(2, 6, CellValue::text(u"x"_s));
    sheet.setCellValue(3, 1, CellValue::number(2));
    sheet.setCellValue(3, 2, CellValue::text(u"李四"_s));
    sheet.setCellValue(3, 4, CellValue::boolean(false));
    sheet.setCellValue(3, 5, CellValue::text(u"=DISPIMG(\"ID_NOSUCH\",1)"_s));
    auto bytes = saveWorkbook(workbook);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(QByteArray());
}

QStringList entryNames(const QByteArray &zipBytes)
{
    QStringList names;
    auto zip = ZipArchive::read(zipBytes);
    if (zip) {
        for (const ZipEntry &e : zip->entries())
            names << e.name;
    }
    return names;
}

} // namespace

TEST(TemplateRecords, ReadsValuesFlagsAndInCellPictures)
{
    const QByteArray photo = pngBytes(Qt::magenta, 6);
    auto records = readTemplateRecords(peopleWorkbook(photo));
    ASSERT_TRUE(records.has_value()) << records.error().message.toStdString();
    ASSERT_EQ(records->size(), 2);
    const TemplateRecord &first = (*records)[0], &second = (*records)[1];
    EXPECT_EQ(first.titles(), (QStringList{u"序号"_s, u"姓名"_s, u"生日"_s, u"党员"_s, u"照片"_s, u"next"_s, u"空"_s}));
    EXPECT_EQ(*first.find(u"序号"_s), TemplateValue(1.0));
    EXPECT_EQ(*first.find(u"生日"_s), TemplateValue(45292.0));
    EXPECT_EQ(*first.find(u"党员"_s), TemplateValue(true));
    EXPECT_EQ(*first.find(u"next"_s), TemplateValue(true)) << "the column next is overwritten by the flag";
    EXPECT_EQ(*second.find(u"next"_s), TemplateValue(false));
    EXPECT_EQ(*second.find(u"生日"_s), TemplateValue(u""_s));
    const auto *picture = std::get_if<PictureValue>(first.find(u"照片"_s));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->bytes, photo);
    EXPECT_EQ(picture->declaredType, u"image/jpeg"_s);
    EXPECT_EQ(picture->width, 120);
    EXPECT_EQ(picture->height, 120);
    EXPECT_EQ(*second.find(u"照片"_s), TemplateValue(u"=DISPIMG(\"ID_NOSUCH\",1)"_s)) << "a name without picture stays text";

    EXPECT_FALSE(readTemplateRecords(QByteArray("not a workbook")).has_value());
}

TEST(TemplateRecords, DatesAsShownPrintTheSheetsText)
{
    // Dates under several formats, a number under a format that is no date, a text, and a
    // formula whose cached result is a date.
    Workbook workbook = makeBlankWorkbook();
    Worksheet &sheet = *workbook.sheetAt(0);
    auto styled = [&workbook](const QString &code) {
        CellStyle style;
        style.numberFormat = code;
        return workbook.styles().indexOf(style);
    };
    const QStringList titles{u"生日"_s, u"入职"_s, u"时间"_s, u"金额"_s, u"备注"_s, u"到期"_s};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCellValue(1, c + 1, CellValue::text(titles[c]));
    sheet.setCellValue(2, 1, CellValue::date(45292));
    sheet.setCellStyle(2, 1, styled(u"yyyy-mm-dd"_s));
    sheet.setCellValue(2, 2, CellValue::date(45292));
    sheet.setCellStyle(2, 2, styled(u"yyyy\"年\"m\"月\"d\"日\""_s));
    sheet.setCellValue(2, 3, CellValue::date(45292.75));
    sheet.setCellStyle(2, 3, styled(u"hh:mm"_s));
    sheet.setCellValue(2, 4, CellValue::number(2.5));
    sheet.setCellStyle(2, 4, styled(u"0.00"_s));
    sheet.setCellValue(2, 5, CellValue::text(u"2024-01-01"_s));
    sheet.setCellValue(2, 6, CellValue::formula(u"A2+31"_s, CellValue::number(45323)));
    sheet.setCellStyle(2, 6, styled(u"yyyy/m/d"_s));
    auto bytes = saveWorkbook(workbook);
    ASSERT_TRUE(bytes.has_value());

    // By default a date reaches the template as its serial day number.
    auto plain = readTemplateRecords(*bytes);
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->size(), 1);
    EXPECT_EQ(*plain->first().find(u"生日"_s), TemplateValue(45292.0));

    auto shown = readTemplateRecords(*bytes, true);
    ASSERT_TRUE(shown.has_value()) << shown.error().message.toStdString();
    ASSERT_EQ(shown->size(), 1);
    const TemplateRecord &record = shown->first();
    EXPECT_EQ(record.titles(), (titles + QStringList{u"next"_s}));
    EXPECT_EQ(*record.find(u"生日"_s), TemplateValue(u"2024-01-01"_s));
    EXPECT_EQ(*record.find(u"入职"_s), TemplateValue(u"2024年1月1日"_s));
    EXPECT_EQ(*record.find(u"时间"_s), TemplateValue(u"18:00"_s));
    EXPECT_EQ(*record.find(u"金额"_s), TemplateValue(2.5)) << "a number without a date format stays a number";
    EXPECT_EQ(*record.find(u"备注"_s), TemplateValue(u"2024-01-01"_s));
    EXPECT_EQ(*record.find(u"到期"_s), TemplateValue(u"2024/2/1"_s));
    EXPECT_EQ(*record.find(u"next"_s), TemplateValue(false));

    // And the document prints it so.
    TemplateDocx docx;
    docx.body = p(u"{#loop}{生日}|{入职}|{金额}{/loop}"_s);
    auto filled = renderDocumentTemplate(docx.bytes(), *shown);
    ASSERT_TRUE(filled.has_value()) << filled.error().message.toStdString();
    EXPECT_EQ(bodyShape(*filled), u"2024-01-01|2024年1月1日|2.5"_s);

    EXPECT_FALSE(readTemplateRecords(QByteArray("not a workbook"), true).has_value());
}

TEST(TemplateRecords, OnePerRecordNamesEachDocument)
{
    TemplateDocx docx;
    docx.body = p(u"{#loop}{姓名}{#next}⇟{/next}{/loop}"_s);
    const QByteArray tpl = docx.bytes();

    QList<TemplateRecord> records{{{u"序号"_s, 1.0}, {u"姓名"_s, u"甲"_s}, {u"组"_s, u"一组/甲"_s}},
                                  {{u"序号"_s, 2.0}, {u"姓名"_s, u"乙"_s}, {u"组"_s, u"二组/乙"_s}},
                                  {{u"序号"_s, 1.0}, {u"姓名"_s, u"丙"_s}, {u"组"_s, u"../../丙"_s}}};
    setNextFlags(records);
    auto archive = renderDocumentsPerRecord(tpl, records, u"序号"_s);
    ASSERT_TRUE(archive.has_value()) << archive.error().message.toStdString();
    // A repeated name keeps its first place and holds the later record's document; next is
    // false in each document.
    EXPECT_EQ(entryNames(*archive), (QStringList{u"1.docx"_s, u"2.docx"_s}));
    auto zip = ZipArchive::read(*archive);
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(bodyShape(zip->find(u"1.docx"_s)->data), u"丙"_s);
    EXPECT_EQ(bodyShape(zip->find(u"2.docx"_s)->data), u"乙"_s);
    // Entries are stored, not deflated (compression method 0 in the first local header).
    EXPECT_EQ(quint8(archive->at(8)), 0);

    // "/" makes folders; nothing climbs out of the archive.
    auto folders = renderDocumentsPerRecord(tpl, records, u"组"_s);
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(entryNames(*folders), (QStringList{u"一组/甲.docx"_s, u"二组/乙.docx"_s, u"丙.docx"_s}));
}

TEST(TemplateRecords, OnePerRecordStopsAtAMissingName)
{
    TemplateDocx docx;
    docx.body = p(u"{#loop}{姓名}{/loop}"_s);
    const QByteArray tpl = docx.bytes();
    const QList<std::pair<TemplateValue, bool>> values{
        {u"a"_s, true}, {7.0, true}, {true, true}, {u""_s, false}, {std::monostate{}, false}, {0.0, false}, {false, false},
        {PictureValue{QByteArray("x")}, false}};
    for (const auto &[value, accepted] : values) {
        QList<TemplateRecord> records{{{u"名"_s, u"好"_s}, {u"姓名"_s, u"甲"_s}}, {{u"名"_s, value}, {u"姓名"_s, u"乙"_s}}};
        auto archive = renderDocumentsPerRecord(tpl, records, u"名"_s);
        EXPECT_EQ(archive.has_value(), accepted) << templateValueText(value).toStdString();
        if (!archive)
            EXPECT_EQ(archive.error().message, u"第 2 条数据没有用于文件命名“名”的数据"_s);
    }
    // A column no record has stops at the first.
    QList<TemplateRecord> records{{{u"姓名"_s, u"甲"_s}}};
    auto archive = renderDocumentsPerRecord(tpl, records, u"序号"_s);
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ(archive.error().message, u"第 1 条数据没有用于文件命名“序号”的数据"_s);
}

TEST(TemplateRecords, ArchiveEntryNames)
{
    const QList<std::pair<QString, QString>> cases{
        {u"张三"_s, u"张三"_s},     {u"a/b"_s, u"a/b"_s},        {u"/etc/passwd"_s, u"etc/passwd"_s},
        {u"../x"_s, u"x"_s},        {u"a/../../b"_s, u"a/b"_s},  {u"a\\..\\b"_s, u"a/b"_s},
        {u"./a//b"_s, u"a/b"_s},    {u" a "_s, u" a "_s},         {u".."_s, u""_s}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(archiveEntryName(name), expected) << name.toStdString();
}
