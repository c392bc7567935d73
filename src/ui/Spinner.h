#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QTimer;

namespace tolvane {

// The one busy indicator of the program: a turning arc in the primary colour, with an optional
// line of text under it. It turns only while it is shown, or, as a button's icon, while it is
// spinning. Three uses: a plain widget placed by its owner; a veil over a widget that is loading
// (coverOver); the icon of a button that is working (iconOf).
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, const QString &text = QString(), int arcSize = 32);

    // A spinner with the text "加载中..." that, while spinning, covers `parent` with a
    // translucent veil, follows its size and takes the clicks meant for what it covers.
    static Spinner *coverOver(QWidget *parent);
    // A spinner that, while spinning, turns inside `button` as its icon, drawn in `colour`; the
    // button's icon is cleared when it stops. The spinner itself is never shown.
    static Spinner *iconOf(QAbstractButton *button, const QColor &colour);

    // The text under the arc.
    QString text() const { return m_text; }
    // Whether the arc is turning.
    bool isSpinning() const;
    // Shows and turns, or stops and hides (as an icon: sets or clears the button's icon).
    void setSpinning(bool spinning);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void turn();

    QString m_text;
    int m_arcSize;
    QTimer *m_timer;
    int m_angle = 0;
    bool m_covering = false;
    QAbstractButton *m_button = nullptr;
    QColor m_colour;
};

} // namespace tolvane
