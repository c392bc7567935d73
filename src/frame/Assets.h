#pragma once

namespace tolvane {

// Registers the program's built-in files (icons, logo, blank workbook, samples). Needed once
// because they live in a static library; calling it again does nothing.
void initAssets();

} // namespace tolvane
