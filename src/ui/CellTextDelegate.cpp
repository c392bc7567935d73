/*
 * Paints table cells by letting the style draw everything but the text, then drawing the text
 * itself. The text is inset by the theme's cell padding, placed past any tick box and coloured for
 * the cell's state. The size hint widens by that padding on both sides.
 */
#include "ui/CellTextDelegate.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QPainter>

namespace tolvane {

void CellTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Clearing the text makes the style draw only the ground, selection and tick box, so the text
    // is not drawn twice.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (text.isEmpty())
        return;
    QRect textRect = opt.rect.adjusted(theme::cellPadding, 0, -theme::cellPadding, 0);
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        // The text starts half a padding right of the tick box when that is further right than the
        // plain inset.
        textRect.setLeft(qMax(textRect.left(), check.right() + 1 + theme::cellPadding / 2));
    }
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                ? QPalette::Active
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width());
    painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize CellTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += 2 * theme::cellPadding;
    return size;
}

} // namespace tolvane
