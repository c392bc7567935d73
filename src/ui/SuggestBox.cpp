#include "ui/SuggestBox.h"

#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>

using namespace Qt::StringLiterals;

namespace tolvane {

SuggestBox::SuggestBox(QWidget *parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    m_model = new QStandardItemModel(this);
    m_popup = new QListView;
    m_popup->setObjectName(u"suggestions"_s);
    m_popup->setParent(this, Qt::Popup);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setFocusProxy(this);
    m_popup->setModel(m_model);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_popup->setUniformItemSizes(true);
    m_popup->setStyleSheet(u"QListView { border: 1px solid #e4e7ed; padding: 4px 0 4px 8px; }"
                           "QListView::item { height: 30px; }"
                           "QListView::item:selected { background: #f5f7fa; color: #11b4a0; }"_s);
    m_popup->installEventFilter(this);
    connect(m_popup, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index.row()); });
}

void SuggestBox::setSuggestions(const QList<Option> &options)
{
    m_options = options.mid(0, maxShown);
    m_model->clear();
    for (const Option &o : std::as_const(m_options))
        m_model->appendRow(new QStandardItem(o.label));
    if (m_options.isEmpty()) {
        m_popup->hide();
        return;
    }
    m_popup->setCurrentIndex(m_model->index(0, 0));
    showPopup();
}

void SuggestBox::showPopup()
{
    if (!isVisible())
        return;
    const int rows = qMin(int(m_options.size()), 8);
    const int rowHeight = qMax(30, m_popup->sizeHintForRow(0));
    m_popup->setFixedSize(width(), rows * rowHeight + 10);
    m_popup->move(mapToGlobal(QPoint(0, height() + 2)));
    m_popup->show();
}

bool SuggestBox::suggestionsVisible() const
{
    return m_popup->isVisible();
}

void SuggestBox::pick(int row)
{
    if (row < 0 || row >= m_options.size())
        return;
    const QString value = m_options[row].value;
    m_popup->hide();
    setText(value);
    Q_EMIT textEdited(value);
}

bool SuggestBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_popup)
        return QLineEdit::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(m_popup->currentIndex().row());
            return true;
        case Qt::Key_Escape:
            m_popup->hide();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return false; // the list moves its highlight
        default:
            // Everything else is typing: it goes to the box.
            QLineEdit::event(event);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_popup->rect().contains(mouse->position().toPoint())) {
            m_popup->hide();
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace tolvane
