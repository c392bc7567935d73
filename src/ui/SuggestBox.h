#pragma once

#include <QLineEdit>
#include <QList>

class QListView;
class QStandardItemModel;

namespace tolvane {

// A search box with a list of suggestions under it. The owner fills the list while the user
// types (textEdited); the first suggestion is highlighted, so Enter picks it; picking one
// puts its value into the box. The list is shown as given, never filtered again by the box.
class SuggestBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SuggestBox(QWidget *parent = nullptr);

    // One option: the value put into the box and the label shown.
    struct Option {
        QString value;
        QString label;
    };
    // Replaces the list and shows it (hides it when empty).
    void setSuggestions(const QList<Option> &options);
    // The options now in the list.
    QList<Option> suggestions() const { return m_options; }
    // Picks the option at `row` as a click or Enter would.
    void pick(int row);
    // Whether the list is on screen.
    bool suggestionsVisible() const;

    // Most options shown; further ones are cut (a paste of 100,000 rows can match all).
    static constexpr int maxShown = 200;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPopup();
    QListView *m_popup;
    QStandardItemModel *m_model;
    QList<Option> m_options;
};

} // namespace tolvane
