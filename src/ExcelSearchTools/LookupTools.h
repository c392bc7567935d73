#pragma once

#include "core/table/PastedTable.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tolvane {

// Titles of the columns the mark, vote and notes tools add.
inline constexpr QStringView kMarkColumn = u"选择";
inline constexpr QStringView kVoteColumn = u"投票数";
inline constexpr QStringView kNoteColumn = u"备注";

// The pasted titles, then `added` at the end unless the paste already has it.
QStringList columnsWithAdded(const QStringList &columns, QStringView added);

// The tick of every row: true where the pasted "选择" cell is exactly "是".
std::vector<bool> initialMarks(const PastedTable &table);

// A vote count as pasted: the text read as a decimal number (white space around it ignored;
// sign, fraction and exponent allowed), truncated toward zero and kept within the range of a
// signed 32-bit whole number; 0 for anything else, an empty text included.
int parseVoteCount(QStringView text);

// The count of every row from the pasted "投票数" column (0 without one). A count is empty
// (std::nullopt) only after the user cleared it.
std::vector<std::optional<double>> initialVotes(const PastedTable &table);

// The count after one vote of `delta` (+1 or -1); an empty count counts as 0.
double voteAfter(std::optional<double> count, int delta);

// The note of every row from the pasted "备注" column; rows without that cell have none.
std::vector<std::optional<QString>> initialNotes(const PastedTable &table);

// The title of a row's notification: the key column, ":" and the row's key value.
QString notificationTitle(const PastedTable &table, QStringView keyColumn, qsizetype row);

} // namespace tolvane
