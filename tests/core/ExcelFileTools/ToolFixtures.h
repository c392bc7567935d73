#pragma once

// Small workbooks built through the model for the workbook tools' tests.

#include "core/xlsx/model/Workbook.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace tolvane::test {

// A workbook with sheets of these names, filled by `fill`, saved.
inline QByteArray bookOf(const QStringList &names, const std::function<void(Workbook &)> &fill = {})
{
    Workbook wb;
    for (const QString &n : names)
        (void)wb.addSheet(CellValue::text(n));
    if (fill)
        fill(wb);
    auto saved = saveWorkbook(wb);
    EXPECT_TRUE(saved.has_value());
    return saved.value_or(QByteArray());
}

// Writes rows of texts (an empty text leaves the cell out) from row `first`.
inline void putRows(Worksheet &sheet, int first, const QList<QStringList> &rows)
{
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c].isEmpty())
                sheet.setCellValue(first + r, c + 1, CellValue::text(rows[r][c]));
        }
    }
}

// The loaded workbook of bytes (a failed test when they do not load).
inline Workbook reload(const QByteArray &bytes)
{
    auto wb = loadWorkbook(bytes);
    EXPECT_TRUE(wb.has_value()) << (wb ? "" : wb.error().message.toStdString());
    return wb ? std::move(*wb) : Workbook();
}

// The sheet names in tab order.
inline QStringList namesOf(const Workbook &wb)
{
    QStringList names;
    for (const Worksheet *s : wb.sheetsInOrder())
        names << s->name();
    return names;
}

// The plain texts of a row from column 1 to its last cell (numbers in their shortest form).
inline QStringList rowTexts(const Worksheet &sheet, int row)
{
    QStringList out;
    for (const CellValue &v : sheet.rowValues(row))
        out << (v.kind() == CellValue::Kind::Number ? QString::number(v.numberValue()) : v.plainText());
    return out;
}

// The merged ranges as "A1:C1" texts, sorted.
inline QStringList mergesOf(const Worksheet &sheet)
{
    QStringList out;
    for (const MergedRange &m : sheet.mergedRanges())
        out << m.toString();
    out.sort();
    return out;
}

} // namespace tolvane::test
