#pragma once

// Template workbooks built with the workbook model, and helpers to read a result back.

#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/model/Worksheet.h"

#include <QStringList>
#include <functional>

namespace tolvane::test {

// The bold style of the form's value cells.
inline int boldStyle(Workbook &wb)
{
    CellStyle bold;
    bold.font.name = QStringLiteral("宋体");
    bold.font.size = 11;
    bold.font.bold = true;
    bold.border.bottom.style = QStringLiteral("thin");
    return wb.styles().indexOf(bold);
}

// A small form on the sheet "表格模板":
//   A1:D1 merged, "{姓名}的登记表"          row 1 height 30
//   A2 "姓名"  B2 "{姓名}" (bold)  C2 "编号"  D2 "{编号}"   row 2 height 26
//   A3 "备注"  B3:D3 merged, "备注：{备注}"   row 3 without height
//   A5 the number 12 (no placeholder)
// Widths: A 10, B 20; C and D have none. No print area. `change` may add to it.
inline QByteArray formTemplate(const std::function<void(Workbook &, Worksheet &)> &change = {})
{
    Workbook wb = makeBlankWorkbook();
    Worksheet &s = *wb.sheetAt(0);
    (void)wb.renameSheet(&s, CellValue::text(QStringLiteral("表格模板")));
    s.setCellValue(u"A1", CellValue::text(QStringLiteral("{姓名}的登记表")));
    (void)s.merge(*MergedRange::parse(u"A1:D1"));
    s.setCellValue(u"A2", CellValue::text(QStringLiteral("姓名")));
    s.setCellValue(u"B2", CellValue::text(QStringLiteral("{姓名}")));
    s.setCellStyle(2, 2, boldStyle(wb));
    s.setCellValue(u"C2", CellValue::text(QStringLiteral("编号")));
    s.setCellValue(u"D2", CellValue::text(QStringLiteral("{编号}")));
    s.setCellValue(u"A3", CellValue::text(QStringLiteral("备注")));
    s.setCellValue(u"B3", CellValue::text(QStringLiteral("备注：{备注}")));
    (void)s.merge(*MergedRange::parse(u"B3:D3"));
    s.setCellValue(u"A5", CellValue::number(12));
    s.setRowHeight(1, 30);
    s.setRowHeight(2, 26);
    s.setColumnWidth(1, 10);
    s.setColumnWidth(2, 20);
    if (change)
        change(wb, s);
    auto bytes = saveWorkbook(wb);
    return bytes ? *bytes : QByteArray();
}

// A pasted table from lines of cells separated by tabs.
inline PastedTable pasted(const QStringList &lines)
{
    return parsePastedTable(lines.join(u'\n'));
}

// The sheet names of a workbook in tab order.
inline QStringList sheetNames(const Workbook &wb)
{
    QStringList names;
    for (const Worksheet *s : wb.sheetsInOrder())
        names << s->name();
    return names;
}

// A cell's plain text, or its number in shortest form.
inline QString cellText(const Worksheet &s, QStringView address)
{
    const CellValue v = s.cellValue(address);
    if (v.kind() == CellValue::Kind::Number)
        return QString::number(v.numberValue(), 'g', 17);
    return v.plainText();
}

} // namespace tolvane::test
