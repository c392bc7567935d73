#pragma once

#include <QList>

class QWidget;

namespace tolvane {

// The widgets inside `container` that the Tab key stops at (enabled, shown, taking focus by
// Tab, not forwarding their focus), in reading order: top to bottom, and left to right within
// a row. Widgets that overlap in height form a row; a widget with widgets inside comes before
// them, and the widgets inside it are ordered among themselves, so two panels side by side are
// read one after the other.
QList<QWidget *> readingOrder(QWidget *container);

} // namespace tolvane
