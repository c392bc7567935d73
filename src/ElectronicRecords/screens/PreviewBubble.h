#pragma once

#include <QFrame>
#include <QImage>
#include <QTimer>

class QLabel;

namespace tolvane {

class Spinner;

// The bubble "预览" over a page link: the page at most 200 px wide and at least 60 px high,
// under a spinner while it is read. A click on the page opens the full-window viewer. It closes
// shortly after the pointer has left both the link and the bubble.
class PreviewBubble : public QFrame {
    Q_OBJECT
public:
    // Lives inside the window of `anchor`.
    explicit PreviewBubble(QWidget *anchor);

    // Opens above `globalPoint` and shows the spinner until setImage.
    void openAt(const QPoint &globalPoint);
    // Shows the page read for it.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    bool isLoading() const;
    // Closes after a short delay unless the pointer comes back.
    void closeSoon();
    // Keeps it open (the pointer came back onto the link).
    void keepOpen();

    // Widest and lowest size of the page in the bubble.
    static constexpr int maxImageWidth = 200;
    static constexpr int minImageHeight = 60;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QImage m_image;
    QLabel *m_picture;
    Spinner *m_spinner;
    QPoint m_globalPoint;
    QTimer m_closeTimer;
};

} // namespace tolvane
