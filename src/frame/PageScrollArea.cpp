#include "frame/PageScrollArea.h"

#include "ui/ReadingOrder.h"

#include <QApplication>

namespace tolvane {

PageScrollArea::PageScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // The page itself is no stop: Tab goes straight to the screen's controls.
    setFocusPolicy(Qt::NoFocus);
}

bool PageScrollArea::focusNextPrevChild(bool next)
{
    QWidget *content = widget();
    QWidget *current = QApplication::focusWidget();
    if (!content || !current || !content->isAncestorOf(current))
        return QScrollArea::focusNextPrevChild(next);
    const QList<QWidget *> order = readingOrder(content);
    if (order.isEmpty())
        return QScrollArea::focusNextPrevChild(next);
    // The stop that holds the focus: the focused widget itself, or the innermost stop around it
    // (a combo box around its text field).
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i] == current || order[i]->isAncestorOf(current))
            at = i;
    }
    const qsizetype count = order.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget *target = order[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    ensureWidgetVisible(target);
    return true;
}

} // namespace tolvane
