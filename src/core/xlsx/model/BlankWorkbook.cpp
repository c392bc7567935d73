/*
 * Builds a new workbook with a single sheet whose default sizes are set directly and whose view,
 * margin and page-setup elements are appended as XML fragments in that order.
 */
#include "core/xlsx/model/BlankWorkbook.h"

namespace tolvane {

Workbook makeBlankWorkbook()
{
    Workbook workbook;
    Worksheet *sheet = *workbook.addSheet(CellValue::text(QStringLiteral("Sheet1")));
    sheet->format().present = true;
    sheet->format().defaultColumnWidth = 9.0;
    sheet->format().defaultRowHeight = 13.5;
    // Each fragment pairs an element name with that element's XML bytes.
    sheet->fragments().append(
        {QStringLiteral("sheetViews"),
         QByteArrayLiteral("<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>")});
    sheet->fragments().append(
        {QStringLiteral("pageMargins"),
         QByteArrayLiteral(
             "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>")});
    sheet->fragments().append(
        {QStringLiteral("pageSetup"), QByteArrayLiteral("<pageSetup paperSize=\"9\" orientation=\"portrait\"/>")});
    return workbook;
}

} // namespace tolvane
