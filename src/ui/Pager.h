#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QComboBox;
class QLabel;
class QIntValidator;
class QLineEdit;
class QToolButton;

namespace tolvane {

// The page switcher under a table: total, previous, the page numbers near the current one (with
// the first and the last), next, a box to go to a page when some numbers are left out, and
// optionally a choice of page size ("10 条/页" …). Pages count from 1.
class Pager : public QWidget {
    Q_OBJECT
public:
    explicit Pager(QWidget *parent = nullptr, int pageSize = 10);

    // Offers these page sizes in a list ("N 条/页"); none shows no list.
    void setPageSizes(const QList<int> &sizes);
    void setTotal(qsizetype total);
    void setPage(int page);
    void setPageSize(int size);

    qsizetype total() const { return m_total; }
    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    int pageCount() const;
    // Index of the first item on the current page.
    qsizetype firstIndex() const { return qsizetype(m_page - 1) * m_pageSize; }

Q_SIGNALS:
    // The page or the page size changed.
    void changed();

private:
    void rebuild();
    QHBoxLayout *m_numbers;
    QLabel *m_totalLabel;
    QToolButton *m_prev;
    QToolButton *m_next;
    QLabel *m_jumpLabel;
    QLineEdit *m_jump;
    QIntValidator *m_jumpRange;
    QLabel *m_jumpUnit;
    QComboBox *m_sizes;
    qsizetype m_total = 0;
    int m_page = 1;
    int m_pageSize;
};

} // namespace tolvane
