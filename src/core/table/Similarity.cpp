/*
 * Ranks table rows by how alike their text is to a query, counting each distinct code point once
 * and scoring by the Jaccard index of the two sets. distinctCodePoints turns a text into a sorted
 * set in a reused buffer, and jaccard walks two such sets in step. rankBySimilarity compares the
 * query with each row's search key (pinyin on) or its key-column cell (pinyin off), then orders
 * rows by falling weight. similarityColumns adds the weight column title to a header.
 */
#include "core/table/Similarity.h"

#include "core/table/SearchKey.h"

#include <algorithm>

namespace tolvane {

namespace {

// Sorted distinct code points of a text, into a buffer the caller reuses.
void distinctCodePoints(QStringView text, std::vector<char32_t> &out)
{
    out.clear();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        // A valid surrogate pair becomes one code point, so a character outside the BMP counts
        // once; a lone surrogate stays as its own unit.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(cp);
    }
    // Sorting before unique is what removes every duplicate; jaccard's merge also needs the sorted
    // order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

double jaccard(const std::vector<char32_t> &a, const std::vector<char32_t> &b)
{
    // Two empty sets score 0 instead of dividing 0 by 0.
    if (a.empty() && b.empty())
        return 0;
    size_t shared = 0;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    // The divisor is the size of the union, e.g. {a,b,c} and {b,c,d}: shared 2, union 3+3-2=4,
    // weight 0.5.
    return double(shared) / double(a.size() + b.size() - shared);
}

} // namespace

double charSetSimilarity(QStringView a, QStringView b)
{
    std::vector<char32_t> sa, sb;
    distinctCodePoints(a, sa);
    distinctCodePoints(b, sb);
    return jaccard(sa, sb);
}

SimilarityRanking rankBySimilarity(const PastedTable &table, QStringView keyColumn,
                                   QStringView query, bool withPinyin)
{
    SimilarityRanking ranking;
    const qsizetype rowCount = qsizetype(table.rows.size());
    ranking.order.reserve(size_t(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i)
        ranking.order.push_back(i);
    // With an empty query the order stays the table order and weights stays empty.
    if (query.isEmpty())
        return ranking;

    std::vector<char32_t> querySet, rowSet;
    // With pinyin the query goes through buildSearchKey like the row keys, so both sets hold the
    // same kind of text, "|" included.
    distinctCodePoints(withPinyin ? QStringView(buildSearchKey(query)) : query, querySet);
    const qsizetype column = table.columnIndex(keyColumn);
    ranking.weights.resize(size_t(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i) {
        QStringView text;
        if (withPinyin) {
            text = table.key(i);
        } else {
            const QStringList &cells = table.rows[size_t(i)].cells;
            // A missing key column or a short row leaves the text empty, which scores 0 against a
            // non-empty query.
            if (column >= 0 && column < cells.size())
                text = cells[column];
        }
        distinctCodePoints(text, rowSet);
        ranking.weights[size_t(i)] = jaccard(querySet, rowSet);
    }
    // stable_sort keeps table order among rows of equal weight.
    std::stable_sort(ranking.order.begin(), ranking.order.end(),
                     [&](qsizetype a, qsizetype b) {
                         return ranking.weights[size_t(a)] > ranking.weights[size_t(b)];
                     });
    return ranking;
}

QStringList similarityColumns(const QStringList &columns)
{
    QStringList out = columns;
    // The title is added only when absent, so the header never holds it twice.
    if (!out.contains(kWeightColumn))
        out.append(kWeightColumn.toString());
    return out;
}

} // namespace tolvane
