/*
 * Defines the lookup table view, which copies the selected cells to the clipboard service as one
 * tab-separated block. The view allows extended selection of single cells. Ctrl+C and the
 * selectedText property both read selectedText, which takes each cell's text from the model's
 * copyText.
 */
#include "ExcelSearchTools/screens/LookupTableView.h"

#include "core/table/TabSeparatedText.h"
#include "ui/CellTextDelegate.h"
#include "host/ClipboardService.h"
#include "ui/LookupTableModel.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <set>

namespace tolvane {

LookupTableView::LookupTableView(LookupTableModel *model, ClipboardService &clipboard, QWidget *parent)
    : QTableView(parent), m_model(model), m_clipboard(clipboard)
{
    setModel(model);
    setItemDelegate(new CellTextDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the next control (arrows move between cells).
    setTabKeyNavigation(false);
    setProperty("copyMenu", true);
}

QString LookupTableView::selectedText() const
{
    // Without a selection model or any selected cell, the text is empty.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return {};
    // The std::sets hold distinct row and column numbers in ascending model order, and these make
    // the block's lines and fields.
    std::set<int> rows;
    std::set<int> columns;
    std::set<std::pair<int, int>> cells;
    for (const QModelIndex &index : selected) {
        rows.insert(index.row());
        columns.insert(index.column());
        cells.insert({index.row(), index.column()});
    }
    QList<QStringList> block;
    for (int row : rows) {
        QStringList line;
        for (int column : columns)
            line.append(cells.contains({row, column}) ? m_model->copyText(m_model->index(row, column)) : QString());
        block.append(line);
    }
    return writeTabSeparated(block);
}

void LookupTableView::copySelection()
{
    const QString text = selectedText();
    // When cells are selected but all their texts are empty, the empty text is still written. When
    // nothing is selected, the clipboard is left as it was.
    if (!text.isEmpty() || !selectionModel()->selectedIndexes().isEmpty())
        m_clipboard.writeText(text);
}

void LookupTableView::keyPressEvent(QKeyEvent *event)
{
    // Copy is the platform's standard copy shortcut. Accepting the event keeps QTableView from
    // handling it as well.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace tolvane
