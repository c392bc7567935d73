#pragma once

#include <QWidget>

class QLabel;

namespace tolvane {

class GrowingTextBox;

// An input of a rules table: a growing text box with its validation message in red under it,
// on a line of its own that is there, empty, while the input is valid.
class RuleField : public QWidget {
    Q_OBJECT
public:
    RuleField(const QString &text, QWidget *parent = nullptr);

    GrowingTextBox *box() const { return m_box; }
    // Shows a validation message and marks the box ("" clears both).
    void setMessage(const QString &message);
    // The message shown.
    QString message() const;

private:
    GrowingTextBox *m_box;
    QLabel *m_message;
};

} // namespace tolvane
