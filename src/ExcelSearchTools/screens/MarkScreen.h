#pragma once

#include "ExcelSearchTools/screens/LookupScreen.h"

class QCheckBox;
class QPushButton;

namespace tolvane {

// The mark tool: a check box per row in the column "选择", export of all rows with 是/否.
class MarkScreen : public LookupScreen {
    Q_OBJECT
public:
    explicit MarkScreen(Services &services, QWidget *parent = nullptr);

    // The tick of every table row.
    const std::vector<bool> &marks() const { return m_marks; }
    // Ticks or unticks a row as a click on its check box does.
    void setMark(qsizetype row, bool marked);
    QCheckBox *feedbackCheck() const { return m_feedback; }
    QPushButton *exportButton() const { return m_export; }

protected:
    void pasteConfirmed() override;
    void refresh() override;

private:
    std::vector<bool> m_marks;
    QCheckBox *m_feedback;
    QPushButton *m_export;
};

} // namespace tolvane
