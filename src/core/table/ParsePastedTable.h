#pragma once

#include "core/table/PastedTable.h"

#include <QStringList>
#include <QStringView>

namespace tolvane {

// The line break a pasted text uses: "\n", "\r\n" or "\r", judged from its first 1,048,576
// characters with the quoted sections left out.
QStringView detectLineBreak(QStringView text);

// Makes titles unique: the n-th earlier occurrence of a title T turns it into T_n, and while the
// result is taken by an earlier title, "_n" is appended again (a, a, a_1 → a, a_1, a_1_0).
QStringList makeTitlesUnique(const QStringList &titles);

// Parses text copied from a spreadsheet: tab-separated cells, quoted cells as spreadsheet programs
// write them, first remaining line = column titles, every row keyed by its value in keyColumn.
// Never fails: malformed quotes and ragged lines are taken as they are.
PastedTable parsePastedTable(QStringView text, QStringView keyColumn = kDefaultKeyColumn, bool skipEmptyLines = true);

} // namespace tolvane
