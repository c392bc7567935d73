#pragma once

#include "ExcelFileTools/DocxTableExtraction.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QFuture>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tolvane {

struct Services;
class FileDropArea;
class LabelRulesDialog;
class PagedRowTable;
class ResultPreviewDialog;

// The document table data extraction screen: label rules, any number of .docx files (each
// read into its table tree on a worker), the documents table with "删除" and "清空全部", the
// option check boxes, export and preview. Documents join the list in the order they were
// handed over, however their reading ends. The result is rebuilt 500 ms after the last
// document of a pick or drop was added, and after every change of the documents, rules or
// options; a result built for earlier documents is never kept.
class GetDocxTableData : public QWidget {
    Q_OBJECT
public:
    GetDocxTableData(Services &services, QWidget *parent = nullptr);

    QPushButton *sampleButton() const { return m_sample; }
    QToolButton *helpButton() const { return m_help; }
    QPushButton *rulesButton() const { return m_rulesButton; }
    QCheckBox *showOrderBox() const { return m_showOrder; }
    QCheckBox *showFileNameBox() const { return m_showFileName; }
    QCheckBox *firstImageBox() const { return m_firstImage; }
    FileDropArea *dropArea() const { return m_drop; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *clearButton() const { return m_clear; }
    PagedRowTable *documentsTable() const { return m_table; }
    LabelRulesDialog *rulesDialog() const { return m_rules; }
    ResultPreviewDialog *previewDialog() const { return m_previewDialog; }
    // The help pop-up (made at the first press of the help mark), or null.
    QWidget *helpPopup() const { return m_helpPopup; }

    const QList<DocumentEntry> &documents() const { return m_documents; }
    const std::optional<QByteArray> &result() const { return m_result; }
    bool isBusy() const { return m_busy; }
    // Reads a document's table tree; the screen's own runs readTableTree on a worker.
    using TreeReader = std::function<QFuture<Result<DocxNode>>(const QByteArray &bytes)>;
    // Replaces how documents are read (tests finish the readings in an order of their own).
    void setTreeReader(TreeReader reader) { m_readTree = std::move(reader); }

    // The address of the article on converting .doc files to .docx in bulk.
    static QString conversionArticleUrl();

    // Takes a file as the drop area hands it over.
    void addFile(const QString &fileName, const QByteArray &bytes);

Q_SIGNALS:
    // The upload of a pick or drop is complete ("上传完成"), or a rebuild finished.
    void workDone();

private:
    DocxExtractionOptions options() const;
    void readDone(quint64 slot, Result<DocxNode> tree);
    void askDelete(int index, QWidget *anchor);
    void deleteDocument(int index);
    void rebuild();
    void setBusy(bool busy);
    void updateButtons();
    void showDocuments();
    void showHelp();
    void exportClicked();
    void downloadSample();

    Services &m_services;
    QPushButton *m_sample;
    QToolButton *m_help;
    QWidget *m_helpPopup = nullptr;
    QPushButton *m_rulesButton;
    QCheckBox *m_showOrder;
    QCheckBox *m_showFileName;
    QCheckBox *m_firstImage;
    FileDropArea *m_drop;
    QPushButton *m_export;
    QPushButton *m_previewButton;
    PagedRowTable *m_table;
    QPushButton *m_clear;
    LabelRulesDialog *m_rules;
    ResultPreviewDialog *m_previewDialog = nullptr;

    QList<DocumentEntry> m_documents;
    // The files being read, in the order they were handed over; each takes its place in the
    // list once every file before it has taken its own.
    struct Reading {
        QString fileName;
        std::optional<Result<DocxNode>> tree; // set when its reading ended
    };
    std::deque<Reading> m_readings;
    quint64 m_firstReading = 0; // slot number of m_readings.front()
    TreeReader m_readTree;
    bool m_addedInBatch = false;
    QTimer m_settle;
    std::optional<QByteArray> m_result;
    bool m_busy = false; // documents are being read
    LatestJob m_build;   // the result of the documents, rules and options held now
};

} // namespace tolvane
