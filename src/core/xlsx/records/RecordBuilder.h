#pragma once

#include "core/xlsx/records/TableRecord.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane {

class JsonWriter;

// Turns the cells of a sheet's used range into records, as readRecords describes: fed the
// rows in increasing order and each row's cells in increasing column order, it keeps the
// title row's cells, the values of every later row that has one, and the last column that
// holds a value anywhere, then makes the titles and records.
class RecordBuilder {
public:
    // What the builder keeps of each row: the values, to make records of, or their JSON text
    // only, to write the records as JSON without making them.
    enum class Keep { Values, Json };

    // The used range; `left` = 0 when it is not known yet (it is then the smallest column
    // that holds a cell, and `top` the first row fed that holds one).
    RecordBuilder(int top, int bottom, int left, int right, Keep keep = Keep::Values);
    RecordBuilder(RecordBuilder &&) noexcept;
    RecordBuilder &operator=(RecordBuilder &&) noexcept;
    ~RecordBuilder();

    // Starts a row; false when the row lies outside the range (feed no cells then). Rows
    // must come in increasing order.
    bool beginRow(int row);
    // A stored cell of the current row: its value, or for a formula its cached result with
    // `formula` set (a formula counts as a value of its column even without a result).
    void cell(int column, int style, CellValue value, bool formula = false);
    // The same for a text value, given as a view that need not outlive the call; a builder
    // that keeps JSON writes it without making a value.
    void cellText(int column, int style, QStringView text, bool formula = false);
    // Ends the current row.
    void endRow();

    // Displayed text of a title cell's value under its style.
    using Display = std::function<QString(const CellValue &value, int style)>;
    // The records (built with Keep::Values); the builder is spent afterwards.
    QList<TableRecord> finish(const Display &display);
    // Writes the records as writeRecordsJson writes them (built with Keep::Json); the
    // builder is spent afterwards.
    void finishJson(const Display &display, JsonWriter &out);

private:
    // The columns of the records: none when no column holds a value.
    struct Columns {
        int left = 0, right = 0;
        qsizetype skip = 0; // leading columns of a range found without dimension
        qsizetype width() const { return right - left + 1; }
    };
    std::optional<Columns> columns() const;
    QStringList titles(const Columns &columns, const Display &display) const;

    struct TitleCell {
        int column;
        int style;
        CellValue value;
    };
    int m_top, m_bottom, m_left, m_right;
    bool m_leftKnown;
    bool m_topKnown;
    int m_row = 0;
    bool m_inTitleRow = false;
    bool m_rowHasValue = false;
    int m_lastValued = 0;      // last column holding a value, all rows included
    int m_smallestColumn = 0;  // smallest column holding a cell (range without dimension)
    qsizetype m_widthHint = 0; // widest row so far, to size the next one at once
    // A row's values: one per column from the range's left column (the missing ones the empty
    // text), or, once the row has a long run of missing cells, only those given, with their
    // positions; a sheet with values in A and XFD then costs two values a row, not 16,384.
    struct RowValues {
        QList<CellValue> values;
        QList<int> positions; // the columns (from the left one) of a sparse row's values
        qsizetype given = 0;  // values given (not filled in)
        bool sparse = false;
    };
    void makeSparse(RowValues &row) const;

    std::vector<TitleCell> m_titleCells;
    RowValues m_current;
    std::vector<RowValues> m_rows;
    CellValue m_emptyText;
    // The rows' JSON texts (Keep::Json).
    struct JsonRows;
    std::unique_ptr<JsonRows> m_json;
};

} // namespace tolvane
