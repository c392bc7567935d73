/*
 * Reads a pasted table's existing mark, vote and note columns into per-row starting values. It
 * also parses vote counts, steps a count, and builds a notification title from a row's key cell.
 */
#include "ExcelSearchTools/LookupTools.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane {

QStringList columnsWithAdded(const QStringList &columns, QStringView added)
{
    QStringList result = columns;
    // Nothing is appended when the title is already present, so repeated calls never duplicate it.
    if (!columns.contains(added))
        result.append(added.toString());
    return result;
}

std::vector<bool> initialMarks(const PastedTable &table)
{
    std::vector<bool> marks(table.rows.size(), false);
    const qsizetype column = table.columnIndex(kMarkColumn);
    if (column < 0)
        return marks;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        // Only the exact text 是 ticks a row; a missing cell reads as empty and stays unticked.
        marks[r] = table.rows[r].cellOrEmpty(column) == u"是";
    }
    return marks;
}

int parseVoteCount(QStringView text)
{
    // Accepts plain and exponent decimals such as 12, -3., .5 or 1e3. Anything else, including
    // text with separators or units, gives 0.
    static const QRegularExpression decimal(uR"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"_s);
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty() || !decimal.match(trimmed).hasMatch())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Truncates toward zero and clamps to the int range. For example, 2.9 gives 2, -2.9 gives -2
    // and 1e20 gives the largest int.
    const double truncated = std::trunc(value);
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return int(std::clamp(truncated, low, high));
}

std::vector<std::optional<double>> initialVotes(const PastedTable &table)
{
    // Every row starts at 0 rather than empty, also when no vote column was pasted.
    std::vector<std::optional<double>> votes(table.rows.size(), 0.0);
    const qsizetype column = table.columnIndex(kVoteColumn);
    if (column < 0)
        return votes;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const PastedRow &row = table.rows[r];
        votes[r] = column < row.cellCount() ? double(parseVoteCount(row.cell(column))) : 0.0;
    }
    return votes;
}

double voteAfter(std::optional<double> count, int delta)
{
    // An empty count counts as 0, so a step of +1 gives 1.
    return count.value_or(0.0) + delta;
}

std::vector<std::optional<QString>> initialNotes(const PastedTable &table)
{
    // A row stays without a note when the column is missing or the row is too short. An empty cell
    // that is present still gives a note, the empty string.
    std::vector<std::optional<QString>> notes(table.rows.size());
    const qsizetype column = table.columnIndex(kNoteColumn);
    if (column < 0)
        return notes;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const PastedRow &row = table.rows[r];
        if (column < row.cellCount())
            notes[r] = row.cell(column).toString();
    }
    return notes;
}

QString notificationTitle(const PastedTable &table, QStringView keyColumn, qsizetype row)
{
    // A row without a value for that key gives only the title and the colon.
    return keyColumn.toString() + u':' + table.value(row, keyColumn).value_or(QString());
}

} // namespace tolvane
