/*
 * Declares the merge screen: accessors for its width box, buttons and last result, and the
 * overrides through which the base screen hands it files and busy changes.
 */
#pragma once

#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include <optional>

class QCheckBox;
class QPushButton;

namespace tolvane {

// "工作表合并": every sheet of a workbook stacked into one sheet.
class WorkSheetContact : public WorkbookToolScreen {
    Q_OBJECT
public:
    explicit WorkSheetContact(Services &services, QWidget *parent = nullptr);

    QCheckBox *widthBox() const { return m_widths; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *previewButton() const { return m_previewButton; }
    // The last built result.
    const std::optional<QByteArray> &result() const { return m_result; }

protected:
    void takeFile(const QString &fileName, const QByteArray &bytes) override;
    void updateButtons() override;

private:
    void build(const QByteArray &bytes, bool newFile);
    void exportClicked();

    QCheckBox *m_widths;
    QPushButton *m_export;
    QPushButton *m_previewButton;
    // Holds the bytes of the last file whose merge succeeded. It is empty until then, and while it
    // is empty both buttons stay disabled.
    QByteArray m_bytes;
    std::optional<QByteArray> m_result;
};

} // namespace tolvane
