/*
 * Builds a dialog as a child widget covering the whole top-level window. The widget paints the
 * translucent mask itself and holds a centred panel whose content and button layouts callers fill.
 * fitToWindow sizes the mask and places the panel on each opening, and again whenever the window
 * resizes while the dialog is open, which an event filter on the window reports. accept and reject
 * hide the dialog and emit the matching signal. The close mark, Esc and a mask click all go
 * through reject.
 */
#include "ui/OverlayDialog.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

// `anchor` must be non-null, since its window is read to become the parent.
OverlayDialog::OverlayDialog(const QString &title, QWidget *anchor) : QWidget(anchor->window()), m_anchor(anchor)
{
    setObjectName(u"overlayMask"_s);
    setStyleSheet(u"QWidget#overlayPanel { background: white; border-radius: 6px; }"_s);
    setFocusPolicy(Qt::StrongFocus);
    hide();

    m_panel = new QWidget(this);
    m_panel->setObjectName(u"overlayPanel"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(24);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_panel->setGraphicsEffect(shadow);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(20, 16, 20, 16);
    panelLayout->setSpacing(14);

    auto *head = new QHBoxLayout;
    m_title = new QLabel(title, m_panel);
    m_title->setObjectName(u"overlayTitle"_s);
    m_title->setStyleSheet(theme::themed(u"font-size: 16px; color: @textMain;"_s));
    head->addWidget(m_title, 1);
    auto *close = new QToolButton(m_panel);
    close->setObjectName(u"overlayClose"_s);
    close->setIcon(QIcon(u":/ui/close.svg"_s));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &OverlayDialog::reject);
    head->addWidget(close);
    panelLayout->addLayout(head);

    m_content = new QVBoxLayout;
    panelLayout->addLayout(m_content, 1);
    m_buttons = new QHBoxLayout;
    // The stretch comes first, so buttons added later line up on the right.
    m_buttons->addStretch();
    panelLayout->addLayout(m_buttons);

    parentWidget()->installEventFilter(this);
    // The dialog lives in the window, not in the screen that opened it: when that screen goes
    // (its tab is closed), its dialogs go with it rather than stay over the next one.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
}

void OverlayDialog::setPanelWidth(int width)
{
    m_panelWidth = width;
    fitToWindow();
}

void OverlayDialog::open()
{
    fitToWindow();
    show();
    raise();
    // Focus is taken so that Esc reaches keyPressEvent; the StrongFocus policy set above allows
    // this.
    setFocus();
}

void OverlayDialog::dismiss()
{
    hide();
}

void OverlayDialog::accept()
{
    dismiss();
    Q_EMIT accepted();
}

void OverlayDialog::reject()
{
    // A hidden dialog ignores reject, so several closing paths cannot emit rejected twice; accept
    // has no such check.
    if (!isVisible())
        return;
    dismiss();
    Q_EMIT rejected();
}

void OverlayDialog::fitToWindow()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    // With a 500 px window, a width of 560 becomes 460; a width of 0 also gives 460.
    const int width = m_panelWidth > 0 ? qMin(m_panelWidth, window->width() - 40) : window->width() - 40;
    m_panel->setFixedWidth(width);
    m_panel->adjustSize();
    // A tall panel is capped 40 px short of the window height.
    const int height = qMin(m_panel->sizeHint().height(), window->height() - 40);
    m_panel->resize(width, height);
    // A little above the middle, and moved up where that would put the bottom out of the window.
    const int top = qMin(int(window->height() * 0.12), window->height() - 20 - height);
    m_panel->move((window->width() - width) / 2, qMax(20, top));
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fitToWindow();
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 115 out of 255 dims the window without hiding it.
    painter.fillRect(rect(), QColor(0, 0, 0, 115));
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the panel's own empty area is ignored by the panel and passes up here, so the
    // position is checked against the panel's rectangle before rejecting.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        reject();
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Keys other than Esc take the normal route.
    QWidget::keyPressEvent(event);
}

} // namespace tolvane
