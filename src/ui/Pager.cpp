/*
 * Drives a row of page controls from three numbers (total items, current page and page size) and
 * rebuilds the numbered buttons after every change. setPage and setPageSize clamp to the valid
 * range and emit changed only when the value really changes. setTotal clamps the page but emits
 * nothing. The numbers come from pageNumbersToShow, where 0 marks a gap. A gap also shows the jump
 * box, whose validator rebuild keeps at 1 to pageCount.
 */
#include "ui/Pager.h"

#include "ui/Theme.h"

#include "core/table/PageNumbers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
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

Pager::Pager(QWidget *parent, int pageSize) : QWidget(parent), m_pageSize(pageSize)
{
    setObjectName(u"pager"_s);
    setStyleSheet(theme::themed(
        u"QToolButton { border: none; background: @fillButton; border-radius: 3px; color: @textRegular; margin: 0 2px; padding: 0 6px; }"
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
    m_jumpLabel = new QLabel(u"前往"_s, this);
    layout->addSpacing(8);
    layout->addWidget(m_jumpLabel);
    m_jump = new QLineEdit(this);
    m_jump->setObjectName(u"pagerJump"_s);
    m_jump->setFixedWidth(56);
    m_jump->setAlignment(Qt::AlignCenter);
    // The 1..1 range holds until rebuild sets the real page count.
    m_jumpRange = new QIntValidator(1, 1, m_jump);
    m_jump->setValidator(m_jumpRange);
    layout->addWidget(m_jump);
    m_jumpUnit = new QLabel(u"页"_s, this);
    layout->addWidget(m_jumpUnit);
    // Enter (or leaving the box) goes to the typed page, kept within the pages there are.
    connect(m_jump, &QLineEdit::editingFinished, this, [this] {
        // Empty text fails the conversion and changes nothing; clearing leaves the box empty after
        // each jump, and setPage clamps out-of-range numbers.
        bool ok = false;
        const int page = m_jump->text().toInt(&ok);
        m_jump->clear();
        if (ok)
            setPage(page);
    });
    connect(m_prev, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    // activated fires only on the user's choice, not on setCurrentIndex, so setPageSize syncing
    // the list does not call itself again.
    connect(m_sizes, &QComboBox::activated, this, [this](int index) { setPageSize(m_sizes->itemData(index).toInt()); });
    rebuild();
}

void Pager::setPageSizes(const QList<int> &sizes)
{
    m_sizes->clear();
    // Each entry stores its size as item data, which findData and the activated handler read back.
    for (int size : sizes)
        m_sizes->addItem(u"%1 条/页"_s.arg(size), size);
    m_sizes->setVisible(!sizes.isEmpty());
    // When the current size is not among the entries, the selection is left as it is.
    const int index = m_sizes->findData(m_pageSize);
    if (index >= 0)
        m_sizes->setCurrentIndex(index);
}

int Pager::pageCount() const
{
    // Ceiling division with a floor of one page: 25 items at 10 per page give 3 pages, and 0 items
    // give 1.
    return qMax(1, int((m_total + m_pageSize - 1) / m_pageSize));
}

void Pager::setTotal(qsizetype total)
{
    m_total = total;
    // A smaller total can leave the page past the end: page 5 with 30 items at 10 per page becomes
    // page 3, with no changed signal.
    m_page = qBound(1, m_page, pageCount());
    rebuild();
}

void Pager::setPage(int page)
{
    page = qBound(1, page, pageCount());
    // Choosing the current page again neither rebuilds nor emits.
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
    // Keeps the list in step when the size is set from code.
    const int index = m_sizes->findData(size);
    if (index >= 0)
        m_sizes->setCurrentIndex(index);
    // The page number is kept and only clamped: page 4 of 120 items, switched from 10 to 50 per
    // page, becomes page 3.
    m_page = qBound(1, m_page, pageCount());
    rebuild();
    Q_EMIT changed();
}

void Pager::rebuild()
{
    // Every number button and gap label from the previous build is deleted before new ones are
    // made.
    while (QLayoutItem *item = m_numbers->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_totalLabel->setText(u"共 %1 条"_s.arg(m_total));
    const int count = pageCount();
    // First, last, and the pages around the current one; gaps shown as "…".
    const QList<int> shown = pageNumbersToShow(m_page, count);
    for (int p : shown) {
        if (p == 0) {
            auto *gap = new QLabel(u"…"_s, this);
            gap->setObjectName(u"pagerGap"_s);
            gap->setStyleSheet(theme::themed(u"color: @textSecondary; padding: 0 4px;"_s));
            m_numbers->addWidget(gap);
            continue;
        }
        QToolButton *b = pagerButton(QString::number(p), this);
        b->setObjectName(u"pagerNumber"_s);
        b->setCheckable(true);
        // The checked state marks the current page, which the style sheet paints in the primary
        // colour.
        b->setChecked(p == m_page);
        connect(b, &QToolButton::clicked, this, [this, p] { setPage(p); });
        m_numbers->addWidget(b);
    }
    m_prev->setEnabled(m_page > 1);
    // Previous is disabled on the first page and next on the last.
    m_next->setEnabled(m_page < count);
    // Long lists, where page numbers are left out, get a box to go to any page.
    const bool long_ = shown.contains(0);
    m_jumpLabel->setVisible(long_);
    m_jump->setVisible(long_);
    m_jumpUnit->setVisible(long_);
    // The jump box accepts only numbers of existing pages.
    m_jumpRange->setRange(1, count);
}

} // namespace tolvane
