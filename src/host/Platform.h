#pragma once

#include "core/text/Error.h"

class QWidget;

namespace tolvane {

// Gives the frameless window its frame margins so the desktop compositor draws its shadow.
// On Windows this extends the frame into the client area by one pixel on each side; other
// platforms need nothing and succeed.
Result<void> extendFrameIntoClientArea(QWidget *window);

} // namespace tolvane
