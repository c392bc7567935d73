#pragma once

#include "core/table/PastedTable.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace tolvane {

class Workbook;

// One sheet in the rename list: its position from 1, its name and its new name.
struct SheetNameRow {
    int number = 0;
    QString current;
    QString renamed;
    bool operator==(const SheetNameRow &) const = default;
};

// The three column titles of the rename list: "序号", "当前表名", "修改后表名".
QStringList sheetNameTitles();

// One row per sheet in tab order (hidden ones included) with an empty new name.
QList<SheetNameRow> sheetNameRows(const Workbook &workbook);

// The rows as tab-separated text for a spreadsheet: the title line, then one line per row,
// lines separated by CR LF; a field holding a double quote, tab or line break, or beginning
// or ending with a blank, is quoted with its double quotes doubled.
QString sheetNameRowsText(const QList<SheetNameRow> &rows);

// What renaming gives: the rows as they now stand (a renamed sheet's row holds the new name as
// typed), the error messages (one per clash or refused name), and the renamed workbook when
// nothing was refused.
struct RenameOutcome {
    QList<SheetNameRow> rows;
    QStringList errors;
    std::optional<QByteArray> bytes;
};

// Renames the sheets of a workbook after a pasted table with the columns "当前表名" and
// "修改后表名": each sheet takes the new name of the first row naming it exactly, when that is
// not empty; a new name already given to an earlier sheet is a clash, and a name the sheet-name
// rules refuse is a format error. Every sheet is checked. Defined names and formulas that refer
// to a renamed sheet follow it. Fails only when the bytes are not a
// workbook or the renamed workbook cannot be written.
Result<RenameOutcome> renameSheets(const QByteArray &bytes, const PastedTable &names);

} // namespace tolvane
