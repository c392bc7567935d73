#pragma once

#include <memory>

namespace tolvane {

class FileService;
class DialogService;
class ClipboardService;
class WindowService;
class ProcessService;
class DesktopService;
class EventBus;
class MessageService;
class ScanImageTypesStore;
class TextRecognizer;

// What a screen may reach: the host services, the message service and the records stores.
// The program wires the real services; tests wire fakes.
struct Services {
    FileService *files = nullptr;
    DialogService *dialogs = nullptr;
    ClipboardService *clipboard = nullptr;
    WindowService *window = nullptr;
    ProcessService *process = nullptr;
    EventBus *events = nullptr;
    MessageService *messages = nullptr;
    // The scan types in force in the records library screens (`scanImageTypies`).
    ScanImageTypesStore *scanTypes = nullptr;
    // The desktop's file manager.
    DesktopService *desktop = nullptr;
    // The built-in text recognition engine, loaded once per run and shared by the screens; jobs
    // on workers hold it too, so it lives until the last of them has ended.
    std::shared_ptr<TextRecognizer> recognizer;
};

} // namespace tolvane
