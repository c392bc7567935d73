#include "ui/PreviewCellDelegate.h"

#include "core/xlsx/display/CellLook.h"
#include "core/xlsx/display/SheetDisplay.h"
#include "core/xlsx/display/SheetPreviewModel.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace tolvane {

namespace {

// Horizontal padding between a cell's edge and its text.
constexpr int textPadding = 3;

// Draws one side of a cell's frame along the inside of `rect`.
void drawSide(QPainter *painter, const QRect &rect, Qt::Edge edge, const BorderLine &line)
{
    if (line.isNone())
        return;
    const bool vertical = edge == Qt::LeftEdge || edge == Qt::RightEdge;
    // The outermost pixel line of the side, and the direction towards the inside of the cell.
    int outer = 0;
    int inward = 1;
    switch (edge) {
    case Qt::LeftEdge:
        outer = rect.left();
        inward = 1;
        break;
    case Qt::RightEdge:
        outer = rect.right();
        inward = -1;
        break;
    case Qt::TopEdge:
        outer = rect.top();
        inward = 1;
        break;
    case Qt::BottomEdge:
        outer = rect.bottom();
        inward = -1;
        break;
    }
    auto strokeAt = [&](int position, int width, Qt::PenStyle style) {
        // A line `width` pixels wide starting at `position` and growing inwards.
        const double centre = position + inward * (width - 1) / 2.0 + 0.5;
        QPen pen(line.color, width, style, Qt::FlatCap);
        painter->setPen(pen);
        if (vertical)
            painter->drawLine(QPointF(centre, rect.top()), QPointF(centre, rect.bottom() + 1));
        else
            painter->drawLine(QPointF(rect.left(), centre), QPointF(rect.right() + 1, centre));
    };
    if (line.doubled) {
        strokeAt(outer, 1, Qt::SolidLine);
        strokeAt(outer + 2 * inward, 1, Qt::SolidLine);
    } else {
        strokeAt(outer, line.width, line.pen);
    }
}

// Where a cell's text is laid out inside the cell's rectangle.
QRect textArea(const QRect &rect, const CellLook &look)
{
    const Qt::Alignment horizontal = look.alignment & Qt::AlignHorizontal_Mask;
    QRect area = rect.adjusted(textPadding, 1, -textPadding - 1, -2);
    if (horizontal & Qt::AlignLeft)
        area.setLeft(area.left() + look.indent);
    else if (horizontal & Qt::AlignRight)
        area.setRight(area.right() - look.indent);
    return area;
}

// True when a single line of text laid out in `rect` covers the vertical line at x.
bool textCrosses(const QRect &rect, const CellLook &look, const QString &text, int x)
{
    if (text.isEmpty() || look.wrap)
        return false;
    const QRect area = textArea(rect, look);
    const int width = QFontMetrics(look.font).horizontalAdvance(text);
    const Qt::Alignment horizontal = look.alignment & Qt::AlignHorizontal_Mask;
    int left = area.left();
    if (horizontal & Qt::AlignRight)
        left = area.right() + 1 - width;
    else if (horizontal & Qt::AlignHCenter)
        left = area.left() + (area.width() - width) / 2;
    return left <= x && left + width > x;
}

// Lays out a cell's text in the cell's rectangle; the painter's clip decides what shows.
void drawCellText(QPainter *painter, const QRect &rect, const CellLook &look, const QString &text)
{
    if (text.isEmpty())
        return;
    const QRect area = textArea(rect, look);
    painter->setFont(look.font);
    painter->setPen(look.textColor);
    const int flags = int(look.alignment) | Qt::TextDontClip | (look.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter->drawText(area, flags, text);
}

} // namespace

QColor PreviewCellDelegate::gridColor()
{
    return QColor(0xE0, 0xE3, 0xE8);
}

void PreviewCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect rect = option.rect;
    if (rect.isEmpty())
        return;
    const CellLook look = index.data(SheetPreviewModel::LookRole).value<CellLook>();
    const QString text = index.data(Qt::DisplayRole).toString();

    // Texts that run on over empty neighbours hide the grid lines they cross.
    const auto *model = qobject_cast<const SheetPreviewModel *>(index.model());
    const SheetDisplay *display = model ? model->display() : nullptr;
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    struct RunningText {
        QRect rect;
        CellLook look;
        QString text;
    };
    QList<RunningText> runningIn;
    bool hideRightGrid = false;
    if (display && view) {
        const int row = index.row() + 1;
        const int column = index.column() + 1;
        if (!text.isEmpty()) {
            hideRightGrid = display->overflowInto(row, column + 1).fromLeft == column
                && textCrosses(rect, look, text, rect.right());
        } else {
            const SheetDisplay::Overflow overflow = display->overflowInto(row, column);
            for (int source : {overflow.fromLeft, overflow.fromRight}) {
                if (source == 0)
                    continue;
                const QModelIndex from = model->index(index.row(), source - 1);
                RunningText running{view->visualRect(from), from.data(SheetPreviewModel::LookRole).value<CellLook>(),
                                    from.data(Qt::DisplayRole).toString()};
                hideRightGrid = hideRightGrid || textCrosses(running.rect, running.look, running.text, rect.right());
                runningIn.append(running);
            }
        }
    }

    painter->save();
    painter->setClipRect(rect);
    if (look.fill.isValid()) {
        if (look.fillPattern != Qt::SolidPattern && look.patternBackground.isValid())
            painter->fillRect(rect, look.patternBackground);
        painter->fillRect(rect, QBrush(look.fill, look.fillPattern));
    } else {
        painter->setPen(gridColor());
        if (!hideRightGrid)
            painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }

    drawCellText(painter, rect, look, text);
    // Text of a neighbour that runs on over this empty cell, laid out in the neighbour's cell
    // and cut to this one.
    for (const RunningText &running : runningIn)
        drawCellText(painter, running.rect, running.look, running.text);

    if (index.column() == 0)
        drawSide(painter, rect, Qt::LeftEdge, look.left);
    if (index.row() == 0)
        drawSide(painter, rect, Qt::TopEdge, look.top);
    drawSide(painter, rect, Qt::RightEdge, look.right);
    drawSide(painter, rect, Qt::BottomEdge, look.bottom);

    if (option.state & QStyle::State_Selected) {
        QColor selection{theme::primary};
        selection.setAlpha(40);
        painter->fillRect(rect, selection);
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(QColor(theme::primary), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

QWidget *PreviewCellDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

} // namespace tolvane
