#pragma once

#include "core/xlsx/model/CellValue.h"

#include <QList>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace tolvane {

// A row of a table as an ordered map from column title to value. A value is a number, a
// text, a boolean or the empty value (CellValue()); the empty text "" is a text. Records
// written by recordsToWorkbook may also hold dates (CellValue::date, 1900 date system).
// Records read from one sheet share their list of titles, so a large table costs little
// more than its values; a record whose values are mostly the empty text (a sheet's missing
// cells) keeps only the others, so a wide sheet with few values stays small.
class TableRecord {
public:
    // A record without entries.
    TableRecord() = default;
    // A record with these entries, in order (a repeated title keeps its last value).
    TableRecord(std::initializer_list<std::pair<QString, CellValue>> entries);
    // A record with these titles and values, position by position (both of the same length;
    // the titles must be distinct).
    TableRecord(QStringList titles, QList<CellValue> values);
    // A record with these titles whose values are the empty text "" (a sheet's missing cell)
    // except at `positions` (ascending, distinct, each below the number of titles), which hold
    // `values` in the same order.
    TableRecord(QStringList titles, QList<int> positions, QList<CellValue> values);

    // Number of entries.
    qsizetype size() const { return m_titles.size(); }
    // True when the record has no entries.
    bool isEmpty() const { return m_titles.isEmpty(); }
    // The titles in order.
    const QStringList &titles() const { return m_titles; }
    // The values in title order.
    QList<CellValue> values() const;
    // The title at a position (0-based).
    const QString &titleAt(qsizetype index) const { return m_titles[index]; }
    // The value at a position (0-based).
    const CellValue &valueAt(qsizetype index) const { return m_sparse ? sparseValueAt(index) : m_values[index]; }
    // True when the record keeps only its values other than the empty text.
    bool isSparse() const { return m_sparse; }
    // The position of a title, or -1.
    qsizetype indexOf(const QString &title) const { return m_titles.indexOf(title); }
    // True when the record has the title.
    bool contains(const QString &title) const { return indexOf(title) >= 0; }
    // The value under a title; the empty value when the record lacks the title.
    CellValue value(const QString &title) const;
    // Sets the value under a title; a new title is appended after the others.
    void insert(const QString &title, const CellValue &value);
    // Removes a title and its value; false when the record lacks it.
    bool remove(const QString &title);

    // Same titles in the same order with equal values (however each record keeps them).
    bool operator==(const TableRecord &other) const;

private:
    const CellValue &sparseValueAt(qsizetype index) const;
    // Turns a sparse record into one value per title, before a change.
    void makeDense();

    QStringList m_titles;
    QList<CellValue> m_values; // one per title, or (sparse) those at m_positions
    QList<int> m_positions;
    bool m_sparse = false;
};

} // namespace tolvane
