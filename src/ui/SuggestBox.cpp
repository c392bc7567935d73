/*
 * Extends a line edit with a suggestion list shown below it as a separate top-level list view that
 * never takes focus. setSuggestions fills the model with at most maxShown options and opens or
 * closes the list. While the list is open, key presses on the box, and those the filter sends over
 * from the list, move the current row or pick it. An application-wide event filter watches mouse
 * presses and closes the list on clicks elsewhere. It is installed when the list goes from hidden
 * to shown, and removed by hidePopup and the destructor. Picking hides the list, puts the option's
 * value in the box and emits picked.
 */
#include "ui/SuggestBox.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

namespace tolvane {

SuggestBox::SuggestBox(QWidget *parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    m_model = new QStandardItemModel(this);
    // A frameless tool window that does not take the focus, not a pop-up: a pop-up grabs the
    // keyboard (input-method text would go to the list) and swallows the click that closes it.
    m_popup = new QListView;
    m_popup->setObjectName(u"suggestions"_s);
    // The ToolTip flag makes the list a floating top-level window, while parenting it to the box
    // ties its lifetime to the box.
    m_popup->setParent(this, Qt::ToolTip | Qt::FramelessWindowHint);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    // Drawn opaque: a translucent top-level window turns black where the desktop has no
    // compositor.
    m_popup->setAttribute(Qt::WA_TranslucentBackground, false);
    m_popup->setAutoFillBackground(true);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setModel(m_model);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_popup->setUniformItemSizes(true);
    m_popup->setStyleSheet(
        theme::themed(u"QListView { background: white; border: 1px solid @borderLight; padding: 4px 0 4px 8px; }"
                      "QListView::item { height: 30px; color: @textRegular; }"
                      "QListView::item:selected { background: @fill; color: @primary; }"_s));
    m_popup->installEventFilter(this);
    connect(m_popup, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index.row()); });
}

SuggestBox::~SuggestBox()
{
    qApp->removeEventFilter(this);
}

void SuggestBox::setSuggestions(const QList<Option> &options)
{
    // m_options and the model rows are kept in step, because pick() looks up the value by the
    // list's row.
    m_options = options.mid(0, maxShown);
    m_model->clear();
    for (const Option &o : std::as_const(m_options))
        m_model->appendRow(new QStandardItem(o.label));
    if (m_options.isEmpty()) {
        hidePopup();
        return;
    }
    // Makes the first row current, so Enter right away picks the first suggestion.
    m_popup->setCurrentIndex(m_model->index(0, 0));
    showPopup();
}

void SuggestBox::showPopup()
{
    // No list is shown while the box itself is hidden.
    if (!isVisible())
        return;
    // At most 8 rows are shown at once. With 12 options of 30 px each, the height is 8*30+10 = 250
    // and the rest scrolls. The extra 10 px is room for the stylesheet's 4 px top and bottom
    // padding and the 1 px borders.
    const int rows = qMin(int(m_options.size()), 8);
    const int rowHeight = qMax(30, m_popup->sizeHintForRow(0));
    m_popup->setFixedSize(width(), rows * rowHeight + 10);
    // The list is top-level, so it is placed in global coordinates, 2 px under the box.
    m_popup->move(mapToGlobal(QPoint(0, height() + 2)));
    // Installs the application filter only on the change from hidden to shown, so repeated calls
    // while open do not install it again.
    if (!m_popup->isVisible())
        qApp->installEventFilter(this);
    m_popup->show();
    m_popup->raise();
}

void SuggestBox::hidePopup()
{
    // Every way of closing the list ends here, so the application filter is removed whenever the
    // list closes.
    qApp->removeEventFilter(this);
    m_popup->hide();
}

bool SuggestBox::suggestionsVisible() const
{
    return m_popup->isVisible();
}

void SuggestBox::pick(int row)
{
    // Out-of-range rows are ignored, for example -1 when no row is current.
    if (row < 0 || row >= m_options.size())
        return;
    const QString value = m_options[row].value;
    hidePopup();
    setText(value);
    Q_EMIT picked(value);
}

bool SuggestBox::navigate(int key)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return false;
    int row = m_popup->currentIndex().row();
    switch (key) {
    // Up and Down wrap around: Up from row 0 goes to the last row, and Down from the last goes to
    // 0. With no current row (-1), Up goes to the last row and Down to row 0.
    case Qt::Key_Up: row = row <= 0 ? count - 1 : row - 1; break;
    case Qt::Key_Down: row = row + 1 >= count ? 0 : row + 1; break;
    // Page keys jump 8 rows, the shown height, and stop at the ends instead of wrapping: with 12
    // rows, PageDown from row 5 lands on row 11.
    case Qt::Key_PageUp: row = qMax(0, row - 8); break;
    case Qt::Key_PageDown: row = qMin(count - 1, row + 8); break;
    // Any other key returns false, so the line edit handles it as normal typing.
    default: return false;
    }
    m_popup->setCurrentIndex(m_model->index(row, 0));
    return true;
}

void SuggestBox::keyPressEvent(QKeyEvent *event)
{
    if (suggestionsVisible()) {
        switch (event->key()) {
        case Qt::Key_Return:
        // Enter is consumed even when no row is current; pick() then ignores the -1 it is given.
        case Qt::Key_Enter: pick(m_popup->currentIndex().row()); return;
        case Qt::Key_Escape: hidePopup(); return;
        default:
            if (navigate(event->key()))
                return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SuggestBox::focusOutEvent(QFocusEvent *event)
{
    hidePopup();
    QLineEdit::focusOutEvent(event);
}

void SuggestBox::hideEvent(QHideEvent *event)
{
    hidePopup();
    QLineEdit::hideEvent(event);
}

bool SuggestBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        // Whatever reaches the list from the keyboard or an input method belongs to the box.
        switch (event->type()) {
        // Keys sent to the list are handled as if typed in the box, so editing and navigation keep
        // working.
        case QEvent::KeyPress: keyPressEvent(static_cast<QKeyEvent *>(event)); return true;
        case QEvent::KeyRelease:
        // Swallowing these keeps shortcuts from firing through the list.
        case QEvent::ShortcutOverride: return true;
        // Calls QLineEdit::event directly, so composed input-method text lands in the box.
        case QEvent::InputMethod: QLineEdit::event(event); return true;
        default: return false;
        }
    }
    // While the list is open: a press anywhere but in the list or the box closes the list and
    // goes on to its target.
    if (event->type() == QEvent::MouseButtonPress && suggestionsVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool inside =
            widget && (widget == m_popup || m_popup->isAncestorOf(widget) || widget == this || isAncestorOf(widget));
        // Presses on objects that are not widgets leave the list open. The filter returns false
        // either way, so the press still reaches its target.
        if (widget && !inside)
            hidePopup();
    }
    return false;
}

} // namespace tolvane
