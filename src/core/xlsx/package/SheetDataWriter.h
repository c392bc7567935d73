#pragma once

#include "core/xlsx/package/SharedStringTable.h"
#include "core/xlsx/model/Worksheet.h"

#include <QByteArray>
#include <string>
#include <vector>

namespace tolvane {

// Streams the rows and cells of a <sheetData> element into a byte buffer: no model is
// built, so large plain sheets are written with little memory. Rows must come in
// increasing order and, within a row, cells in increasing column order.
class SheetDataWriter {
public:
    // Writes into `out`, adding texts to `strings`.
    SheetDataWriter(QByteArray &out, SharedStringTable &strings);
    // Opens a row; `attributes` gives its height, style, hidden flag and outline (optional).
    void beginRow(int row, const Row *attributes = nullptr);
    // Writes one cell of the open row; `style` is a cell format index.
    void writeCell(int column, const CellValue &value, int style = 0, quint32 valueMetadata = 0,
                   quint32 cellMetadata = 0);
    // Closes the open row.
    void endRow();
    // Longest text a cell may hold; longer texts are cut.
    static constexpr int maxTextLength = 32767;

private:
    // Writes a formula cell's <f> and <v> and closes the cell.
    void writeFormula(const CellValue &value, const CellValue &result);
    // Moves the cells gathered in m_cells to the part.
    void flushCells();

    QByteArray &m_out;
    SharedStringTable &m_strings;
    int m_row = 0;
    QByteArray m_rowText;
    // Plain cells of the open row, gathered here and added to the part in one piece.
    std::string m_cells;
    std::vector<QByteArray> m_columnNames;
};

} // namespace tolvane
