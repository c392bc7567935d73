/*
 * Turns a pasted table plus per-row marks, vote counts or notes into a sheet of titles and values,
 * and then into workbook bytes. buildSheet drops the key column, reuses a pasted column with the
 * added title or appends one, and fills every row. lookupWorkbook maps each value to an empty,
 * number or text cell, and the three export functions chain these two steps.
 */
#include "ExcelSearchTools/LookupExport.h"

#include "ExcelSearchTools/LookupTools.h"
#include "core/xlsx/records/TableRecords.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The pasted titles other than "关键词" (a row's search key is not exported), then `added`
// unless pasted; `value` gives the added column's value of a row.
LookupExportSheet buildSheet(const PastedTable &table, QStringView added, bool addColumn,
                             const std::function<QVariant(size_t row)> &value)
{
    LookupExportSheet sheet;
    if (table.rows.empty())
        return sheet;
    // sources maps each output column to its pasted column index, and -1 marks an appended column.
    QList<qsizetype> sources;
    qsizetype addedAt = -1;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c] == kKeyEntry)
            continue;
        // A pasted column with the added title keeps its place, but its values come from `value`.
        // For example, columns kKeyEntry, A and kMarkColumn give titles A and kMarkColumn, with
        // the mark at index 1.
        if (table.columns[c] == added)
            addedAt = sheet.titles.size();
        sheet.titles << table.columns[c];
        sources << c;
    }
    // If the column is not pasted and addColumn is false, no added column appears and `value` is
    // never called.
    if (addedAt < 0 && addColumn) {
        addedAt = sheet.titles.size();
        sheet.titles << added.toString();
        sources << -1;
    }
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const PastedRow &cells = table.rows[r];
        QVariantList row;
        row.reserve(sheet.titles.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            if (i == addedAt)
                row << value(r);
            else if (sources[i] < cells.cellCount())
                row << QVariant(cells.cell(sources[i]).toString());
            else
                row << QVariant();
        }
        sheet.rows << row;
    }
    return sheet;
}

} // namespace

LookupExportSheet markRecords(const PastedTable &table, const std::vector<bool> &marks)
{
    return buildSheet(table, kMarkColumn, true,
                      [&](size_t r) { return QVariant(r < marks.size() && marks[r] ? u"是"_s : u"否"_s); });
}

LookupExportSheet voteRecords(const PastedTable &table, const std::vector<std::optional<double>> &votes)
{
    return buildSheet(table, kVoteColumn, true, [&](size_t r) {
        // A row past the votes gets 0, while a vote that is present but empty stays null.
        if (r >= votes.size())
            return QVariant(0.0);
        return votes[r] ? QVariant(*votes[r]) : QVariant();
    });
}

LookupExportSheet noteRecords(const PastedTable &table, const std::vector<std::optional<QString>> &notes)
{
    // With no note in any row, a note column appears only if one was pasted.
    const bool anyNote = std::any_of(notes.begin(), notes.end(), [](const auto &n) { return n.has_value(); });
    return buildSheet(table, kNoteColumn, anyNote,
                      [&](size_t r) { return r < notes.size() && notes[r] ? QVariant(*notes[r]) : QVariant(); });
}

Result<QByteArray> lookupWorkbook(const LookupExportSheet &sheet)
{
    QList<TableRecord> records;
    records.reserve(sheet.rows.size());
    for (const QVariantList &row : sheet.rows) {
        QList<CellValue> values;
        values.reserve(row.size());
        for (const QVariant &v : row) {
            // The value's type decides the cell kind. Only Double becomes a number; every other
            // non-null value, including 是/否, is written as text.
            if (v.isNull())
                values << CellValue();
            else if (v.typeId() == QMetaType::Double)
                values << CellValue::number(v.toDouble());
            else
                values << CellValue::text(v.toString());
        }
        records << TableRecord(sheet.titles, std::move(values));
    }
    return recordsToWorkbook({RecordSheet{u"Sheet1"_s, std::move(records)}}, true);
}

Result<QByteArray> markExport(const PastedTable &table, const std::vector<bool> &marks)
{
    return lookupWorkbook(markRecords(table, marks));
}

Result<QByteArray> voteExport(const PastedTable &table, const std::vector<std::optional<double>> &votes)
{
    return lookupWorkbook(voteRecords(table, votes));
}

Result<QByteArray> noteExport(const PastedTable &table, const std::vector<std::optional<QString>> &notes)
{
    return lookupWorkbook(noteRecords(table, notes));
}

} // namespace tolvane
