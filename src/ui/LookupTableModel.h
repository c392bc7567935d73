#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <functional>
#include <vector>

namespace tolvane {

// The rows of one page of a lookup table: each view row stands for a row of the pasted table,
// each column takes its text from a function of that row, so a tool can show its own columns
// (weights, marks, votes) next to the pasted ones without copying the table.
class LookupTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A column: its heading and the text it shows for a table row. A column with `checked`
    // shows a check box instead, which calls `setChecked` when the user clicks it. A column
    // with `editor` shows a widget made by that function for each row on the page; its `text`
    // then only serves copies of the cell. A column with `fitText` is as wide as its widest
    // text on the page instead of sharing the table's width (numbers that must show whole).
    struct Column {
        QString title;
        std::function<QString(qsizetype row)> text;
        bool fitText = false;
        std::function<bool(qsizetype row)> checked = {};
        std::function<void(qsizetype row, bool checked)> setChecked = {};
        std::function<QWidget *(qsizetype row, QWidget *parent)> editor = {};
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the columns and rows (a reset).
    void setContent(QList<Column> columns, std::vector<qsizetype> rows);
    // The table row shown at `viewRow`, or -1.
    qsizetype tableRow(int viewRow) const;
    // The column headings.
    QStringList titles() const;
    // Asks the view to draw every cell again (after the tool changed values).
    void refreshCells();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // The text a copy of the cell gives: its text, 是 or 否 for a tick box, and for an editor
    // the value the column's `text` gives (empty without one).
    QString copyText(const QModelIndex &index) const;
    // The column at `column`.
    const Column &column(int column) const { return m_columns[column]; }

private:
    QList<Column> m_columns;
    std::vector<qsizetype> m_rows;
};

} // namespace tolvane
