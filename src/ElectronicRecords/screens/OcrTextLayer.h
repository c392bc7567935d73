#pragma once

#include "ElectronicRecords/OcrTextLayout.h"

#include <QList>
#include <QWidget>

class QMenu;

namespace tolvane {

class ClipboardService;

// The recognised text laid over the shown image: invisible, but selectable with the mouse where
// it was found. The selection shows as translucent blue; Ctrl+C and the right-click menu "复制"
// copy it, with a line break after each box that ends a line. Mouse presses outside the text
// go on to the image below.
class OcrTextLayer : public QWidget {
    Q_OBJECT
public:
    OcrTextLayer(ClipboardService &clipboard, QWidget *parent);

    // The boxes of the last recognition; the selection is cleared.
    void setBoxes(const QList<OcrTextBox> &boxes);
    const QList<OcrTextBox> &boxes() const { return m_boxes; }
    // Display pixels per image pixel; the top-left corner stays in place.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    // The boxes as laid out at the current scale.
    const QList<OcrBlock> &blocks() const { return m_blocks; }

    // The place in the text nearest to `point` (layer coordinates).
    OcrTextPosition positionAt(const QPointF &point) const;
    // Whether `point` lies on a block of text.
    bool isOnText(const QPointF &point) const;
    // The left edge of the character at `position`, in layer coordinates.
    QPointF pointOf(OcrTextPosition position) const;

    // Selects the text between two places.
    void select(OcrTextPosition from, OcrTextPosition to);
    void selectAll();
    void clearSelection();
    // The selected text, line breaks included.
    QString selectedText() const;
    // Copies the selection to the clipboard; nothing when it is empty.
    void copySelection();
    // The right-click menu: "复制", enabled while something is selected. The caller owns it.
    QMenu *createContextMenu(QWidget *parent = nullptr);

    // The colour of the selection: blue at 30 % opacity.
    static QColor selectionColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();

    ClipboardService &m_clipboard;
    QList<OcrTextBox> m_boxes;
    QList<OcrBlock> m_blocks;
    QList<QList<qreal>> m_edges; // per block: character edges from its left side
    qreal m_scale = 1;
    OcrTextPosition m_anchor;
    OcrTextPosition m_cursor;
    bool m_selecting = false;
};

} // namespace tolvane
