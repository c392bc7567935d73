#pragma once

#include <QLineEdit>
#include <QList>

class QListView;
class QStandardItemModel;

namespace tolvane {

// A search box with a list of suggestions under it. The owner fills the list while the user
// types (textEdited); the first suggestion is highlighted, so Enter picks it; picking one
// puts its value into the box. The list is shown as given, never filtered again by the box.
//
// The list never takes the keyboard or the mouse from the box: the box keeps the focus, so
// text from an input method lands in it, and a click outside the list closes the list and
// still reaches whatever was clicked. The list closes when the box loses the focus.
class SuggestBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SuggestBox(QWidget *parent = nullptr);
    ~SuggestBox() override;

    // One option: the value put into the box and the label shown.
    struct Option {
        QString value;
        QString label;
    };
    // Replaces the list and shows it (hides it when empty).
    void setSuggestions(const QList<Option> &options);
    // The options now in the list.
    QList<Option> suggestions() const { return m_options; }
    // Picks the option at `row` as a click or Enter would. A pick is not typing: it changes
    // the text (textChanged) without textEdited, so the owner does not open the list again.
    void pick(int row);
    // Whether the list is on screen.
    bool suggestionsVisible() const;
    // The list under the box.
    QListView *suggestionList() const { return m_popup; }

    // Most options shown; further ones are cut (a paste of 100,000 rows can match all).
    static constexpr int maxShown = 200;

Q_SIGNALS:
    // An option was picked; its value is now the box's text.
    void picked(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showPopup();
    void hidePopup();
    // Moves the list's highlight for a navigation key; false for other keys.
    bool navigate(int key);

    QListView *m_popup;
    QStandardItemModel *m_model;
    QList<Option> m_options;
};

} // namespace tolvane
