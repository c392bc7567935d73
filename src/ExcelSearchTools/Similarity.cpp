/*
 * Scores how alike texts are by the Jaccard index of their distinct code points, and ranks a
 * pasted table's rows by that score against a query. charSetSimilarity builds a sorted set of
 * distinct code points for each text and merges the two sets. rankBySimilarity builds one
 * QueryScorer for the query and reuses it for every row. The scorer's reused buffers and stamp
 * array count each row's Basic Multilingual Plane characters without building a set per row. The
 * rows are then sorted stably by weight, highest first.
 */
#include "ExcelSearchTools/Similarity.h"

#include "core/table/SearchKey.h"

#include <algorithm>
#include <cstdint>

namespace tolvane {

namespace {

// Sorted distinct code points of a text, into a buffer the caller reuses.
void distinctCodePoints(QStringView text, std::vector<char32_t> &out)
{
    // The buffer is reused between calls, so it is emptied first.
    out.clear();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        // A well-formed surrogate pair becomes one code point. A lone surrogate, such as a high
        // surrogate at the end of the text, is kept as its own code unit value.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(cp);
    }
    // Sorting and then dropping neighbours that are equal turns the list into a set, and jaccard's
    // merge needs that set to be in order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

double jaccard(const std::vector<char32_t> &a, const std::vector<char32_t> &b)
{
    // With both sets empty, the union is empty too, so this case returns 0 instead of dividing 0
    // by 0.
    if (a.empty() && b.empty())
        return 0;
    size_t shared = 0;
    auto i = a.begin(), j = b.begin();
    // This merge walk moves over both sorted sets at once and counts the values they share. For
    // example, {a,b,c} and {b,c,d} share 2 values, the union holds 3+3-2=4, and the result is 0.5.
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
    // The union size is |a|+|b|-shared, which is above 0 here because at least one set is
    // non-empty.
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

namespace {

// Scores many texts against one query: each text's distinct characters are counted in one pass
// with a stamp per Basic Multilingual Plane character, so no per-text set is built or sorted.
class QueryScorer {
public:
    // Both tables have 0x10000 entries, one per UTF-16 code unit value, so a char16_t can index
    // them directly.
    explicit QueryScorer(QStringView query) : m_inQuery(0x10000, false), m_seen(0x10000, 0)
    {
        distinctCodePoints(query, m_query);
        // m_query is sorted, so m_queryOther is built in ascending order and can be searched with
        // binary_search.
        for (char32_t cp : m_query) {
            if (cp < 0x10000)
                m_inQuery[cp] = true;
            else
                m_queryOther.push_back(cp);
        }
    }

    double score(QStringView text)
    {
        // Each call gets a new stamp, and m_seen[u]==m_stamp means u was already counted in this
        // text. When the counter wraps to 0, every entry is reset, so an old stamp can never match
        // a new one.
        if (++m_stamp == 0) { // wrapped: start the stamps afresh
            std::fill(m_seen.begin(), m_seen.end(), 0);
            m_stamp = 1;
        }
        size_t distinct = 0, shared = 0;
        m_other.clear();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            // Surrogate pairs are gathered for later. A lone surrogate is still a value below
            // 0x10000, so it goes through the stamp path like any other code unit.
            if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                m_other.push_back(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
                ++i;
                continue;
            }
            // Only the first occurrence in this text adds to distinct and shared.
            if (m_seen[u] != m_stamp) {
                m_seen[u] = m_stamp;
                ++distinct;
                if (m_inQuery[u])
                    ++shared;
            }
        }
        // Characters outside the Basic Multilingual Plane are deduplicated by sorting, then
        // checked one by one against the query's sorted list.
        if (!m_other.empty()) {
            std::sort(m_other.begin(), m_other.end());
            m_other.erase(std::unique(m_other.begin(), m_other.end()), m_other.end());
            distinct += m_other.size();
            for (char32_t cp : m_other) {
                if (std::binary_search(m_queryOther.begin(), m_queryOther.end(), cp))
                    ++shared;
            }
        }
        // m_query.size() counts every distinct character of the query, including those outside the
        // Basic Multilingual Plane. For example, query "ab" and text "bcb" give distinct 2 and
        // shared 1, so either is 2+2-1=3 and the weight is 1/3.
        const size_t either = m_query.size() + distinct - shared;
        return either == 0 ? 0.0 : double(shared) / double(either);
    }

private:
    std::vector<char32_t> m_query;
    std::vector<char32_t> m_queryOther;
    std::vector<bool> m_inQuery;
    std::vector<std::uint32_t> m_seen;
    std::uint32_t m_stamp = 0;
    std::vector<char32_t> m_other;
};

} // namespace

SimilarityRanking rankBySimilarity(const PastedTable &table, QStringView keyColumn, QStringView query, bool withPinyin)
{
    SimilarityRanking ranking;
    const qsizetype rowCount = qsizetype(table.rows.size());
    // order starts as table order. With an empty query it is returned unchanged and weights stays
    // empty.
    ranking.order.reserve(size_t(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i)
        ranking.order.push_back(i);
    if (query.isEmpty())
        return ranking;

    // With pinyin, the query is scored as its own search key, so it is compared with each row's
    // search key.
    const QString queryKey = withPinyin ? buildSearchKey(query) : QString();
    QueryScorer scorer(withPinyin ? QStringView(queryKey) : query);
    const qsizetype column = table.columnIndex(keyColumn);
    ranking.weights.resize(size_t(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i) {
        QStringView text;
        if (withPinyin) {
            text = table.key(i);
        } else {
            // A row without that cell is scored as empty text, which gives it weight 0.
            text = table.rows[size_t(i)].cellOrEmpty(column);
        }
        ranking.weights[size_t(i)] = scorer.score(text);
    }
    // order holds row indices, so the comparison looks up weights by row. The stable sort keeps
    // table order among equal weights.
    std::stable_sort(ranking.order.begin(), ranking.order.end(),
                     [&](qsizetype a, qsizetype b) { return ranking.weights[size_t(a)] > ranking.weights[size_t(b)]; });
    return ranking;
}

QStringList similarityColumns(const QStringList &columns)
{
    QStringList out = columns;
    // Adding the weight column only when it is absent keeps the column from being listed twice.
    if (!out.contains(kWeightColumn))
        out.append(kWeightColumn.toString());
    return out;
}

} // namespace tolvane
