#pragma once

#include "ExcelFileTools/WorksheetSplit.h"
#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include <optional>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tolvane {

// "工作表拆分": the first sheet split into one sheet per value of a column.
class WorkSheetDivide : public WorkbookToolScreen {
    Q_OBJECT
public:
    explicit WorkSheetDivide(Services &services, QWidget *parent = nullptr);

    QSpinBox *headerBox() const { return m_header; }
    QLineEdit *matchBox() const { return m_match; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *previewButton() const { return m_previewButton; }
    // The options the current result was built with.
    const WorksheetSplitOptions &appliedOptions() const { return m_applied; }
    // The last built result.
    const std::optional<QByteArray> &result() const { return m_result; }

protected:
    void takeFile(const QString &fileName, const QByteArray &bytes) override;
    void updateButtons() override;

private:
    void applyOptions();
    void build(const QByteArray &bytes, bool newFile);
    void exportClicked();

    QSpinBox *m_header;
    QLineEdit *m_match;
    QPushButton *m_export;
    QPushButton *m_previewButton;
    WorksheetSplitOptions m_applied;
    QByteArray m_bytes;
    std::optional<QByteArray> m_result;
};

} // namespace tolvane
