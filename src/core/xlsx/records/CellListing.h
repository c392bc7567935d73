#pragma once

#include "core/xlsx/model/CellValue.h"
#include "core/xlsx/model/MergedRange.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace tolvane {

// Turns the stored cells of a sheet, fed row by row and left to right, into the entries of a
// cell listing: "<address>=<content>", where a formula gives its text (a shared formula's
// follower the master's text moved to it, an array formula one entry for its whole range), a
// number its shortest decimal form, a boolean TRUE or FALSE, any other cell an apostrophe and
// its displayed text. Both the listing of a loaded sheet and the scan of a sheet part use it.
class CellListing {
public:
    // Receives each entry in order.
    using Sink = std::function<void(const QString &entry)>;
    // The displayed text of a stored value under its style.
    using Display = std::function<QString(const CellValue &value, int style)>;

    // A listing that hands its entries to `sink`.
    CellListing(Sink sink, Display display);

    // Makes the text of a shared formula group known; the first master of a group is kept.
    void addSharedMaster(int index, const QString &text, int row, int column);
    // True when the master of a shared formula group is known.
    bool knowsSharedMaster(int index) const { return m_sharedMasters.contains(index); }
    // A stored cell (its value as stored: a formula with its cached result).
    void cell(int row, int column, int style, const CellValue &value);

private:
    struct SharedMaster {
        QString text;
        int row, column;
    };
    Sink m_sink;
    Display m_display;
    QHash<int, SharedMaster> m_sharedMasters;
    QList<MergedRange> m_arrays; // ranges of the array formulas met so far
};

} // namespace tolvane
