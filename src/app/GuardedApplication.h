#pragma once

#include <QApplication>
#include <functional>

namespace tolvane {

// The application object. An event whose handling runs out of memory (std::bad_alloc, also
// when a worker's job ran out and its result is taken) is dropped and reported through the
// handler, and the program goes on, instead of ending on an uncaught exception.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    // What to do when an event's handling ran out of memory (shown to the user).
    void setOutOfMemoryHandler(std::function<void()> handler) { m_outOfMemory = std::move(handler); }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::function<void()> m_outOfMemory;
};

} // namespace tolvane
