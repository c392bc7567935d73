#pragma once

namespace tolvane {

class ToolRegistry;

// The program's one table of tools: every menu group and tool with its route, label, tab
// name and screen.
const ToolRegistry &tolvaneTools();

} // namespace tolvane
