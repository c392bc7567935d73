/*
 * Reads and writes the "A1:C2" text form of a merged range.
 */
#include "core/xlsx/model/MergedRange.h"

#include <algorithm>

namespace tolvane {

std::optional<MergedRange> MergedRange::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype colon = text.indexOf(u':');
    auto a = CellAddress::parse(colon < 0 ? text : text.left(colon));
    auto b = colon < 0 ? a : CellAddress::parse(text.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    MergedRange r;
    // Any two opposite corners give the same range: "C1:A3" becomes first A1 and last C3.
    r.first = {std::min(a->row, b->row), std::min(a->column, b->column)};
    r.last = {std::max(a->row, b->row), std::max(a->column, b->column)};
    return r;
}

QString MergedRange::toString() const
{
    return first.toString() + u':' + last.toString();
}

} // namespace tolvane
