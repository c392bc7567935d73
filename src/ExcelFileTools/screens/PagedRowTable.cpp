/*
 * Lays out a grid with headers in row 0, the "暂无数据" placeholder in row 1 and data rows from grid
 * row 2. The Pager picks which slice of m_count rows is shown, and any page or size change calls
 * refresh. Refresh drops the old widgets and asks the factory for the new page's rows. Pointers
 * from cellWidget are valid only until the next refresh.
 */
#include "ExcelFileTools/screens/PagedRowTable.h"
#include "ui/Theme.h"

#include "ui/Pager.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

PagedRowTable::PagedRowTable(const QList<ColumnSpec> &columns, RowFactory factory, QWidget *parent)
    : QWidget(parent), m_columns(columns), m_factory(std::move(factory))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_body = new QWidget(this);
    m_body->setObjectName(u"pagedRows"_s);
    m_body->setStyleSheet(theme::themed(
        u"QWidget#pagedRows { border: 1px solid @borderLighter; }"
        "QLabel[header=\"true\"] { background: @fill; color: @textSecondary; font-weight: bold; padding: 8px; border-bottom: 1px solid @borderLighter; }"_s));
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(0, 0, 0, 8);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(6);
    for (int c = 0; c < m_columns.size(); ++c) {
        auto *header = new QLabel(m_columns[c].title, m_body);
        header->setProperty("header", true);
        header->setAlignment(m_columns[c].centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->addWidget(header, 0, c);
        // A fixed-width column gets that minimum width and no stretch; a width of 0 takes all the
        // stretch.
        if (m_columns[c].width > 0)
            m_grid->setColumnMinimumWidth(c, m_columns[c].width);
        m_grid->setColumnStretch(c, m_columns[c].width > 0 ? 0 : 1);
    }
    m_empty = new QLabel(u"暂无数据"_s, m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(theme::themed(u"color: @textSecondary; padding: 16px;"_s));
    // The placeholder spans every column.
    m_grid->addWidget(m_empty, 1, 0, 1, int(m_columns.size()));
    layout->addWidget(m_body);

    m_pager = new Pager(this, 5);
    m_pager->setPageSizes({5, 10, 20, 50});
    layout->addWidget(m_pager, 0, Qt::AlignRight);
    connect(m_pager, &Pager::changed, this, &PagedRowTable::refresh);
}

void PagedRowTable::setRowCount(int count)
{
    m_count = count;
    m_pager->setTotal(count);
    // Keeps the page in range. Example: 11 rows at 5 a page on page 3, count set to 10: the page
    // count is 2, so page 2 is shown. qMax keeps page 1 when there are no rows.
    if (m_pager->page() > m_pager->pageCount())
        m_pager->setPage(qMax(1, m_pager->pageCount()));
    refresh();
}

void PagedRowTable::showRow(int index)
{
    // Example: row 12 at 5 a page is on page 12/5 + 1 = 3.
    const int page = index / m_pager->pageSize() + 1;
    if (page != m_pager->page())
        m_pager->setPage(page);
    refresh();
}

void PagedRowTable::refresh()
{
    for (const QList<QWidget *> &row : std::as_const(m_rows)) {
        for (QWidget *w : row) {
            // Hidden at once so the old rows vanish now, with deletion deferred. This lets refresh
            // run from a handler of one of these widgets, such as a row's delete button.
            w->hide();
            w->deleteLater();
        }
    }
    m_rows.clear();
    m_first = int(m_pager->firstIndex());
    // Exclusive end; the last page may be short.
    const int last = qMin(m_count, m_first + m_pager->pageSize());
    m_empty->setVisible(m_count == 0);
    for (int i = m_first; i < last; ++i) {
        QList<QWidget *> widgets = m_factory(i);
        // At most one widget per column is placed.
        for (int c = 0; c < widgets.size() && c < m_columns.size(); ++c) {
            widgets[c]->setParent(m_body);
            // Rows line up at the top: a field that shows its message grows downwards.
            const Qt::Alignment align = m_columns[c].centred ? Qt::AlignHCenter | Qt::AlignTop
                : m_columns[c].width > 0                     ? Qt::AlignLeft | Qt::AlignTop
                                                             : Qt::Alignment(Qt::AlignTop);
            // Data rows start at grid row 2, below the header and the placeholder.
            m_grid->addWidget(widgets[c], i - m_first + 2, c, align);
            widgets[c]->show();
        }
        m_rows.append(widgets);
    }
}

QWidget *PagedRowTable::cellWidget(int index, int column) const
{
    const int at = index - m_first;
    // Null for a row off the current page or a column beyond that row's widgets.
    if (at < 0 || at >= m_rows.size() || column < 0 || column >= m_rows[at].size())
        return nullptr;
    return m_rows[at][column];
}

} // namespace tolvane
