#pragma once

#include "ExcelFileTools/WorksheetDataExtraction.h"
#include "core/xlsx/model/LoadedWorkbook.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tolvane {

struct Services;
class CellRulesDialog;
class FileDropArea;
class ResultPreviewDialog;

// The worksheet data extraction screen: rules of (cell address, column title), one .xlsx file
// whose sheets each give one row of the result, the option check boxes, export and preview.
// Loading and building run on a worker; a result built for an earlier file or earlier rules
// is never kept.
class GetWorksheetData : public QWidget {
    Q_OBJECT
public:
    GetWorksheetData(Services &services, QWidget *parent = nullptr);

    QPushButton *sampleButton() const { return m_sample; }
    QPushButton *rulesButton() const { return m_rulesButton; }
    QCheckBox *showOrderBox() const { return m_showOrder; }
    QCheckBox *showSheetNameBox() const { return m_showSheetName; }
    QCheckBox *onlyVisibleBox() const { return m_onlyVisible; }
    FileDropArea *dropArea() const { return m_drop; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *previewButton() const { return m_previewButton; }
    CellRulesDialog *rulesDialog() const { return m_rules; }
    // The preview dialog (made at the first press of "预览结果").
    ResultPreviewDialog *previewDialog() const { return m_previewDialog; }

    // The result workbook, when one is built.
    const std::optional<QByteArray> &result() const { return m_result; }
    // The loaded file's name ("" when none).
    QString loadedFileName() const;
    bool isBusy() const { return m_job.isBusy(); }

    // Takes a file as the drop area hands it over.
    void addFile(const QString &fileName, const QByteArray &bytes);

Q_SIGNALS:
    // A load or rebuild finished (tests wait for it).
    void workDone();

private:
    WorksheetExtractionOptions options() const;
    void rebuild();
    void setBusy(bool busy);
    void updateButtons();
    void exportClicked();
    void downloadSample();

    Services &m_services;
    QPushButton *m_sample;
    QPushButton *m_rulesButton;
    QCheckBox *m_showOrder;
    QCheckBox *m_showSheetName;
    QCheckBox *m_onlyVisible;
    FileDropArea *m_drop;
    QLabel *m_loadedMark;
    QPushButton *m_export;
    QPushButton *m_previewButton;
    CellRulesDialog *m_rules;
    ResultPreviewDialog *m_previewDialog = nullptr;

    std::shared_ptr<const LoadedWorkbook> m_loaded;
    std::optional<QByteArray> m_result;
    // Loading a file or rebuilding the result; a load cut short is told as an upload failure.
    LatestJob m_job{[this](bool busy) { setBusy(busy); }, QStringLiteral("上传失败：")};
};

} // namespace tolvane
