#pragma once

#include "core/table/PastedTable.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

namespace tolvane {

// One option under the search box.
struct KeySuggestion {
    QString value;
    QString label;
};

// The search key of one value: empty for an empty value, otherwise the value, its full pinyin and
// its initials joined by "|". The pinyin is read from the value without its first "·".
QString buildSearchKey(QStringView value);

// Appends buildSearchKey(value) to `out`; `full` and `initials` are scratch buffers the caller
// keeps between calls so that building many keys allocates little.
void appendSearchKey(QStringView value, QString &out, QString &full, QString &initials);

// Sets the key column to the typed title ("姓名" when it is empty), rebuilds every row's search key
// from it and returns the new key column. Nothing else in the rows changes.
QString applyKeyColumn(PastedTable &table, QStringView typedTitle);

// Indices of the rows whose search key contains the query (case-sensitive), in table order; every
// row when the query is empty.
std::vector<qsizetype> filterRowsByKey(const PastedTable &table, QStringView query);

// One option per row whose search key contains the typed text, in table order, value and label
// both the row's value in the key column; empty when the typed text is empty. Not de-duplicated.
QList<KeySuggestion> keySuggestions(const PastedTable &table, QStringView keyColumn, QStringView typed);

// The same options built from rows already found by filterRowsByKey for the typed text, so that a
// keystroke that filters and suggests scans the keys once.
QList<KeySuggestion> keySuggestions(const PastedTable &table, QStringView keyColumn,
                                    const std::vector<qsizetype> &matchingRows);

} // namespace tolvane
