#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;

namespace tolvane {

class Pager;

// A table of rows shown a page at a time, five rows a page at first, with a page switcher
// that also offers other page sizes. The rows' widgets are made by a factory for the rows of
// the current page, afresh at every refresh.
class PagedRowTable : public QWidget {
    Q_OBJECT
public:
    // A column: its title, its width in pixels (0 = takes the room left) and whether its
    // content is centred.
    struct ColumnSpec {
        QString title;
        int width = 0;
        bool centred = false;
    };
    // Makes the widgets of row `index` (0-based), one per column.
    using RowFactory = std::function<QList<QWidget *>(int index)>;

    PagedRowTable(const QList<ColumnSpec> &columns, RowFactory factory, QWidget *parent = nullptr);

    // Sets the number of rows and shows the current page again (the last page when the
    // current one no longer exists).
    void setRowCount(int count);
    // Shows the page that holds row `index`.
    void showRow(int index);
    // Makes the current page's widgets again.
    void refresh();
    int rowCount() const { return m_count; }
    // The page switcher.
    Pager *pager() const { return m_pager; }
    // The widget in row `index` (0-based, on the current page) and column `column`, or null.
    QWidget *cellWidget(int index, int column) const;

private:
    QList<ColumnSpec> m_columns;
    RowFactory m_factory;
    QWidget *m_body;
    QGridLayout *m_grid;
    QLabel *m_empty = nullptr;
    Pager *m_pager;
    QList<QList<QWidget *>> m_rows; // widgets of the current page
    int m_first = 0;                // index of the first row shown
    int m_count = 0;
};

} // namespace tolvane
