#pragma once

#include <QScrollArea>

namespace tolvane {

// The scrolling page of a tab. Tab and Shift+Tab move through the screen's controls in reading
// order (top to bottom, left to right), whatever order the screen made them in, and scroll the
// control reached into view; they go round within the page.
class PageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace tolvane
