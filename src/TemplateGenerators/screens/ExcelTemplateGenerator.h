#pragma once

#include "TemplateGenerators/WorkbookTemplate.h"
#include "core/table/PastedTable.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tolvane {

struct Services;
class FileDropArea;
class LookupTableModel;
class Pager;
class PasteTableDialog;
class ResultPreviewDialog;
class Spinner;

// "表格模板生成": a pasted table and an .xlsx form give one workbook in which every row fills
// a sheet named by its "表名". The form is filled on a worker each time a template file is
// given or a table is pasted while a template is held; the latest request wins. The result
// can be looked at in "表格预览" and saved as 表格模板生成.xlsx.
class ExcelTemplateGenerator : public QWidget {
    Q_OBJECT
public:
    explicit ExcelTemplateGenerator(Services &services, QWidget *parent = nullptr);

    // "下载示例文件".
    QPushButton *sampleButton() const { return m_sampleButton; }
    // "放入表格数据", which opens the paste dialog.
    QPushButton *pasteButton() const { return m_pasteButton; }
    // The drop area for template files ("点击或拖拽文件").
    FileDropArea *dropArea() const { return m_dropArea; }
    // The green check mark on the drop area, shown while a result exists.
    QLabel *checkMark() const { return m_checkMark; }
    // The veil with the spinner "加载中" over the drop area, shown while busy.
    QWidget *busyVeil() const { return m_veil; }
    // The line "共有 N 张表被变动！", shown while a result exists.
    QLabel *changedLine() const { return m_changedLine; }
    // "预览", which opens or closes the preview dialog.
    QPushButton *previewButton() const { return m_previewButton; }
    // "下载", which saves the result.
    QPushButton *downloadButton() const { return m_downloadButton; }
    // The options "统一长宽", "统一打印范围", "隐藏未改动表" and "查看数据表".
    QCheckBox *sameCellSizeBox() const { return m_sameCellSize; }
    QCheckBox *samePrintAreaBox() const { return m_samePrintArea; }
    QCheckBox *hideUnchangedBox() const { return m_hideUnchanged; }
    QCheckBox *showResourceDataBox() const { return m_showResourceData; }
    // The records table and its pager, shown while "查看数据表" is on.
    QTableView *recordsTable() const { return m_table; }
    Pager *pager() const { return m_pager; }
    // The paste dialog "放入表格数据".
    PasteTableDialog *pasteDialog() const { return m_pasteDialog; }
    // The preview dialog "表格预览" (made at the first press of "预览").
    ResultPreviewDialog *previewDialog() const { return m_previewDialog; }

    // The last confirmed paste (none before the first).
    const PastedTable *records() const { return m_records.get(); }
    // The bytes of the last template file read (none before the first).
    const std::optional<QByteArray> &templateBytes() const { return m_template; }
    // The bytes of the last generated workbook (none before the first success).
    const std::optional<QByteArray> &result() const { return m_result; }
    // Sheets filled by the generation that made the result.
    int changedCount() const { return m_changedCount; }
    // True while a generation runs.
    bool isBusy() const { return m_generation.isBusy(); }

    // A template file handed over by the drop area (also what a drop or the picker does).
    void takeTemplateFile(const QString &fileName, const QByteArray &bytes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveSample();
    void pasteConfirmed();
    void generate();
    void generated(Result<WorkbookTemplateResult> filled);
    void togglePreview();
    void download();
    void setBusy(bool busy);
    void showResult();
    void showRecords();
    void placeOverlays();

    Services &m_services;
    QPushButton *m_sampleButton;
    QPushButton *m_pasteButton;
    FileDropArea *m_dropArea;
    QLabel *m_checkMark;
    QWidget *m_veil;
    Spinner *m_spinner;
    QLabel *m_changedLine;
    QPushButton *m_previewButton;
    QPushButton *m_downloadButton;
    QCheckBox *m_sameCellSize;
    QCheckBox *m_samePrintArea;
    QCheckBox *m_hideUnchanged;
    QCheckBox *m_showResourceData;
    QWidget *m_tableBox;
    QTableView *m_table;
    LookupTableModel *m_model;
    Pager *m_pager;
    PasteTableDialog *m_pasteDialog;
    ResultPreviewDialog *m_previewDialog = nullptr;

    std::shared_ptr<const PastedTable> m_records;
    std::optional<QByteArray> m_template;
    std::optional<QByteArray> m_result;
    int m_changedCount = 0;
    LatestJob m_generation{[this](bool busy) { setBusy(busy); }}; // earlier generations are dropped
};

} // namespace tolvane
