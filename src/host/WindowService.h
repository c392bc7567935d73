#pragma once

#include <QObject>

namespace tolvane {

// Control of the main window for the drawn title bar, and its resize event.
class WindowService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether the window is maximized.
    virtual bool isMaximized() const = 0;
    virtual void minimize() = 0;
    // Maximizes a normal window, restores a maximized one.
    virtual void toggleMaximize() = 0;
    // Closes the window, which ends the program with exit code 0.
    virtual void close() = 0;
    // Starts moving the window with the mouse (from a drag area).
    virtual void startMove() = 0;

Q_SIGNALS:
    // The window's size changed (including maximize and restore).
    void resized();
};

// Ends the process.
class ProcessService {
public:
    virtual ~ProcessService() = default;
    // Ends the process at once with `code`; the window closes with it.
    virtual void exit(int code) = 0;
};

} // namespace tolvane
