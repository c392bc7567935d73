/*
 * Keeps a QTabBar inside a viewport widget and slides the bar left by the left edge of the first
 * tab in view, so the viewport clips it to a run of whole tabs. The title bar calls fitInto with
 * the room it has, the scroll buttons call scrollBy, and a change of current tab calls relayout.
 * relayout derives everything from m_room and the bar's tab rectangles: m_first, the viewport's
 * width, the bar's offset, the buttons' state and the strip's own width.
 */
#include "frame/TabStrip.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

QToolButton *scrollButton(const QString &name, const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    // Stays hidden until relayout finds an overflow; auto-repeat keeps scrolling while the button
    // is held.
    button->hide();
    return button;
}

} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"tabStrip"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_left = scrollButton(u"tabsScrollLeft"_s, u":/ui/chevron-left.svg"_s, u"向左滚动"_s, this);
    m_viewport = new QWidget(this);
    m_viewport->setObjectName(u"tabViewport"_s);
    m_right = scrollButton(u"tabsScrollRight"_s, u":/ui/chevron-right.svg"_s, u"向右滚动"_s, this);
    layout->addWidget(m_left, 0, Qt::AlignBottom);
    layout->addWidget(m_viewport, 1);
    layout->addWidget(m_right, 0, Qt::AlignBottom);

    m_tabs = new QTabBar(m_viewport);
    m_tabs->setObjectName(u"tabs"_s);
    // The bar is always as wide as all its tabs; the viewport shows the part in view.
    m_tabs->setUsesScrollButtons(false);

    connect(m_left, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollBy(1); });
    // A new current tab is brought into view; scrolling by the buttons passes false so the current
    // tab does not pull the view back.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { relayout(true); });
}

QRect TabStrip::shownArea() const
{
    // The bar sits at x = -offset, so negating x gives the offset, which is the bar's own
    // coordinate of the viewport's left edge.
    return QRect(-m_tabs->x(), 0, m_viewport->width(), m_viewport->height());
}

void TabStrip::fitInto(int room)
{
    // A negative room counts as zero, so the strip can shrink to nothing but never below it.
    m_room = qMax(0, room);
    relayout(true);
}

int TabStrip::lastWhole(int first, int width) const
{
    const int left = m_tabs->tabRect(first).left();
    int last = first;
    // Tabs at [0,100), [100,180) and [180,300) with width 200 and first 0: tab 1 ends at 180 and
    // fits, tab 2 ends at 300 and does not, so the result is 1.
    while (last + 1 < m_tabs->count() && m_tabs->tabRect(last + 1).right() + 1 - left <= width)
        ++last;
    return last;
}

void TabStrip::scrollBy(int step)
{
    const int count = m_tabs->count();
    if (count == 0)
        return;
    const int width = m_room - 2 * scrollButtonWidth;
    const int last = lastWhole(m_first, width);
    // Right is refused once the last tab is already whole in view; left is stopped by the clamp at
    // 0.
    if (step > 0 && last >= count - 1)
        return;
    m_first = qBound(0, m_first + step, count - 1);
    relayout(false);
}

void TabStrip::relayout(bool keepCurrent)
{
    const int count = m_tabs->count();
    const QSize hint = m_tabs->sizeHint();
    // The total is where the last tab ends, or 0 with no tabs.
    const int total = count ? m_tabs->tabRect(count - 1).right() + 1 : 0;
    const bool overflow = total > m_room;
    int shown = total;
    int offset = 0;
    if (!overflow || count == 0) {
        m_first = 0;
    } else {
        const int width = qMax(0, m_room - 2 * scrollButtonWidth);
        m_first = qBound(0, m_first, count - 1);
        const int current = m_tabs->currentIndex();
        if (keepCurrent && current >= 0) {
            if (current < m_first)
                m_first = current;
            // Moves the first tab forward until the current tab's right edge fits within the
            // width.
            while (m_first < current && m_tabs->tabRect(current).right() + 1 - m_tabs->tabRect(m_first).left() > width)
                ++m_first;
        }
        // No empty room after the last tab while earlier tabs are out of view.
        while (m_first > 0 && total - m_tabs->tabRect(m_first - 1).left() <= width)
            --m_first;
        const int last = lastWhole(m_first, width);
        offset = m_tabs->tabRect(m_first).left();
        // The viewport is as wide as the whole tabs it shows, so the strip leaves no gap after a
        // tab that is partly hidden.
        shown = qMin(width, m_tabs->tabRect(last).right() + 1 - offset);
        m_left->setEnabled(m_first > 0);
        m_right->setEnabled(last < count - 1);
    }
    m_left->setVisible(overflow);
    m_right->setVisible(overflow);
    for (QToolButton *button : {m_left, m_right})
        button->setFixedSize(scrollButtonWidth, qMax(0, hint.height() - 8));
    m_viewport->setFixedSize(shown, hint.height());
    // The bar is never narrower than its size hint, so every tab keeps its full rectangle however
    // far it is shifted.
    m_tabs->setGeometry(-offset, 0, qMax(total, hint.width()), hint.height());
    // The strip counts the two buttons only while they are visible.
    setFixedSize(shown + (overflow ? 2 * scrollButtonWidth : 0), hint.height());
}

} // namespace tolvane
