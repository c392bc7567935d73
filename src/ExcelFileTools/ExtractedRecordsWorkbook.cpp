/*
 * Turns extracted records into an xlsx workbook. The first record's entry titles fix the columns,
 * written as headers in row 1, and each record then fills one row below. Pictures go through
 * placeCellImage, empty values are skipped, and every date value shares one short-date style. The
 * small helpers name the fixed columns, count a result's columns and give the text for pictures
 * that cannot be placed.
 */
#include "ExcelFileTools/ExtractedRecordsWorkbook.h"

#include "core/xlsx/model/BlankWorkbook.h"

#include "ExcelFileTools/WorkbookToolTexts.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tolvane {

QString unplaceablePictureText()
{
    return u"[图片格式不支持放入单元格]"_s;
}

// The comparison is exact. Every other title counts as a rule column in the count that
// tooManyColumnsText reports.
bool isFixedColumnTitle(const QString &title)
{
    return title == u"序号" || title == u"表名" || title == u"文件名" || title == u"表格内第一张图片";
}

qsizetype extractionColumnCount(const QStringList &ruleTitles, const QStringList &fixedTitles)
{
    // Duplicates collapse in the set. For example, rule titles {A, 序号} with fixed titles {序号, 文件名}
    // give 3.
    QSet<QString> titles(fixedTitles.begin(), fixedTitles.end());
    titles.reserve(ruleTitles.size() + fixedTitles.size());
    for (const QString &t : ruleTitles)
        titles.insert(t);
    return titles.size();
}

Result<QByteArray> extractedRecordsToWorkbook(const QList<ExtractedRecord> &records)
{
    if (records.isEmpty())
        return fail(u"没有可导出的数据"_s);
    // Every title must have a column of the sheet: a result wider than a sheet is refused
    // rather than cut.
    QHash<QString, int> columns;
    QStringList titles;
    qsizetype ruleColumns = 0;
    // Only the first record decides the columns, in order of first appearance. A title repeated
    // within it keeps its first column, so titles A, B, A give A→1 and B→2.
    for (const auto &[title, value] : records.first().entries) {
        if (columns.contains(title))
            continue;
        titles << title;
        // Columns are numbered from 1 because columns.value() gives 0 for an unknown title, and
        // the loop below uses 0 to mean "no column".
        columns.insert(title, int(titles.size()));
        if (!isFixedColumnTitle(title))
            ++ruleColumns;
    }
    // The check uses all titles, fixed ones included. ruleColumns is passed only so the message
    // can say how many of them come from rules.
    if (titles.size() > maxResultColumns)
        return fail(tooManyColumnsText(titles.size(), ruleColumns));

    Workbook workbook = makeBlankWorkbook();
    Worksheet &sheet = *workbook.sheetAt(0);
    for (qsizetype i = 0; i < titles.size(); ++i)
        sheet.setCellValue(1, int(i) + 1, CellValue::text(titles[i]));

    // The date style copies style 0 and changes only the number format, to built-in id 14, taking
    // its format code from the workbook's own style table.
    CellStyle dateStyle = workbook.styles().style(0);
    dateStyle.numberFormatId = 14;
    dateStyle.numberFormat = workbook.styles().numberFormatCode(14);
    // -1 means the index has not been looked up yet. It is fetched once, at the first date, and
    // reused for every later date cell.
    int dateFormat = -1;

    // row is incremented before each record, so the first record lands on row 2, under the titles.
    int row = 1;
    for (const ExtractedRecord &record : records) {
        ++row;
        for (const auto &[title, value] : record.entries) {
            const int c = columns.value(title);
            if (c == 0)
                continue; // a title that the first record does not have has no column
            if (value.picture) {
                // When the picture cannot be placed, the cell gets the fixed placeholder text
                // instead, so the row still shows that a picture was there.
                if (!placeCellImage(workbook, sheet, row, c, *value.picture, u"jpeg"_s))
                    sheet.setCellValue(row, c, CellValue::text(unplaceablePictureText()));
                continue;
            }
            const CellValue &v = value.value;
            // Empty values and empty text are skipped, so those cells stay absent rather than
            // holding an empty string.
            if (v.isEmpty() || (v.kind() == CellValue::Kind::Text && v.plainText().isEmpty()))
                continue;
            sheet.setCellValue(row, c, v);
            // A formula whose cached result is a date also gets the date style, so it displays
            // like a plain date.
            const bool isDate = v.kind() == CellValue::Kind::Date
                || (v.kind() == CellValue::Kind::Formula && v.formulaResult().kind() == CellValue::Kind::Date);
            if (isDate) {
                if (dateFormat < 0)
                    dateFormat = workbook.styles().indexOf(dateStyle);
                sheet.setCellStyle(row, c, dateFormat);
            }
        }
    }
    return saveWorkbook(workbook);
}

} // namespace tolvane
