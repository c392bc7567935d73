#pragma once

#include <QTimer>
#include <QWidget>

namespace tolvane {

// A translucent cover with a turning arc and the text "加载中..." over a widget that is loading.
// It fills its parent and turns only while shown.
class LoadingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget *parent);

    // Shows (covering the parent) or hides the spinner.
    void setLoading(bool loading);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A small turning arc, for buttons and labels that show work in progress.
class SpinnerIcon : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerIcon(QWidget *parent = nullptr, int size = 14);
    // Shows and turns, or hides.
    void setSpinning(bool spinning);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace tolvane
