#pragma once

#include <QWidget>

class QTimer;

namespace tolvane {

// A turning arc in the primary colour, with an optional line of text under it; it turns
// only while it is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, const QString &text = QString());

    // The text under the arc.
    QString text() const { return m_text; }
    // Whether the arc is turning (it turns while shown).
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QTimer *m_timer;
    int m_angle = 0;
};

} // namespace tolvane
