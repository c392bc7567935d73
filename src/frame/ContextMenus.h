#pragma once

#include <QObject>

class QMenu;
class QWidget;

namespace tolvane {

class ClipboardService;

// Builds the edit menu of an editable text field (剪切, 复制, 粘贴, 删除, 撤销), enabled by the
// field's selection and by whether the clipboard holds text now. Every action edits through
// the field itself, so its signals and undo history follow as if the user had typed. The
// caller owns the menu. Null when `field` is not an editable text field.
QMenu *buildInputContextMenu(QWidget *field, ClipboardService &clipboard, QWidget *parent = nullptr);

// Builds the copy-only menu ("复制") of selectable read-only text. Null for other widgets.
QMenu *buildTextContextMenu(QWidget *field, ClipboardService &clipboard, QWidget *parent = nullptr);

// Installed once on the application: opens the edit menu on every editable text field,
// the copy-only menu on read-only text that asks for it (property "copyMenu" = true), and
// swallows every other context-menu request and the reload keys F5 and Ctrl+R. A widget
// with the property "ownContextMenu" = true keeps its own menu.
class ContextMenuFilter : public QObject {
    Q_OBJECT
public:
    ContextMenuFilter(ClipboardService &clipboard, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClipboardService &m_clipboard;
};

} // namespace tolvane
