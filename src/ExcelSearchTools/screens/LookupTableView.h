#pragma once

#include <QTableView>

namespace tolvane {

class ClipboardService;
class LookupTableModel;

// The table of a lookup screen: cells can be selected (a click, Shift or Ctrl for more, or a
// drag) and copied with Ctrl+C or the copy-only menu ("复制"), as tab-separated text for a
// block; tick boxes copy as 是/否, editors as their values.
class LookupTableView : public QTableView {
    Q_OBJECT
    // The selected cells as tab-separated text; the copy-only menu reads it.
    Q_PROPERTY(QString selectedText READ selectedText)
public:
    LookupTableView(LookupTableModel *model, ClipboardService &clipboard, QWidget *parent = nullptr);

    // The selected cells as tab-separated text: the rows and columns that hold a selected
    // cell, in view order; cells in that block that are not selected are empty.
    QString selectedText() const;
    // Puts the selected cells on the clipboard (nothing when no cell is selected).
    void copySelection();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    LookupTableModel *m_model;
    ClipboardService &m_clipboard;
};

} // namespace tolvane
