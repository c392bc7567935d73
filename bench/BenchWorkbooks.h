#pragma once

// Workbooks that several benchmark programs build in memory.
#include "core/xlsx/model/Workbook.h"

#include <random>

namespace tolvane::bench {

// Rows of the first sheet of the preview workbook.
inline constexpr int previewRows = 110000;
// Columns of its sheets.
inline constexpr int previewColumns = 10;

// Characters the made-up names are drawn from.
inline const char16_t kSurnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘";
inline const char16_t kGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏飞建国文斌宇浩";
// Department names.
inline const char16_t *const kDepartments[] = {u"财务部", u"人事部", u"行政部", u"销售部", u"技术部", u"市场部"};

// A random character of a pool.
template <size_t N>
inline QChar pick(const char16_t (&pool)[N], std::mt19937 &rng)
{
    return QChar(pool[std::uniform_int_distribution<size_t>(0, N - 2)(rng)]);
}

// A cell format with a number format, optionally bold and framed.
inline int addStyle(Workbook &wb, const QString &format, bool bold = false, bool border = false)
{
    CellStyle s = wb.styles().style(0);
    s.numberFormat = format;
    s.font.bold = bold;
    if (border) {
        StyleBorderSide thin;
        thin.style = QStringLiteral("thin");
        thin.present = true;
        s.border.left = s.border.right = s.border.top = s.border.bottom = thin;
    }
    return wb.styles().indexOf(s);
}

// A workbook of three sheets: 110,000 rows × 10 columns of names, departments, numbers,
// money, percentages, dates and times with borders, a header row and a merged title, then two
// sheets of 1,000 rows.
inline Workbook makePreviewWorkbook()
{
    std::mt19937 rng(20240601);
    Workbook wb;
    const int header = addStyle(wb, QStringLiteral("General"), true, true);
    const int text = addStyle(wb, QStringLiteral("General"), false, true);
    const int whole = addStyle(wb, QStringLiteral("0"), false, true);
    const int money = addStyle(wb, QStringLiteral("¥#,##0.00"), false, true);
    const int percent = addStyle(wb, QStringLiteral("0%"), false, true);
    const int date = addStyle(wb, QStringLiteral("yyyy-mm-dd"), false, true);
    const int time = addStyle(wb, QStringLiteral("h:mm"), false, true);
    const int thousands = addStyle(wb, QStringLiteral("#,##0"), false, true);
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("部门"),
                             QStringLiteral("工号"), QStringLiteral("金额"), QStringLiteral("占比"),
                             QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("数量"),
                             QStringLiteral("备注")};
    auto fill = [&](Worksheet *sheet, int rows) {
        sheet->setCellValue(1, 1, CellValue::text(QStringLiteral("明细表")));
        (void)sheet->merge(MergedRange{{1, 1}, {1, previewColumns}});
        for (int c = 0; c < previewColumns; ++c) {
            sheet->setCellValue(2, c + 1, CellValue::text(titles[c]));
            sheet->setCellStyle(2, c + 1, header);
        }
        for (int r = 3; r < rows + 3; ++r) {
            const auto put = [&](int c, const CellValue &v, int style) {
                sheet->setCellValue(r, c, v);
                sheet->setCellStyle(r, c, style);
            };
            QString name;
            name += pick(kSurnames, rng);
            name += pick(kGiven, rng);
            put(1, CellValue::number(r - 2), whole);
            put(2, CellValue::text(name), text);
            put(3, CellValue::text(QString::fromUtf16(kDepartments[r % 6])), text);
            put(4, CellValue::text(QStringLiteral("E%1").arg(100000 + r)), text);
            put(5, CellValue::number(std::uniform_real_distribution<double>(1, 50000)(rng)), money);
            put(6, CellValue::number(std::uniform_real_distribution<double>(0, 1)(rng)), percent);
            put(7, CellValue::date(45292 + r % 700), date);
            put(8, CellValue::number((r % 96) / 96.0), time);
            put(9, CellValue::number(std::uniform_int_distribution<int>(1, 900000)(rng)), thousands);
            put(10, CellValue::text(r % 5 == 0 ? QStringLiteral("已核对") : QString()), text);
        }
    };
    fill(*wb.addSheet(CellValue::text(QStringLiteral("明细"))), previewRows);
    fill(*wb.addSheet(CellValue::text(QStringLiteral("汇总"))), 1000);
    fill(*wb.addSheet(CellValue::text(QStringLiteral("备份"))), 1000);
    return wb;
}

} // namespace tolvane::bench
