/*
 * Builds the read-only, non-selectable tables that the sheet screens show, with one stretched
 * column per title and a cell delegate. It also refills their rows from lists of texts.
 */
#include "ExcelFileTools/screens/SheetTable.h"

#include "ui/CellTextDelegate.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tolvane {

QTableWidget *makeSheetTable(const QStringList &titles, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setObjectName(QStringLiteral("sheetTable"));
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Titles and cell texts start the same distance in from the column's edge.
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItemDelegate(new CellTextDelegate(table));
    table->setMinimumHeight(240);
    return table;
}

void fillSheetTable(QTableWidget *table, const QList<QStringList> &rows)
{
    // The row count follows the list, so rows beyond it are dropped.
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Texts past the table's column count are skipped. Cells past the end of a short row are
        // not reset, so they keep whatever item was there before.
        for (int c = 0; c < rows[r].size() && c < table->columnCount(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
}

} // namespace tolvane
