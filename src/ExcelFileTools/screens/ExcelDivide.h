#pragma once

#include "ExcelFileTools/WorkbookSplit.h"
#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include <QStringList>
#include <optional>

class QPushButton;
class QTableWidget;

namespace tolvane {

// "工作簿拆分": one workbook file per sheet, exported as a zip archive.
class ExcelDivide : public WorkbookToolScreen {
    Q_OBJECT
public:
    explicit ExcelDivide(Services &services, QWidget *parent = nullptr);

    QPushButton *exportButton() const { return m_export; }
    QTableWidget *sheetTable() const { return m_table; }
    // The name of the loaded file ("" when none).
    const QString &loadedName() const { return m_fileName; }

protected:
    void takeFile(const QString &fileName, const QByteArray &bytes) override;
    void updateButtons() override;

private:
    void exportClicked();

    QPushButton *m_export;
    QTableWidget *m_table;
    QByteArray m_bytes;
    QString m_fileName;
};

} // namespace tolvane
