/*
 * Turns left-button drags on a title-bar strip into a window move, and double clicks into a
 * maximize toggle, through WindowService. A press only records its position. The move starts once
 * the pointer has travelled the platform's drag distance, and a release or a double click clears
 * the pending press.
 */
#include "frame/DragArea.h"

#include "host/WindowService.h"

#include <QApplication>
#include <QMouseEvent>

namespace tolvane {

DragArea::DragArea(WindowService *window, QWidget *parent) : QWidget(parent), m_window(window)
{
    setAttribute(Qt::WA_StyledBackground);
}

void DragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void DragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && m_window
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared first, so one press starts at most one move.
        m_pressed = false;
        m_window->startMove();
    }
    QWidget::mouseMoveEvent(event);
}

void DragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void DragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressed = false;
    if (event->button() == Qt::LeftButton && m_window)
        m_window->toggleMaximize();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace tolvane
