#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace tolvane {

// An event as a listener receives it.
struct EventMessage {
    QString event;
    QString payload;
    int id = 0;
};

// Named events from the host to the screens (e.g. "file-change-event"), delivered on the UI
// thread in the order they were sent.
class EventBus : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const EventMessage &)>;
    using QObject::QObject;

    // Subscribes `handler` to `event`; returns the listener id for unlisten.
    int listen(const QString &event, Handler handler);
    // Stops the deliveries to one listener.
    void unlisten(const QString &event, int id);
    // Sends an event to every listener of its name. Safe to call from any thread: the
    // delivery happens on this object's thread, in order.
    void emitEvent(const QString &event, const QString &payload);

private:
    void deliver(const QString &event, const QString &payload);
    QHash<QString, std::map<int, Handler>> m_listeners;
    int m_nextId = 1;
};

} // namespace tolvane
