#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// Writes a block of cells as a spreadsheet copies it: cells joined by tabs, rows by line
// feeds. A cell that holds a tab, a line break or starts with a double quote is written
// quoted, its double quotes doubled, so that pasting the text back gives the same cells.
QString writeTabSeparated(const QList<QStringList> &rows);

} // namespace tolvane
