#pragma once

#include <QList>

namespace tolvane {

// The page numbers a pager shows for `count` pages (at least 1) when `current` is shown: the
// first, the last and those within `around` of the current one, in order, with 0 standing for
// a run of left-out pages. A run of only one page shows that page instead of a gap.
QList<int> pageNumbersToShow(int current, int count, int around = 2);

} // namespace tolvane
