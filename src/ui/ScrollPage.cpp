#include "ui/ScrollPage.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvane {

namespace {

// A page that brings the control Tab reaches into view without scrolling further than that.
class ScreenPage : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // QScrollArea would scroll the control to 50 px from the edge, and a tall one to its
        // top, even when it is in view already.
        if (!QWidget::focusNextPrevChild(next))
            return false;
        if (QWidget *focused = focusWidget())
            scrollIntoView(this, focused);
        return true;
    }
};

} // namespace

void scrollIntoView(QScrollArea *area, QWidget *widget)
{
    QWidget *content = area->widget();
    if (!content || !widget || !content->isAncestorOf(widget))
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const int view = area->viewport()->height();
    const int top = widget->mapTo(content, QPoint(0, 0)).y();
    const int bottom = top + widget->height();
    const int shownTop = bar->value();
    const int shownBottom = shownTop + view;
    // In view: whole, or, for a large control such as a preview, a good part of the view.
    const int shown = qMin(bottom, shownBottom) - qMax(top, shownTop);
    if (shown >= qMin(widget->height(), view / 3))
        return;
    if (widget->height() > view)
        bar->setValue(top);
    else
        bar->setValue(top < shownTop ? top : bottom - view);
}

QVBoxLayout *makeScrollPage(QWidget *screen)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScreenPage(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    return layout;
}

} // namespace tolvane
