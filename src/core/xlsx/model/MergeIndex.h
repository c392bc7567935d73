#pragma once

#include "core/xlsx/model/MergedRange.h"

#include <QList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolvane {

// The merged ranges of a sheet, kept in the order they were added and indexed by rows (a
// balanced interval tree on the ranges' row spans), so that finding the range at a cell or
// the ranges over an area takes logarithmic time in the number of ranges plus the ranges
// that cross the rows asked for. A range is stored as its two corners only, whatever its size.
class MergeIndex {
public:
    MergeIndex() = default;
    // Takes ranges as they are (for loading; overlapping ranges of a damaged file are kept).
    MergeIndex &operator=(QList<MergedRange> ranges);

    // Adds a range at the end of the order.
    void insert(const MergedRange &range);
    // Removes one range equal to `range`; false when there is none.
    bool erase(const MergedRange &range);
    // Removes every range.
    void clear();
    // The number of ranges.
    qsizetype size() const { return qsizetype(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    // The ranges in the order they were added.
    const QList<MergedRange> &list() const;

    // The range that contains the cell (the earliest added when damaged input overlaps).
    std::optional<MergedRange> at(int row, int column) const;
    // The earliest added range that shares a cell with `area`, if any.
    std::optional<MergedRange> firstOverlap(const MergedRange &area) const;
    // Calls `visit` for every range that crosses rows `firstRow` to `lastRow` (any order).
    void forRows(int firstRow, int lastRow, const std::function<void(const MergedRange &)> &visit) const;
    // The highest last row and last column of all ranges (0 when none).
    int lastRow() const;

private:
    struct Node {
        MergedRange range;
        std::uint64_t sequence = 0;
        std::uint32_t priority = 0;
        int maxLastRow = 0;
        int left = -1, right = -1;
    };
    template <typename Visit>
    void stab(int node, int firstRow, int lastRow, Visit &visit) const;
    void update(int node);
    int rotateRight(int node);
    int rotateLeft(int node);
    int insertAt(int node, int fresh);
    int eraseAt(int node, const MergedRange &range, std::uint64_t sequence, bool &found);
    static bool before(const MergedRange &a, std::uint64_t sa, const MergedRange &b, std::uint64_t sb);

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    std::uint64_t m_nextSequence = 0;
    std::uint32_t m_seed = 0x9E3779B9u;
    std::map<std::uint64_t, MergedRange> m_order; // sequence → range
    mutable QList<MergedRange> m_list;
    mutable bool m_listValid = true;
};

} // namespace tolvane
