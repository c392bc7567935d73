#pragma once

#include "frame/ToolRegistry.h"

class QWidget;

namespace tolvane {

struct Services;

// Creates a fresh screen for `route`, the one each tab owns. Tools not in this build get a
// page that says so.
QWidget *createScreen(const Route &route, Services &services, QWidget *parent = nullptr);

} // namespace tolvane
