#pragma once

#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include <QStringList>

class QPushButton;
class QTableWidget;

namespace tolvane {

// "工作簿合并": the sheets of several workbooks gathered into one.
class ExcelContact : public WorkbookToolScreen {
    Q_OBJECT
public:
    explicit ExcelContact(Services &services, QWidget *parent = nullptr);

    // One listed file: its name, bytes and sheet names in tab order.
    struct Entry {
        QString fileName;
        QByteArray bytes;
        QStringList sheetNames;
    };

    QPushButton *clearButton() const { return m_clear; }
    QPushButton *exportButton() const { return m_export; }
    QTableWidget *fileTable() const { return m_table; }
    // The listed files in merge order.
    const QList<Entry> &files() const { return m_files; }
    // Removes the listed file of that name (its "删除" button).
    void removeFile(const QString &fileName);

protected:
    void takeFile(const QString &fileName, const QByteArray &bytes) override;
    void updateButtons() override;

private:
    void loadPending();
    void refreshTable();
    void exportClicked();

    QPushButton *m_clear;
    QPushButton *m_export;
    QTableWidget *m_table;
    QList<Entry> m_files;
    QList<std::pair<QString, QByteArray>> m_pending;
};

} // namespace tolvane
