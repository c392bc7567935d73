#pragma once

#include "ExcelSearchTools/screens/LookupScreen.h"

#include <optional>

class QCheckBox;
class QPushButton;

namespace tolvane {

// Vote counting: a number field with − and + per row in the column "投票数", buttons that
// change every count at once, export of all rows with the counts as numbers.
class VoteScreen : public LookupScreen {
    Q_OBJECT
public:
    explicit VoteScreen(Services &services, QWidget *parent = nullptr);

    // The count of every table row (empty after the user cleared it).
    const std::vector<std::optional<double>> &votes() const { return m_votes; }
    // One vote (+1 or −1) for a row, as its buttons give.
    void vote(qsizetype row, int delta);
    // One vote for every row, as "全部加1" / "全部减1" give.
    void voteAll(int delta);
    // Sets a count as typing into the field does (no notification).
    void setCount(qsizetype row, std::optional<double> count);
    QCheckBox *feedbackCheck() const { return m_feedback; }

protected:
    void pasteConfirmed() override;
    void refresh() override;

private:
    QWidget *makeField(qsizetype row, QWidget *parent);
    std::vector<std::optional<double>> m_votes;
    QCheckBox *m_feedback;
};

} // namespace tolvane
