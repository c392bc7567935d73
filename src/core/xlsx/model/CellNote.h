#pragma once

#include <QString>

namespace tolvane {

// A note (comment) on a cell: its text and the name of its author ("" when none).
struct CellNote {
    QString text;
    QString author;
    bool operator==(const CellNote &) const = default;
};

} // namespace tolvane
