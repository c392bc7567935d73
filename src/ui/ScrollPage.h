#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tolvane {

// Fills `screen` with a frameless scroll area whose page resizes with it, and returns the
// page's vertical layout (16 px margins, 14 px spacing); the page is its parentWidget(). Tab
// and Shift+Tab scroll the page only as far as the control reached needs to come into view.
QVBoxLayout *makeScrollPage(QWidget *screen);

// Scrolls `area` vertically just enough to show `widget`, one of its content's widgets: a
// control that is out of view or cut at an edge comes whole into view at the nearer edge; a
// large one (a preview) is left as it is while a third of the view shows it, else it comes in
// at its top when taller than the view.
void scrollIntoView(QScrollArea *area, QWidget *widget);

} // namespace tolvane
