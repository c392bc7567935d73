/*
 * Builds the confirmation bubble as a popup owned by the control it points at, places it in screen
 * coordinates within the window and shows it. The bubble deletes itself when closed, whether by a
 * button or by a click outside. Only the confirm button emits confirmed, and it does so after
 * closing.
 */
#include "ui/ConfirmBubble.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

ConfirmBubble *ConfirmBubble::ask(const QString &question, QWidget *anchor)
{
    auto *bubble = new ConfirmBubble(question, anchor);
    bubble->adjustSize();
    // Under the control, centred on it; above it when the window has no room below, and
    // always within the window's width.
    const QWidget *window = anchor->window();
    const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QPoint centre = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    int y = centre.y() + anchor->height() + 6;
    // The bubble flips above only when it would pass the window's bottom and also fits above. With
    // the anchor's top at y=500 and a bubble 80 high, it goes to 500-6-80=414.
    if (y + bubble->height() > inWindow.bottom() && centre.y() - 6 - bubble->height() >= inWindow.top())
        y = centre.y() - 6 - bubble->height();
    int x = centre.x() - bubble->width() / 2;
    // Clamps so both edges stay inside the window; a bubble wider than the window keeps its left
    // edge at the window's left.
    x = qMax(inWindow.left(), qMin(x, inWindow.right() + 1 - bubble->width()));
    bubble->move(x, y);
    bubble->show();
    return bubble;
}

ConfirmBubble::ConfirmBubble(const QString &question, QWidget *anchor)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(u"confirmBubble"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(
        theme::themed(u"#confirmBubble { background: white; border: 1px solid @borderLight; border-radius: 4px; }"
                      "QPushButton { padding: 2px 10px; }"_s));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(u"?"_s, this);
    icon->setObjectName(u"confirmIcon"_s);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(16, 16);
    icon->setStyleSheet(
        theme::themed(u"background: @danger; color: white; border-radius: 8px; font-weight: bold; font-size: 11px;"_s));
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(new QLabel(question, this));
    layout->addLayout(top);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(u"取消"_s, this);
    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setProperty("primary", true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Close only schedules the deletion (delete on close), so a handler of confirmed still
        // finds the bubble alive.
        close();
        Q_EMIT confirmed();
    });
}

} // namespace tolvane
