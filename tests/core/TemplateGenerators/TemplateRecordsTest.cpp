// The records of a document template read from a spreadsheet (values, the next flag, in-cell
// pictures), and the documents made one per record with their names in the archive.
#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"
#include "core/zip/ZipArchive.h"
#include "core/TemplateGenerators/DocumentFixture.h"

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
    EXPECT_EQ(*second.find(u"照片"_s), TemplateValue(u"=DISPIMG(\"ID_NOSUCH\",1)"_s))
        << "a name without picture stays text";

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
    const QList<std::pair<TemplateValue, bool>> values{{u"a"_s, true},
                                                       {7.0, true},
                                                       {true, true},
                                                       {u""_s, false},
                                                       {std::monostate{}, false},
                                                       {0.0, false},
                                                       {false, false},
                                                       {PictureValue{QByteArray("x")}, false}};
    for (const auto &[value, accepted] : values) {
        QList<TemplateRecord> records{{{u"名"_s, u"好"_s}, {u"姓名"_s, u"甲"_s}},
                                      {{u"名"_s, value}, {u"姓名"_s, u"乙"_s}}};
        auto archive = renderDocumentsPerRecord(tpl, records, u"名"_s);
        EXPECT_EQ(archive.has_value(), accepted) << templateValueText(value).toStdString();
        if (!archive) {
            EXPECT_EQ(archive.error().message, u"第 2 条数据没有用于文件命名“名”的数据"_s);
            // The screen tells this one without its export failure prefix.
            EXPECT_EQ(archive.error().kind, ErrorKind::Record);
        }
    }
    // A column no record has stops at the first.
    QList<TemplateRecord> records{{{u"姓名"_s, u"甲"_s}}};
    auto archive = renderDocumentsPerRecord(tpl, records, u"序号"_s);
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ(archive.error().message, u"第 1 条数据没有用于文件命名“序号”的数据"_s);
}

TEST(TemplateRecords, ArchiveEntryNames)
{
    const QString longLatin = QString(300, u'x');
    const QString longChinese = QString(100, u'汉');
    QString longPairs;
    for (int i = 0; i < 60; ++i)
        longPairs += u"😀"_s;
    const QList<std::pair<QString, QString>> cases{
        {u"张三"_s, u"张三"_s},
        {u"a/b"_s, u"a/b"_s},
        {u"/etc/passwd"_s, u"etc/passwd"_s},
        {u"../x"_s, u"x"_s},
        {u"a/../../b"_s, u"a/b"_s},
        {u"a\\..\\b"_s, u"a/b"_s},
        {u"./a//b"_s, u"a/b"_s},
        {u" a "_s, u" a "_s},
        {u".."_s, u""_s},
        {u"/"_s, u""_s},
        {u"."_s, u""_s},
        {u"\u0001\u001f"_s, u""_s},
        // Folders that Windows reads as "..", ".", or nothing (it drops trailing dots and spaces).
        {u".. /x"_s, u"x"_s},
        {u"... /x"_s, u"x"_s},
        {u"a./b"_s, u"a./b"_s},
        // Control characters and bidirectional marks are dropped.
        {u"a\u0001b\u007f\u0085c"_s, u"abc"_s},
        {u"\u202Egpj.exe"_s, u"gpj.exe"_s},
        {u"x\u2066y\u200Fz"_s, u"xyz"_s},
        // Names of Windows devices, with any letter case and extension, in any folder.
        {u"con"_s, u"con_"_s},
        {u"NUL.txt"_s, u"NUL_.txt"_s},
        {u"a/Com1/b"_s, u"a/Com1_/b"_s},
        {u"lpt9"_s, u"lpt9_"_s},
        {u"aux "_s, u"aux _"_s},
        {u"com10"_s, u"com10"_s},
        {u"console"_s, u"console"_s},
        {u"com0"_s, u"com0"_s},
        // Dates shown with slashes name a file; other slashes make folders.
        {u"2024/1/1"_s, u"2024-1-1"_s},
        {u"2024/01/31 8:30"_s, u"2024-01-31 8:30"_s},
        {u"1/15/2024"_s, u"1-15-2024"_s},
        {u"2024/1/1/x"_s, u"2024/1/1/x"_s},
        {u"一组/2024"_s, u"一组/2024"_s},
        // Long names are cut, room left for ".docx", never inside a character.
        {longLatin, QString(195, u'x')},
        {longChinese, QString(65, u'汉')},
        {longPairs, longPairs.left(2 * 48)},
        {longLatin + u"/a"_s, QString(195, u'x') + u"/a"_s}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(archiveEntryName(name), expected) << name.toStdString();
}

// Naming values that clean to one entry, or differ only in letter case, give one document
// each under a numbered name, and the user is told; the very same value replaces the
// document in its place as before, also told.
TEST(TemplateRecords, OnePerRecordNamesNeverOverwriteOtherRecords)
{
    TemplateDocx docx;
    docx.body = p(u"{#loop}{姓名}{/loop}"_s);
    auto prepared = DocumentTemplate::prepare(docx.bytes());
    ASSERT_TRUE(prepared.has_value());
    const QStringList values{u"a"_s,      u"..\\a"_s, u"../a"_s, u"A"_s,     u"a/b"_s, u"a\\b"_s,
                             u"../a/b"_s, u"/a/b"_s,  u"a//b"_s, u"a (2)"_s, u"a"_s,   u"a./b"_s};
    QList<TemplateRecord> records;
    for (qsizetype i = 0; i < values.size(); ++i)
        records.append(TemplateRecord{{u"名"_s, values[i]}, {u"姓名"_s, QString::number(i + 1)}});
    setNextFlags(records);
    auto documents = renderRecordDocuments(*prepared, records, u"名"_s);
    ASSERT_TRUE(documents.has_value()) << documents.error().message.toStdString();
    const QStringList expected{u"a.docx"_s,       u"a (2).docx"_s,     u"a (3).docx"_s,   u"A (4).docx"_s,
                               u"a/b.docx"_s,     u"a/b (2).docx"_s,   u"a/b (3).docx"_s, u"a/b (4).docx"_s,
                               u"a/b (5).docx"_s, u"a (2) (2).docx"_s, u"a./b (6).docx"_s};
    EXPECT_EQ(entryNames(documents->archive), expected);
    EXPECT_EQ(documents->count, expected.size());
    // Which record each entry holds: the eleventh record's value equals the first's.
    auto zip = ZipArchive::read(documents->archive);
    ASSERT_TRUE(zip.has_value());
    QStringList holders;
    for (const ZipEntry &e : zip->entries())
        holders << bodyShape(e.data);
    EXPECT_EQ(holders,
              (QStringList{u"11"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"12"_s}));
    ASSERT_EQ(documents->notices.size(), 10);
    EXPECT_EQ(documents->notices[0], u"第 2 条数据的文件名“a.docx”已被占用，改为“a (2).docx”"_s);
    EXPECT_EQ(documents->notices[8], u"第 11 条数据与第 1 条数据的文件名同为“a.docx”，文件中是第 11 条数据的文档"_s);

    // Values that leave no name are refused with their position, unlike a missing value.
    for (const QString &unusable : {u"."_s, u".."_s, u"/"_s, u"\\"_s, u"./.."_s}) {
        QList<TemplateRecord> two{{{u"名"_s, u"好"_s}, {u"姓名"_s, u"甲"_s}},
                                  {{u"名"_s, unusable}, {u"姓名"_s, u"乙"_s}}};
        auto refused = renderRecordDocuments(*prepared, two, u"名"_s);
        ASSERT_FALSE(refused.has_value()) << unusable.toStdString();
        EXPECT_EQ(refused.error().message, u"第 2 条数据用于文件命名“名”的值“%1”不能用作文件名"_s.arg(unusable));
    }
}
