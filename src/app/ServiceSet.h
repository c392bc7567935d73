#pragma once

#include "ElectronicRecords/ScanImageTypesStore.h"
#include "frame/FrameServices.h"
#include "frame/ManageStore.h"
#include "host/EventBus.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

#include <memory>

namespace tolvane {

class FileService;
class DialogService;
class ClipboardService;
class WindowService;
class ProcessService;
class DesktopService;
class TextRecognizer;

// The services that reach the system: the program passes the real ones, tests pass fakes.
struct SystemServices {
    FileService *files = nullptr;
    DialogService *dialogs = nullptr;
    ClipboardService *clipboard = nullptr;
    WindowService *window = nullptr;
    ProcessService *process = nullptr;
    DesktopService *desktop = nullptr;
    std::shared_ptr<TextRecognizer> recognizer;
};

// Everything a screen can reach, wired together: the system services given, the event bus,
// the message service and the stores, with the links between them (closing the last tab ends
// the process with exit code 1; the window's maximized flag follows the window).
class ServiceSet {
public:
    explicit ServiceSet(const SystemServices &system);
    ServiceSet(const ServiceSet &) = delete;
    ServiceSet &operator=(const ServiceSet &) = delete;

    EventBus events;
    MessageService messages;
    ManageStore manage;
    AppStore app;
    ScanImageTypesStore scanTypes;
    Services services;
    // The same for the frame, with its stores.
    FrameServices frame{&services, &manage, &app};
};

} // namespace tolvane
