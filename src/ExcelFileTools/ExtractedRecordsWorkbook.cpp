#include "ExcelFileTools/ExtractedRecordsWorkbook.h"

#include "core/xlsx/model/BlankWorkbook.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tolvane {

QString unplaceablePictureText()
{
    return u"[图片格式不支持放入单元格]"_s;
}

Result<QByteArray> extractedRecordsToWorkbook(const QList<ExtractedRecord> &records)
{
    if (records.isEmpty())
        return fail(u"没有可导出的数据"_s);
    Workbook workbook = makeBlankWorkbook();
    Worksheet &sheet = *workbook.sheetAt(0);

    QHash<QString, int> columns;
    int column = 0;
    for (const auto &[title, value] : records.first().entries) {
        if (columns.contains(title))
            continue;
        columns.insert(title, ++column);
        sheet.setCellValue(1, column, CellValue::text(title));
    }

    CellStyle dateStyle = workbook.styles().style(0);
    dateStyle.numberFormatId = 14;
    dateStyle.numberFormat = workbook.styles().numberFormatCode(14);
    int dateFormat = -1;

    int row = 1;
    for (const ExtractedRecord &record : records) {
        ++row;
        for (const auto &[title, value] : record.entries) {
            const int c = columns.value(title);
            if (c == 0)
                continue; // a title that the first record does not have has no column
            if (value.picture) {
                if (!placeCellImage(workbook, sheet, row, c, *value.picture, u"jpeg"_s))
                    sheet.setCellValue(row, c, CellValue::text(unplaceablePictureText()));
                continue;
            }
            const CellValue &v = value.value;
            if (v.isEmpty() || (v.kind() == CellValue::Kind::Text && v.plainText().isEmpty()))
                continue;
            sheet.setCellValue(row, c, v);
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
