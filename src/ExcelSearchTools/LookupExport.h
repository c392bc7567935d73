#pragma once

#include "core/table/PastedTable.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace tolvane {

// What a lookup tool exports: titles and, per table row, one value per title (a QString for
// a text cell, a double for a number cell, a null QVariant for an empty cell).
struct LookupExportSheet {
    QStringList titles;
    QList<QVariantList> rows;
};

// Every row, whatever the query: the pasted cells as text, the tick as "是"/"否" under "选择".
LookupExportSheet markRecords(const PastedTable &table, const std::vector<bool> &marks);
// Every row: the pasted cells as text, the counts as numbers under "投票数" (empty stays empty).
LookupExportSheet voteRecords(const PastedTable &table, const std::vector<std::optional<double>> &votes);
// Every row: the pasted cells and the notes as text; "备注" is added only when a row has a note.
LookupExportSheet noteRecords(const PastedTable &table, const std::vector<std::optional<QString>> &notes);

// The sheet as a compressed workbook with one sheet "Sheet1" (no rows: an empty sheet).
Result<QByteArray> lookupWorkbook(const LookupExportSheet &sheet);

// The three exports as workbook bytes.
Result<QByteArray> markExport(const PastedTable &table, const std::vector<bool> &marks);
Result<QByteArray> voteExport(const PastedTable &table, const std::vector<std::optional<double>> &votes);
Result<QByteArray> noteExport(const PastedTable &table, const std::vector<std::optional<QString>> &notes);

} // namespace tolvane
