#pragma once

#include <QStringList>

namespace tolvane {

// One data line of a pasted table.
struct PastedRow {
    // The line's cells in column order. Shorter than the table's columns when the line had fewer
    // cells: the columns past its end have no entry (and show empty).
    QStringList cells;
    // The surplus cells when the line had more cells than there are columns ("__parsed_extra").
    QStringList extra;
};

} // namespace tolvane
