/*
 * Keeps a sheet's merged ranges in a treap. Nodes live in m_nodes and link to each other by index.
 * They are ordered by first row and then by insertion sequence, and form a max-heap on random
 * priorities. Each node's maxLastRow holds the largest last row in its subtree. stab walks the
 * tree for the ranges that cross a span of rows, and erase, at, firstOverlap and forRows all rely
 * on it. m_order maps each sequence to its range so that list() can return the ranges in insertion
 * order, and m_list caches that list. Slots of erased nodes go to m_free for insert to reuse.
 */
#include "core/xlsx/model/MergeIndex.h"

#include <algorithm>
#include <limits>

namespace tolvane {

// clear resets neither the sequence counter nor the priority seed, so loaded ranges get sequences
// after every earlier one. insert takes them in the given order, which at and firstOverlap use to
// pick the earliest range.
MergeIndex &MergeIndex::operator=(QList<MergedRange> ranges)
{
    clear();
    for (const MergedRange &r : ranges)
        insert(r);
    return *this;
}

void MergeIndex::clear()
{
    m_nodes.clear();
    m_free.clear();
    m_root = -1;
    m_order.clear();
    m_list.clear();
    m_listValid = true;
}

// The tree's key is the first row, then the sequence. Ranges with the same first row therefore sit
// in the order they were added, and no two keys are ever equal.
bool MergeIndex::before(const MergedRange &a, std::uint64_t sa, const MergedRange &b, std::uint64_t sb)
{
    if (a.first.row != b.first.row)
        return a.first.row < b.first.row;
    return sa < sb;
}

// Recomputes maxLastRow from the node's own last row and its children's values. Callers run it
// bottom-up after any change below, because stab prunes subtrees on this value.
void MergeIndex::update(int node)
{
    Node &n = m_nodes[size_t(node)];
    int m = n.range.last.row;
    if (n.left >= 0)
        m = std::max(m, m_nodes[size_t(n.left)].maxLastRow);
    if (n.right >= 0)
        m = std::max(m, m_nodes[size_t(n.right)].maxLastRow);
    n.maxLastRow = m;
}

// Lifts the left child above node and returns it as the subtree's new root. node is updated before
// l because l's value now depends on node's.
int MergeIndex::rotateRight(int node)
{
    const int l = m_nodes[size_t(node)].left;
    m_nodes[size_t(node)].left = m_nodes[size_t(l)].right;
    m_nodes[size_t(l)].right = node;
    update(node);
    update(l);
    return l;
}

int MergeIndex::rotateLeft(int node)
{
    const int r = m_nodes[size_t(node)].right;
    m_nodes[size_t(node)].right = m_nodes[size_t(r)].left;
    m_nodes[size_t(r)].left = node;
    update(node);
    update(r);
    return r;
}

// Descends by key to an empty child slot and hangs fresh there. On the way back, each rotation
// lifts fresh while its priority exceeds its parent's. The caller stores the returned root in
// place of the old child index.
int MergeIndex::insertAt(int node, int fresh)
{
    if (node < 0)
        return fresh;
    const Node &f = m_nodes[size_t(fresh)];
    if (before(f.range, f.sequence, m_nodes[size_t(node)].range, m_nodes[size_t(node)].sequence)) {
        const int child = insertAt(m_nodes[size_t(node)].left, fresh);
        m_nodes[size_t(node)].left = child;
        update(node);
        if (m_nodes[size_t(child)].priority > m_nodes[size_t(node)].priority)
            node = rotateRight(node);
    } else {
        const int child = insertAt(m_nodes[size_t(node)].right, fresh);
        m_nodes[size_t(node)].right = child;
        update(node);
        if (m_nodes[size_t(child)].priority > m_nodes[size_t(node)].priority)
            node = rotateLeft(node);
    }
    return node;
}

void MergeIndex::insert(const MergedRange &range)
{
    // xorshift: priorities only need to be well spread.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    Node n;
    n.range = range;
    n.sequence = m_nextSequence++;
    n.priority = m_seed;
    n.maxLastRow = range.last.row;
    int index;
    // A slot freed by erase is reused before the vector grows, so m_nodes never shrinks and its
    // size stays at the highest number of ranges held at once.
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_nodes[size_t(index)] = n;
    } else {
        index = int(m_nodes.size());
        m_nodes.push_back(n);
    }
    m_root = insertAt(m_root, index);
    // Sequences only increase, so hinting at the end places each entry directly.
    m_order.emplace_hint(m_order.end(), n.sequence, range);
    // While valid, the cached list stays equal to m_order by appending. After an erase it waits
    // for list() to rebuild it.
    if (m_listValid)
        m_list.append(range);
}

// Descends by the key (range, sequence) to the node. Once found, the node is rotated down toward
// its higher-priority child until it has at most one child, then replaced by that child and its
// slot freed. Every node on the path is updated on the way back.
int MergeIndex::eraseAt(int node, const MergedRange &range, std::uint64_t sequence, bool &found)
{
    if (node < 0)
        return -1;
    Node &n = m_nodes[size_t(node)];
    if (n.sequence == sequence) {
        found = true;
        if (n.left < 0 || n.right < 0) {
            const int child = n.left >= 0 ? n.left : n.right;
            m_free.push_back(node);
            return child;
        }
        if (m_nodes[size_t(n.left)].priority > m_nodes[size_t(n.right)].priority) {
            node = rotateRight(node);
            m_nodes[size_t(node)].right = eraseAt(m_nodes[size_t(node)].right, range, sequence, found);
        } else {
            node = rotateLeft(node);
            m_nodes[size_t(node)].left = eraseAt(m_nodes[size_t(node)].left, range, sequence, found);
        }
        update(node);
        return node;
    }
    if (before(range, sequence, n.range, n.sequence))
        n.left = eraseAt(n.left, range, sequence, found);
    else
        m_nodes[size_t(node)].right = eraseAt(n.right, range, sequence, found);
    update(node);
    return node;
}

bool MergeIndex::erase(const MergedRange &range)
{
    // Find the earliest equal range through the index, then remove it by its sequence.
    std::optional<std::uint64_t> sequence;
    auto visit = [&](const Node &n) {
        if (n.range == range && (!sequence || n.sequence < *sequence))
            sequence = n.sequence;
    };
    // Every equal range starts on this same row, so stabbing that single row reaches all of them.
    stab(m_root, range.first.row, range.first.row, visit);
    if (!sequence)
        return false;
    bool found = false;
    m_root = eraseAt(m_root, range, *sequence, found);
    m_order.erase(*sequence);
    // One entry cannot be dropped from the cached list cheaply, so the list is marked stale and
    // rebuilt when list() is next called.
    m_listValid = false;
    return found;
}

// Visits every node whose row span crosses firstRow..lastRow. A subtree whose maxLastRow lies
// below firstRow is skipped whole. Once a node starts below lastRow, so does everything to its
// right, which ends the walk. The right child is followed by the loop rather than by recursion.
template <typename Visit>
void MergeIndex::stab(int node, int firstRow, int lastRow, Visit &visit) const
{
    // The tree's expected depth is logarithmic (random priorities), so recursion stays shallow.
    while (node >= 0) {
        const Node &n = m_nodes[size_t(node)];
        if (n.maxLastRow < firstRow)
            return;
        stab(n.left, firstRow, lastRow, visit);
        if (n.range.first.row > lastRow)
            return;
        if (n.range.last.row >= firstRow)
            visit(n);
        node = n.right;
    }
}

// m_order is keyed by sequence, so rebuilding from it gives insertion order.
const QList<MergedRange> &MergeIndex::list() const
{
    if (!m_listValid) {
        m_list.clear();
        m_list.reserve(qsizetype(m_order.size()));
        for (const auto &[sequence, range] : m_order)
            m_list.append(range);
        m_listValid = true;
    }
    return m_list;
}

// Only ranges crossing the row are tested for the column. When damaged input gives several
// matches, the lowest sequence wins.
std::optional<MergedRange> MergeIndex::at(int row, int column) const
{
    const Node *best = nullptr;
    auto visit = [&](const Node &n) {
        if (n.range.contains(row, column) && (!best || n.sequence < best->sequence))
            best = &n;
    };
    stab(m_root, row, row, visit);
    return best ? std::optional<MergedRange>(best->range) : std::nullopt;
}

std::optional<MergedRange> MergeIndex::firstOverlap(const MergedRange &area) const
{
    const Node *best = nullptr;
    auto visit = [&](const Node &n) {
        if (n.range.overlaps(area) && (!best || n.sequence < best->sequence))
            best = &n;
    };
    stab(m_root, area.first.row, area.last.row, visit);
    return best ? std::optional<MergedRange>(best->range) : std::nullopt;
}

void MergeIndex::forRows(int firstRow, int lastRow, const std::function<void(const MergedRange &)> &visit) const
{
    auto v = [&](const Node &n) { visit(n.range); };
    stab(m_root, firstRow, lastRow, v);
}

// The root's maxLastRow already covers the whole tree.
int MergeIndex::lastRow() const
{
    return m_root < 0 ? 0 : m_nodes[size_t(m_root)].maxLastRow;
}

} // namespace tolvane
