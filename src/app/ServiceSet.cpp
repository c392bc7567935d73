/*
 * Fills the shared Services bundle from the given system services and from this set's own event
 * bus, message service and scan-type store, then wires two links between stores and services.
 */
#include "app/ServiceSet.h"

#include "host/FileService.h"
#include "host/WindowService.h"

namespace tolvane {

ServiceSet::ServiceSet(const SystemServices &system)
{
    services.files = system.files;
    services.dialogs = system.dialogs;
    services.clipboard = system.clipboard;
    services.window = system.window;
    services.process = system.process;
    services.desktop = system.desktop;
    services.recognizer = system.recognizer;
    // These point into members of this object, so the bundle must not outlive the set, which also
    // cannot be copied.
    services.events = &events;
    services.messages = &messages;
    services.scanTypes = &scanTypes;

    ProcessService *process = system.process;
    QObject::connect(&manage, &ManageStore::lastTabClosed, &manage, [process] { process->exit(1); });
    WindowService *window = system.window;
    QObject::connect(window, &WindowService::resized, &app,
                     [this, window] { app.setMaximized(window->isMaximized()); });
}

} // namespace tolvane
