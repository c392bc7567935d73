#pragma once

class QVBoxLayout;
class QWidget;

namespace tolvane {

// Fills `screen` with a frameless scroll area whose page resizes with it, and returns the
// page's vertical layout (16 px margins, 14 px spacing); the page is its parentWidget().
QVBoxLayout *makeScrollPage(QWidget *screen);

} // namespace tolvane
