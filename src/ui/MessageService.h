#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QLabel;

namespace tolvane {

// The kinds of toast and notification, each with its own colour.
enum class MessageKind { Success, Warning, Error, Info };

// A link shown on its own line under a toast's text.
struct MessageLink {
    QString text;
    QString url;
};

// A message as shown; tests read these back.
struct ShownMessage {
    MessageKind kind;
    QString title; // notifications only
    QString text;
    QList<MessageLink> links = {}; // toasts only
};

// The one way screens tell the user something: short toasts 80 px below the top of the window
// that close by themselves, and notifications in the bottom-right corner, at most three at once.
class MessageService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Draws the messages over `window`; without a window they are only recorded.
    void setWindow(QWidget *window);

    // Shows a toast for about three seconds.
    void toast(MessageKind kind, const QString &text);
    void success(const QString &text) { toast(MessageKind::Success, text); }
    void warning(const QString &text) { toast(MessageKind::Warning, text); }
    void error(const QString &text) { toast(MessageKind::Error, text); }
    void info(const QString &text) { toast(MessageKind::Info, text); }
    // Shows a toast with one clickable link per further line, long enough to be clicked.
    void toastWithLinks(MessageKind kind, const QString &text, const QList<MessageLink> &links);

    // Shows a corner notification for `msecs`; a fourth pushes out the oldest.
    void notify(MessageKind kind, const QString &title, const QString &text, int msecs = 3000);

    // Every toast shown since start (or the last clear), oldest first.
    const QList<ShownMessage> &toasts() const { return m_toasts; }
    // The notifications on screen now, oldest first.
    QList<ShownMessage> visibleNotifications() const;
    // Every notification shown since start (or the last clear).
    const QList<ShownMessage> &notifications() const { return m_notifications; }
    // Forgets the recorded messages (tests).
    void clearHistory();

    // Most notifications on screen at once.
    static constexpr int maxNotifications = 3;
    // Distance of toasts from the top of the window.
    static constexpr int toastTop = 80;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Visible {
        ShownMessage message;
        QPointer<QWidget> widget;
        quint64 serial;
    };
    void layoutOverlays();
    void showToast(const ShownMessage &message, int msecs);
    void dropNotification(quint64 serial);
    QWidget *makeBubble(const ShownMessage &message, bool withTitle);

    QPointer<QWidget> m_window;
    QList<ShownMessage> m_toasts;
    QList<ShownMessage> m_notifications;
    QList<Visible> m_visibleToasts;
    QList<Visible> m_visibleNotifications;
    quint64 m_serial = 0;
};

} // namespace tolvane
