/*
 * Shows short-lived toasts centred near the top of a host window and corner notifications stacked
 * in its bottom-right, and records every message shown. Each message gets a serial number, and its
 * single-shot timer looks the bubble up by that serial. A bubble that is already gone, such as a
 * notification pushed out by a newer one, therefore makes its timer do nothing. Bubbles are child
 * widgets of the window held through QPointer. layoutOverlays places them all again after each
 * addition, each removal and each window resize, which the service learns of through an event
 * filter on the window.
 */
#include "ui/MessageService.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvane {

namespace {

// Takes a toast or notification off the window. Its drop shadow reaches past its own
// rectangle: that margin is repainted too, or a faint outline stays behind.
void removeBubble(QWidget *bubble, QWidget *window)
{
    if (!bubble)
        return;
    // 24 px covers the drop shadow that makeBubble sets up, with a blur radius of 16 and an offset
    // of 2.
    constexpr int shadowReach = 24;
    const QRect area = bubble->geometry().adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
    bubble->hide();
    // Hiding first removes the bubble from view at once; deleteLater frees it once control returns
    // to the event loop.
    bubble->deleteLater();
    if (window)
        window->update(area);
}

} // namespace

namespace {

QString accentColor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Success: return QString(theme::success);
    case MessageKind::Warning: return QString(theme::warning);
    case MessageKind::Error: return QString(theme::error);
    case MessageKind::Info: return QString(theme::primary);
    }
    // Reached only for values outside the four enumerators.
    return QString(theme::primary);
}

QString symbol(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Success: return QStringLiteral("✔");
    case MessageKind::Warning: return QStringLiteral("!");
    case MessageKind::Error: return QStringLiteral("✖");
    case MessageKind::Info: return QStringLiteral("i");
    }
    return {};
}

constexpr int toastMsecs = 3000;
constexpr int margin = 16;
constexpr int gap = 8;

} // namespace

void MessageService::setWindow(QWidget *window)
{
    // The filter moves from the old window to the new one, so resizing the old window no longer
    // moves bubbles.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

QWidget *MessageService::makeBubble(const ShownMessage &message, bool withTitle)
{
    // Parented to the window, the bubble draws over its contents and is deleted with it.
    auto *bubble = new QWidget(m_window);
    bubble->setObjectName(withTitle ? QStringLiteral("notification") : QStringLiteral("toast"));
    bubble->setAttribute(Qt::WA_StyledBackground);
    // The selector matches by object name, so the border and white background apply to the bubble
    // and not to its labels.
    bubble->setStyleSheet(theme::themed(
        QStringLiteral("QWidget#%1 { background: white; border: 1px solid @borderLight; border-radius: 6px; }"
                       "QLabel { border: none; background: transparent; }")
            .arg(bubble->objectName())));
    auto *layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->setSpacing(4);
    auto *head = new QLabel(bubble);
    head->setTextFormat(Qt::RichText);
    const QString mark = QStringLiteral("<span style='color:%1;font-weight:bold'>%2</span>&nbsp;&nbsp;")
                             .arg(accentColor(message.kind), symbol(message.kind));
    // Notifications head with their title and toasts with their text; escaping makes the rich-text
    // label show the message literally.
    head->setText(mark + (withTitle ? message.title : message.text).toHtmlEscaped());
    layout->addWidget(head);
    for (const MessageLink &link : message.links) {
        auto *line = new QLabel(bubble);
        line->setTextFormat(Qt::RichText);
        // Both parts are escaped, so quotes or angle brackets in them cannot break the anchor
        // markup.
        line->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.url.toHtmlEscaped(), link.text.toHtmlEscaped()));
        line->setTextInteractionFlags(Qt::TextBrowserInteraction);
        line->setOpenExternalLinks(true);
        layout->addWidget(line);
    }
    if (withTitle) {
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        if (!message.text.isEmpty()) {
            auto *body = new QLabel(message.text, bubble);
            body->setWordWrap(true);
            layout->addWidget(body);
        }
        // The fixed width gives the body something to wrap against; toasts instead take the
        // natural size of their content.
        bubble->setFixedWidth(300);
        // Corner notifications sit over the rows being ticked and counted: clicks pass
        // through them to the tick boxes and +/- buttons beneath.
        bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *shadow = new QGraphicsDropShadowEffect(bubble);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 40));
    bubble->setGraphicsEffect(shadow);
    // The bubble is sized here so that layoutOverlays can read its final width and height.
    bubble->adjustSize();
    bubble->show();
    bubble->raise();
    return bubble;
}

void MessageService::toast(MessageKind kind, const QString &text)
{
    showToast(ShownMessage{kind, QString(), text}, toastMsecs);
}

void MessageService::toastWithLinks(MessageKind kind, const QString &text, const QList<MessageLink> &links)
{
    // Twice the plain toast time, 6000 ms, leaves time to click a link.
    showToast(ShownMessage{kind, QString(), text, links}, 2 * toastMsecs);
}

void MessageService::showToast(const ShownMessage &message, int msecs)
{
    // The toast is recorded before the window check, so messages sent without a window still
    // appear in toasts().
    m_toasts.append(message);
    if (!m_window)
        return;
    const quint64 serial = ++m_serial;
    m_visibleToasts.append({message, makeBubble(message, false), serial});
    layoutOverlays();
    // The timer is tied to `this`, so it does not fire after the service is gone. The search is by
    // serial because earlier toasts may have been removed, shifting the indexes.
    QTimer::singleShot(msecs, this, [this, serial] {
        for (qsizetype i = 0; i < m_visibleToasts.size(); ++i) {
            if (m_visibleToasts[i].serial == serial) {
                removeBubble(m_visibleToasts[i].widget, m_window);
                m_visibleToasts.removeAt(i);
                break;
            }
        }
        layoutOverlays();
    });
}

void MessageService::notify(MessageKind kind, const QString &title, const QString &text, int msecs)
{
    ShownMessage message{kind, title, text};
    m_notifications.append(message);
    const quint64 serial = ++m_serial;
    // Drops the oldest until there is room: with 3 visible, one is dropped and the new one makes 3
    // again.
    while (m_visibleNotifications.size() >= maxNotifications)
        dropNotification(m_visibleNotifications.first().serial);
    // Without a window the entry is still kept, with no widget, so visibleNotifications and the
    // limit of three work the same way.
    m_visibleNotifications.append({message, m_window ? makeBubble(message, true) : nullptr, serial});
    layoutOverlays();
    QTimer::singleShot(msecs, this, [this, serial] { dropNotification(serial); });
}

void MessageService::dropNotification(quint64 serial)
{
    for (qsizetype i = 0; i < m_visibleNotifications.size(); ++i) {
        if (m_visibleNotifications[i].serial == serial) {
            removeBubble(m_visibleNotifications[i].widget, m_window);
            m_visibleNotifications.removeAt(i);
            layoutOverlays();
            return;
        }
    }
}

QList<ShownMessage> MessageService::visibleNotifications() const
{
    QList<ShownMessage> list;
    for (const Visible &v : m_visibleNotifications)
        list.append(v.message);
    return list;
}

void MessageService::clearHistory()
{
    m_toasts.clear();
    m_notifications.clear();
}

void MessageService::layoutOverlays()
{
    if (!m_window)
        return;
    // Toasts stack downward from toastTop: two 40 px toasts sit at y = 80 and y = 128 (80 + 40 +
    // 8).
    int y = toastTop;
    for (const Visible &v : m_visibleToasts) {
        if (!v.widget)
            continue;
        v.widget->move((m_window->width() - v.widget->width()) / 2, y);
        v.widget->raise();
        y += v.widget->height() + gap;
    }
    int bottom = m_window->height() - margin;
    // Walking from newest to oldest puts the newest at the bottom. In a 600 px window with 50 px
    // bubbles, the newest spans 534 to 584 and the next one ends at 526.
    for (qsizetype i = m_visibleNotifications.size() - 1; i >= 0; --i) {
        QWidget *w = m_visibleNotifications[i].widget;
        if (!w)
            continue;
        w->move(m_window->width() - w->width() - margin, bottom - w->height());
        w->raise();
        bottom -= w->height() + gap;
    }
}

bool MessageService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        layoutOverlays();
    // The base call lets the resize go on to the window as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane
