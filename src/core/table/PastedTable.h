#pragma once

#include "core/table/PastedRow.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace tolvane {

// The reserved entry that holds a row's search key.
inline constexpr QStringView kKeyEntry = u"关键词";
// The entry that holds a row's surplus cells.
inline constexpr QStringView kExtraEntry = u"__parsed_extra";
// The key column in effect when none is given.
inline constexpr QStringView kDefaultKeyColumn = u"姓名";

// A table parsed from pasted tab-separated text: column titles (unique) and rows, each row with
// its search key. The keys are stored back to back in one buffer so that a search scans a single
// block of memory.
class PastedTable {
public:
    // Column titles in order; each title is also the key of the row entries under it.
    QStringList columns;
    // Rows in the order of the text.
    std::vector<PastedRow> rows;

    // The index of the column with this title, or -1.
    qsizetype columnIndex(QStringView title) const;

    // A row's entry under a column, or nothing when the row has none. The column "关键词", when
    // the header has one, gives the row's search key.
    std::optional<QString> entry(qsizetype row, qsizetype column) const;

    // The text a table cell shows: the row's entry under the column, or the empty text.
    QString cellText(qsizetype row, qsizetype column) const;

    // A row's value under a title (the pasted cell, "关键词" included), or nothing when absent.
    std::optional<QString> value(qsizetype row, QStringView title) const;

    // A row's search key ("关键词"); empty for a row without one.
    QStringView key(qsizetype row) const;

    // Rebuilds every row's search key from its value under the key column.
    void rebuildKeys(QStringView keyColumn);

    // All keys back to back; key(i) is keyText()[keyStart(i), keyEnd(i)).
    const QString &keyText() const { return m_keyText; }
    // Start of row i's key in keyText().
    qsizetype keyStart(qsizetype row) const { return row == 0 ? 0 : m_keyEnds[size_t(row - 1)]; }
    // End of row i's key in keyText().
    qsizetype keyEnd(qsizetype row) const { return m_keyEnds[size_t(row)]; }
    // Number of rows that have a key (all rows after parsing or rebuildKeys).
    qsizetype keyedRowCount() const { return qsizetype(m_keyEnds.size()); }

private:
    QString m_keyText;
    std::vector<qsizetype> m_keyEnds;
};

} // namespace tolvane
