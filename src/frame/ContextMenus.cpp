/*
 * Turns right clicks into this program's own edit or copy menus, and blocks the reload keys, as an
 * application-wide event filter. fieldFor maps the widget that got the click (a viewport, a spin
 * box's child) to the field itself. fieldOps wraps that field's editing calls in a FieldOps of
 * closures. The two build functions read the selection and the clipboard once and create actions
 * that call those closures. Copy and paste both go through ClipboardService, so they share one
 * clipboard.
 */
#include "frame/ContextMenus.h"

#include "host/ClipboardService.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The text-editing operations the menu needs, over the three kinds of text field.
struct FieldOps {
    // The widget that edits go to; for a spin box this is its inner QLineEdit, not the spin box.
    QWidget *widget = nullptr;
    std::function<QString()> selected;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void(const QString &)> insert;
    std::function<void()> remove;
    std::function<void()> undo;
    // Stays false unless a text field reports it is writable, so labels and property-backed
    // content only ever get the copy-only menu.
    bool editable = false;
};

// The selection of a text edit as plain text. QTextCursor::selectedText marks line breaks with
// U+2029 (and U+2028 for soft ones), which would reach the clipboard as they are.
QString plainSelection(const QTextCursor &cursor)
{
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Shared by QPlainTextEdit and QTextEdit, which offer the same cursor, clipboard and undo calls;
// insert and remove act on the document through a cursor at the current selection.
template <class Edit>
FieldOps textEditOps(Edit *edit)
{
    FieldOps ops;
    ops.widget = edit;
    ops.editable = !edit->isReadOnly();
    ops.selected = [edit] { return plainSelection(edit->textCursor()); };
    ops.cut = [edit] { edit->cut(); };
    ops.copy = [edit] { edit->copy(); };
    ops.insert = [edit](const QString &text) { edit->textCursor().insertText(text); };
    ops.remove = [edit] { edit->textCursor().removeSelectedText(); };
    ops.undo = [edit] { edit->undo(); };
    return ops;
}

std::optional<FieldOps> fieldOps(QWidget *w)
{
    // A spin box edits through its child line edit, so from here on it is handled as that line
    // edit.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        w = spin->findChild<QLineEdit *>();
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        FieldOps ops;
        ops.widget = line;
        ops.editable = !line->isReadOnly();
        ops.selected = [line] { return line->selectedText(); };
        ops.cut = [line] { line->cut(); };
        ops.copy = [line] { line->copy(); };
        ops.insert = [line](const QString &text) { line->insert(text); };
        // del removes the selection, or the character after the caret when there is none; the menu
        // enables 删除 only with a selection.
        ops.remove = [line] { line->del(); };
        ops.undo = [line] { line->undo(); };
        return ops;
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
        return textEditOps(edit);
    if (auto *edit = qobject_cast<QTextEdit *>(w))
        return textEditOps(edit);
    // Labels are copy-only: no cut, insert, remove or undo closures are set, and editable stays
    // false.
    if (auto *label = qobject_cast<QLabel *>(w)) {
        FieldOps ops;
        ops.widget = label;
        ops.selected = [label] { return label->selectedText(); };
        return ops;
    }
    // Other read-only content (table cells) tells its selection through a "selectedText"
    // property.
    if (w->property("copyMenu").toBool() && w->metaObject()->indexOfProperty("selectedText") >= 0) {
        FieldOps ops;
        ops.widget = w;
        ops.selected = [w] { return w->property("selectedText").toString(); };
        return ops;
    }
    // Anything else gets no menu; the filter still swallows the request.
    return std::nullopt;
}

QWidget *fieldFor(QObject *watched)
{
    // Right clicks on a text edit arrive at its viewport.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return nullptr;
    // Only the viewport of a text edit or item view, or any child of a spin box, is redirected; a
    // click on any other widget stays on that widget.
    if (auto *parent = w->parentWidget()) {
        if ((qobject_cast<QPlainTextEdit *>(parent) || qobject_cast<QTextEdit *>(parent))
            && static_cast<QAbstractScrollArea *>(parent)->viewport() == w)
            return parent;
        if (qobject_cast<QAbstractSpinBox *>(parent))
            return parent;
        if (auto *view = qobject_cast<QAbstractItemView *>(parent); view && view->viewport() == w)
            return parent;
    }
    return w;
}

} // namespace

QMenu *buildInputContextMenu(QWidget *field, ClipboardService &clipboard, QWidget *parent)
{
    std::optional<FieldOps> found = fieldOps(field);
    // Read-only fields and non-text widgets give null, so the caller can fall back to the
    // copy-only menu.
    if (!found || !found->editable)
        return nullptr;
    FieldOps ops = *found;
    // Selection and clipboard are read once here, so the enabled states show the moment the menu
    // opened, and paste inserts this captured text even if the clipboard changes while the menu is
    // shown.
    const bool hasSelection = !ops.selected().isEmpty();
    const std::optional<QString> pasted = clipboard.readText();
    // The menu can outlive the field; every action checks this guarded pointer and does nothing
    // once the field is gone.
    QPointer<QWidget> target = ops.widget;

    auto *menu = new QMenu(parent);
    menu->setObjectName(u"inputContextMenu"_s);
    menu->setMinimumWidth(230);
    // QLineEdit and the text edits copy through the system clipboard; the menu copies through
    // the clipboard service so the text lands where readText finds it.
    auto copySelection = [ops, &clipboard] { clipboard.writeText(ops.selected()); };
    // Cut copies before removing, so the selected text is read before it disappears.
    QAction *cut = menu->addAction(u"剪切"_s, [ops, target, copySelection] {
        if (!target)
            return;
        copySelection();
        ops.remove();
        target->setFocus();
    });
    QAction *copy = menu->addAction(u"复制"_s, [target, copySelection] {
        if (!target)
            return;
        target->setFocus();
        copySelection();
    });
    // Enabled whenever the clipboard returned text, but an empty string inserts nothing.
    QAction *paste = menu->addAction(u"粘贴"_s, [ops, target, pasted] {
        if (target && pasted && !pasted->isEmpty())
            ops.insert(*pasted);
    });
    QAction *remove = menu->addAction(u"删除"_s, [ops, target] {
        if (target)
            ops.remove();
    });
    // Undo is always enabled and left to the field's own history.
    menu->addAction(u"撤销"_s, [ops, target] {
        if (target)
            ops.undo();
    });
    cut->setEnabled(hasSelection);
    copy->setEnabled(hasSelection);
    paste->setEnabled(pasted.has_value());
    remove->setEnabled(hasSelection);
    return menu;
}

QMenu *buildTextContextMenu(QWidget *field, ClipboardService &clipboard, QWidget *parent)
{
    // Any recognised field qualifies here, editable or not; the filter only calls this when the
    // input menu was null.
    std::optional<FieldOps> ops = fieldOps(field);
    if (!ops)
        return nullptr;
    // The selection is captured now, so 复制 copies what was selected when the menu opened.
    const QString selection = ops->selected();
    QPointer<QWidget> target = ops->widget;
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"textContextMenu"_s);
    QAction *copy = menu->addAction(u"复制"_s, [target, selection, &clipboard] {
        if (!target)
            return;
        target->setFocus();
        clipboard.writeText(selection);
    });
    copy->setEnabled(!selection.isEmpty());
    return menu;
}

ContextMenuFilter::ContextMenuFilter(ClipboardService &clipboard, QObject *parent)
    : QObject(parent), m_clipboard(clipboard)
{}

bool ContextMenuFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Both the key press and its shortcut-override step are stopped, so F5 and Ctrl+R reach no
    // widget; Ctrl+R counts only with Control alone, so Ctrl+Shift+R passes.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F5 || (key->key() == Qt::Key_R && key->modifiers() == Qt::ControlModifier))
            return true;
        return false;
    }
    if (event->type() != QEvent::ContextMenu)
        return false;
    QWidget *field = fieldFor(watched);
    if (!field)
        return false;
    // An ancestor with ownContextMenu set, not only the field itself, leaves the event to normal
    // delivery.
    for (QWidget *w = field; w; w = w->parentWidget()) {
        if (w->property("ownContextMenu").toBool())
            return false;
    }
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    QMenu *menu = buildInputContextMenu(field, m_clipboard);
    // An editable field gets the edit menu; otherwise read-only text gets the copy menu only if it
    // sets copyMenu.
    if (!menu && field->property("copyMenu").toBool())
        menu = buildTextContextMenu(field, m_clipboard);
    if (menu) {
        // The menu has no parent and popup does not block, so it deletes itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuEvent->globalPos());
    }
    return true; // the platform's own menu never opens
}

} // namespace tolvane
