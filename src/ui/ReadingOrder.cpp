#include "ui/ReadingOrder.h"

#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace tolvane {

namespace {

bool takesTab(const QWidget *w)
{
    // A scroll area only holds other widgets: it is no stop of its own.
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
        && !qobject_cast<const QScrollArea *>(w);
}

bool holdsTabStop(const QWidget *w)
{
    if (w->isHidden() || w->isWindow())
        return false;
    if (takesTab(w))
        return true;
    const QList<QWidget *> inside = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::ranges::any_of(inside, [](const QWidget *c) { return holdsTabStop(c); });
}

void collect(QWidget *container, QList<QWidget *> &out)
{
    struct Block {
        QWidget *widget;
        QRect rect;
    };
    QList<Block> blocks;
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (holdsTabStop(child))
            blocks.append({child, child->geometry()});
    }
    // Rows: taken from the top; a block whose middle is above the bottom of the row's first
    // block belongs to that row.
    std::ranges::stable_sort(blocks, [](const Block &a, const Block &b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    qsizetype start = 0;
    while (start < blocks.size()) {
        const int rowBottom = blocks[start].rect.bottom();
        qsizetype end = start + 1;
        while (end < blocks.size() && blocks[end].rect.center().y() <= rowBottom)
            ++end;
        std::stable_sort(blocks.begin() + start, blocks.begin() + end,
                         [](const Block &a, const Block &b) { return a.rect.left() < b.rect.left(); });
        start = end;
    }
    for (const Block &block : blocks) {
        if (takesTab(block.widget))
            out.append(block.widget);
        collect(block.widget, out);
    }
}

} // namespace

QList<QWidget *> readingOrder(QWidget *container)
{
    QList<QWidget *> out;
    if (container)
        collect(container, out);
    return out;
}

} // namespace tolvane
