#pragma once

#include "ElectronicRecords/RecordsTree.h"

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace tolvane {

// The records search table: the column "文件夹" with the owner, then under "文件" one column
// per scan type with the owner's pages of that type as links. The header stays in place while
// the rows scroll. Rows are given a page at a time.
class RecordsTable : public QWidget {
    Q_OBJECT
public:
    // `typeColumns` are fixed for the table's life.
    RecordsTable(const QStringList &typeColumns, QWidget *parent = nullptr);

    // Shows `rows`; a cell lists its files only when its type is in `typesInForce`.
    void setRows(const QList<const OwnerRecords *> &rows, const QStringList &typesInForce);
    // The owner names shown, top to bottom.
    QStringList shownOwners() const;
    // The file names shown in the row of `owner` under `type`.
    QStringList shownFiles(const QString &owner, const QString &type) const;
    // Width of the column "文件夹".
    static constexpr int ownerColumnWidth = 160;

Q_SIGNALS:
    // The pointer went onto the link of a page.
    void pageHovered(const QString &owner, const QString &type, const QString &file);
    // The pointer left the links of a cell.
    void pageLeft();
    // A page's link was clicked.
    void pageClicked(const QString &owner, const QString &type, const QString &file);

private:
    QStringList m_typeColumns;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QGridLayout *m_grid;
    QLabel *m_empty;
    struct ShownRow {
        QString owner;
        QList<QStringList> files; // per type column
    };
    QList<ShownRow> m_shown;
};

} // namespace tolvane
