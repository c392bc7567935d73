/*
 * Declares the sheet rename screen: accessors for its buttons, paste dialog, name table and export
 * bytes, the base overrides, and the state kept between a drop and later renames.
 */
#pragma once

#include "ExcelFileTools/WorksheetRename.h"
#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include <optional>

class QPushButton;
class QTableWidget;

namespace tolvane {

class PasteTableDialog;

// "工作表名批量修改": the sheet list offered as tab-separated text, pasted back with new names.
class WorksheetRename : public WorkbookToolScreen {
    Q_OBJECT
public:
    explicit WorksheetRename(Services &services, QWidget *parent = nullptr);

    QPushButton *namesButton() const { return m_namesButton; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *previewButton() const { return m_previewButton; }
    PasteTableDialog *namesDialog() const { return m_dialog; }
    QTableWidget *nameTable() const { return m_table; }
    // The bytes to export.
    const std::optional<QByteArray> &result() const { return m_result; }

protected:
    void takeFile(const QString &fileName, const QByteArray &bytes) override;
    void updateButtons() override;

private:
    void applyNames();
    void showOutcome(const RenameOutcome &outcome);
    void exportClicked();

    // Created by the constructor's base call as the widget beside the note.
    QPushButton *m_namesButton;
    QPushButton *m_copy;
    QPushButton *m_export;
    QPushButton *m_previewButton;
    PasteTableDialog *m_dialog;
    QTableWidget *m_table;
    // Holds the last loaded workbook. Every rename starts from these bytes, never from an earlier
    // renamed result.
    QByteArray m_bytes;
    std::optional<QByteArray> m_result;
};

} // namespace tolvane
