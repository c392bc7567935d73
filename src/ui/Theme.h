#pragma once

#include <QString>

namespace tolvane {

// The primary colour of the program.
inline constexpr char primaryColorHex[] = "#11b4a0";

// The application-wide style sheet: primary colour on buttons, focus and selection.
QString applicationStyleSheet();

} // namespace tolvane
