#pragma once

#include "TemplateGenerators/TemplateRecord.h"
#include "core/text/Error.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane {

struct Services;
class DocxPageView;
class FileDropArea;
class Spinner;

// "文档模板生成": a spreadsheet's records fill a .docx template, into one document or one
// document per record in a zip archive. Loading either file fills the template with every
// record on a worker for the preview; the latest request wins and earlier results are
// dropped unseen. A template that cannot be filled is reported and dropped.
class WordTemplateGenerator : public QWidget {
    Q_OBJECT
public:
    explicit WordTemplateGenerator(Services &services, QWidget *parent = nullptr);

    // "下载示例文件".
    QPushButton *sampleButton() const { return m_sampleButton; }
    // The drop area for the spreadsheet ("点击或拖拽表格文件") and its check mark.
    FileDropArea *dataDropArea() const { return m_dataArea; }
    QLabel *dataCheckMark() const { return m_dataCheck; }
    // The drop area for the template ("点击或拖拽文档模板") and its check mark.
    FileDropArea *templateDropArea() const { return m_templateArea; }
    QLabel *templateCheckMark() const { return m_templateCheck; }
    // "点击导出" ("导出中" while documents are made).
    QPushButton *exportButton() const { return m_exportButton; }
    // "开启预览" and "一条数据一个文件".
    QCheckBox *previewBox() const { return m_previewBox; }
    QCheckBox *onePerRecordBox() const { return m_onePerRecordBox; }
    // "日期按表格显示": date cells print as the sheet shows them, not as serial day numbers.
    QCheckBox *datesAsShownBox() const { return m_datesBox; }
    // The naming field, shown while "一条数据一个文件" is on.
    QLineEdit *namingField() const { return m_namingField; }
    // The preview area, shown while "开启预览" is on, and the pages in it.
    QWidget *previewArea() const { return m_previewArea; }
    DocxPageView *pageView() const { return m_pageView; }

    // The records of the last spreadsheet loaded, with "next" set and pictures resolved.
    const QList<TemplateRecord> &records() const { return m_records; }
    // The template held (none before the first, or after a template failed).
    const std::optional<QByteArray> &templateBytes() const { return m_template; }
    // The document of the last successful preview rendering (none before the first).
    const std::optional<QByteArray> &previewDocument() const { return m_previewDocument; }
    // The column whose values name the documents made one per record.
    const QString &namingColumn() const { return m_namingColumn; }
    // True while a load or a preview rendering runs.
    bool isBusy() const { return m_load.isBusy() || m_render.isBusy(); }
    // True while an export makes its documents.
    bool isExporting() const { return m_exporting; }

    // A spreadsheet handed over by the left drop area.
    void takeDataFile(const QString &fileName, const QByteArray &bytes);
    // A template handed over by the right drop area.
    void takeTemplateFile(const QString &fileName, const QByteArray &bytes);

Q_SIGNALS:
    // A load or a rendering ended and nothing else runs.
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveSample();
    void loadData(const QByteArray &bytes, bool announce);
    void renderPreview();
    void startExport();
    void exported(Result<QByteArray> bytes, bool archive);
    void updateControls();
    void busyChanged();

    Services &m_services;
    QPushButton *m_sampleButton;
    FileDropArea *m_dataArea;
    FileDropArea *m_templateArea;
    QLabel *m_dataCheck;
    QLabel *m_templateCheck;
    QPushButton *m_exportButton;
    QCheckBox *m_previewBox;
    QCheckBox *m_onePerRecordBox;
    QCheckBox *m_datesBox;
    QLineEdit *m_namingField;
    Spinner *m_spinner;
    QWidget *m_previewArea;
    DocxPageView *m_pageView;

    std::optional<QByteArray> m_dataBytes; // the spreadsheet the records were read from
    QList<TemplateRecord> m_records;
    std::optional<QByteArray> m_template;
    std::optional<QByteArray> m_previewDocument;
    QString m_namingColumn;
    bool m_exporting = false;
    LatestJob m_load{[this](bool) { busyChanged(); }};   // the spreadsheet's records
    LatestJob m_render{[this](bool) { busyChanged(); }}; // the preview's pages
};

} // namespace tolvane
