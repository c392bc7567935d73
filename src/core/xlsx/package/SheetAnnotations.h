#pragma once

#include "core/xlsx/model/CarriedPart.h"
#include "core/xlsx/model/CellNote.h"
#include "core/xlsx/model/Worksheet.h"

#include <QList>
#include <map>
#include <optional>

namespace tolvane::package {

// What a sheet is written with once its Link cells and its notes are added to the settings
// and parts it carries: the hyperlinks element, the comments part, its VML drawing and the
// legacyDrawing element that names it.
struct SheetAnnotations {
    QList<SheetFragment> fragments;
    QList<PartRelation> relations;
};

// The sheet's fragments and relations with its Link cells and notes added (the sheet's own
// lists unchanged when it has neither).
SheetAnnotations annotateSheet(const Worksheet &sheet);

// The note that the sheet's carried comments part holds for a cell, if any.
std::optional<CellNote> carriedNote(const Worksheet &sheet, int row, int column);

// Every note of the sheet's carried comments part, by (row, column).
std::map<std::pair<int, int>, CellNote> carriedNotes(const Worksheet &sheet);

// Turns the links of a loaded sheet's hyperlinks element into Link values where a Link value
// says all that they say (one cell of plain text, an address or a place in the workbook); those
// leave the carried element, and so do the relationships that only they used.
void adoptCarriedLinks(Worksheet &sheet);

// The hyperlink that the sheet's carried hyperlinks element holds for a cell: its address,
// or "#" followed by its place in the workbook.
std::optional<QString> carriedLink(const Worksheet &sheet, int row, int column);

} // namespace tolvane::package
