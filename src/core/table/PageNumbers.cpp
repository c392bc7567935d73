#include "core/table/PageNumbers.h"

#include <QtGlobal>

namespace tolvane {

QList<int> pageNumbersToShow(int current, int count, int around)
{
    count = qMax(1, count);
    current = qBound(1, current, count);
    QList<int> shown;
    int previous = 0;
    for (int page = 1; page <= count; ++page) {
        const bool kept = page == 1 || page == count || qAbs(page - current) <= around;
        // A page alone between two kept ones is shown: a gap mark would take its place anyway.
        const bool lone = !kept && page - 1 == previous && page + 1 <= count
            && (page + 1 == count || qAbs(page + 1 - current) <= around);
        if (!kept && !lone)
            continue;
        if (previous && page > previous + 1)
            shown << 0;
        shown << page;
        previous = page;
    }
    return shown;
}

} // namespace tolvane
