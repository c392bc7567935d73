#pragma once

#include "core/table/PastedTable.h"

#include <QStringList>
#include <QStringView>
#include <vector>

namespace tolvane {

// The column that shows each row's weight in the similarity ranking.
inline constexpr QStringView kWeightColumn = u"权重";

// Jaccard index of the sets of distinct code points of a and b: shared characters divided by
// characters in either text; 0 when both texts are empty.
double charSetSimilarity(QStringView a, QStringView b);

// A table's rows ordered for the similarity screen.
struct SimilarityRanking {
    // Row indices, highest weight first; equal weights keep table order. Table order when the
    // query is empty.
    std::vector<qsizetype> order;
    // Weight of each row by row index (not by rank); empty when the query is empty.
    std::vector<double> weights;
};

// Scores every row against the query and sorts by weight. Without pinyin the weight compares the
// query with the row's value in the key column (missing = empty); with pinyin it compares the
// query's search key with the row's search key.
SimilarityRanking rankBySimilarity(const PastedTable &table, QStringView keyColumn, QStringView query, bool withPinyin);

// The similarity screen's columns: the pasted ones plus "权重" at the end unless already there.
QStringList similarityColumns(const QStringList &columns);

} // namespace tolvane
