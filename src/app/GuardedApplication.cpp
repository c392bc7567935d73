/*
 * Wraps event delivery so that running out of memory, whether bare or wrapped in
 * QUnhandledException, drops the event and calls the handler, while every other exception
 * propagates as before.
 */
#include "app/GuardedApplication.h"

#include <QUnhandledException>
#include <exception>
#include <new>

namespace tolvane {

namespace {

// True when `error` is (or wraps) an exhaustion of memory.
bool isOutOfMemory(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the exception by type.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() && isOutOfMemory(wrapped.exception());
    } catch (...) {
        return false;
    }
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!isOutOfMemory(std::current_exception()))
            throw;
        // With no handler set, the event is still dropped.
        if (m_outOfMemory)
            m_outOfMemory();
        return false;
    }
}

} // namespace tolvane
