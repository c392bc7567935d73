/*
 * Keeps listeners by event name under ids from one counter shared by all events. An event sent on
 * the bus's own thread is delivered at once; one sent from another thread is queued onto the bus's
 * thread.
 */
#include "host/EventBus.h"

#include <QMetaObject>
#include <QThread>

namespace tolvane {

int EventBus::listen(const QString &event, Handler handler)
{
    const int id = m_nextId++;
    m_listeners[event].emplace(id, std::move(handler));
    return id;
}

void EventBus::unlisten(const QString &event, int id)
{
    auto it = m_listeners.find(event);
    if (it != m_listeners.end())
        it->erase(id);
}

void EventBus::emitEvent(const QString &event, const QString &payload)
{
    if (QThread::currentThread() == thread()) {
        deliver(event, payload);
        return;
    }
    // The lambda holds its own copies of the event and payload, and runs later in the bus thread's
    // event loop.
    QMetaObject::invokeMethod(
        this, [this, event, payload] { deliver(event, payload); }, Qt::QueuedConnection);
}

void EventBus::deliver(const QString &event, const QString &payload)
{
    auto it = m_listeners.find(event);
    if (it == m_listeners.end())
        return;
    // A handler may unlisten while we deliver: walk a copy of the ids.
    std::vector<int> ids;
    for (const auto &[id, handler] : *it)
        ids.push_back(id);
    for (int id : ids) {
        // Looked up afresh for each id, since a handler may listen or unlisten and change the
        // hash.
        auto current = m_listeners.find(event);
        if (current == m_listeners.end())
            return;
        auto h = current->find(id);
        if (h != current->end()) {
            // The handler is copied first so that it stays alive even when it unlistens itself
            // during the call.
            Handler handler = h->second;
            handler(EventMessage{event, payload, id});
        }
    }
}

} // namespace tolvane
