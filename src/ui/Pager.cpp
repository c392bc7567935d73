#include "ui/Pager.h"

#include "ui/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

QToolButton *pagerButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setMinimumSize(30, 28);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

Pager::Pager(QWidget *parent, int pageSize)
    : QWidget(parent)
    , m_pageSize(pageSize)
{
    setObjectName(u"pager"_s);
    setStyleSheet(theme::themed(u"QToolButton { border: none; background: @fillButton; border-radius: 3px; color: @textRegular; margin: 0 2px; padding: 0 6px; }"
                  "QToolButton:checked { background: @primary; color: white; }"
                  "QToolButton:hover:!checked { color: @primary; }"
                  "QToolButton:disabled { color: @textPlaceholder; }"_s));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addStretch();
    m_totalLabel = new QLabel(this);
    m_totalLabel->setObjectName(u"pagerTotal"_s);
    layout->addWidget(m_totalLabel);
    m_sizes = new QComboBox(this);
    m_sizes->setObjectName(u"pagerSizes"_s);
    m_sizes->hide();
    layout->addWidget(m_sizes);
    m_prev = pagerButton(u"‹"_s, this);
    m_prev->setObjectName(u"pagerPrev"_s);
    layout->addWidget(m_prev);
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(0);
    layout->addLayout(m_numbers);
    m_next = pagerButton(u"›"_s, this);
    m_next->setObjectName(u"pagerNext"_s);
    layout->addWidget(m_next);
    connect(m_prev, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    connect(m_sizes, &QComboBox::activated, this, [this](int index) {
        setPageSize(m_sizes->itemData(index).toInt());
    });
    rebuild();
}

void Pager::setPageSizes(const QList<int> &sizes)
{
    m_sizes->clear();
    for (int size : sizes)
        m_sizes->addItem(u"%1 条/页"_s.arg(size), size);
    m_sizes->setVisible(!sizes.isEmpty());
    const int index = m_sizes->findData(m_pageSize);
    if (index >= 0)
        m_sizes->setCurrentIndex(index);
}

int Pager::pageCount() const
{
    return qMax(1, int((m_total + m_pageSize - 1) / m_pageSize));
}

void Pager::setTotal(qsizetype total)
{
    m_total = total;
    m_page = qBound(1, m_page, pageCount());
    rebuild();
}

void Pager::setPage(int page)
{
    page = qBound(1, page, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    rebuild();
    Q_EMIT changed();
}

void Pager::setPageSize(int size)
{
    if (size <= 0 || size == m_pageSize)
        return;
    m_pageSize = size;
    const int index = m_sizes->findData(size);
    if (index >= 0)
        m_sizes->setCurrentIndex(index);
    m_page = qBound(1, m_page, pageCount());
    rebuild();
    Q_EMIT changed();
}

void Pager::rebuild()
{
    while (QLayoutItem *item = m_numbers->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_totalLabel->setText(u"共 %1 条"_s.arg(m_total));
    const int count = pageCount();
    // First, last, and the pages around the current one; gaps shown as "…".
    QList<int> shown;
    for (int p = 1; p <= count; ++p) {
        if (p == 1 || p == count || qAbs(p - m_page) <= 2)
            shown << p;
    }
    int previous = 0;
    for (int p : shown) {
        if (previous && p > previous + 1) {
            auto *gap = new QLabel(u"…"_s, this);
            m_numbers->addWidget(gap);
        }
        QToolButton *b = pagerButton(QString::number(p), this);
        b->setCheckable(true);
        b->setChecked(p == m_page);
        connect(b, &QToolButton::clicked, this, [this, p] { setPage(p); });
        m_numbers->addWidget(b);
        previous = p;
    }
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
}

} // namespace tolvane
