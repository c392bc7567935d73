#pragma once

namespace tolvane {

struct Services;
class ManageStore;
class AppStore;

// What the frame reaches: the services every screen gets, and the frame's own stores (the open
// tabs and the window's state), which no screen touches.
struct FrameServices {
    Services *screens = nullptr;
    ManageStore *manage = nullptr;
    AppStore *app = nullptr;
};

} // namespace tolvane
