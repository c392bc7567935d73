#pragma once

#include "core/text/Error.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

struct Services;
class PasteTableDialog;
class FlowLayout;
class ResultPreviewDialog;

// The screen both converters share: a toolbar (input button, "复制结果", "导出结果", then the
// converter's own controls), the input dialog, an editable result text box of 16 lines, and
// the centred button "预览表格" that shows the result workbook. Converters say what "确定"
// and "导出结果" do; workbooks are built on a worker thread.
class ConverterScreen : public QWidget {
    Q_OBJECT
public:
    // What differs between the converters' screens.
    struct Texts {
        QString inputButton;       // the toolbar's primary button, e.g. "放入表格数据"
        QString dialogTitle;       // the input dialog's title
        QString dialogPlaceholder; // the placeholder of its text box
        QString lineBreak;         // what a line break of the edited result text stands for
    };
    ConverterScreen(Services &services, const Texts &texts, QWidget *parent = nullptr);

    QPushButton *inputButton() const { return m_inputButton; }
    QPushButton *copyButton() const { return m_copyButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *previewButton() const { return m_previewButton; }
    PasteTableDialog *inputDialog() const { return m_dialog; }
    // The preview dialog "表格预览" (made at the first press of "预览表格").
    ResultPreviewDialog *previewDialog() const { return m_previewDialog; }
    QPlainTextEdit *resultBox() const { return m_resultBox; }

    // The result text as it stands now: the converter's text until the user edits the box, then
    // the box's content.
    QString resultText() const;
    // The workbook of the last conversion, when one was made.
    const std::optional<QByteArray> &resultWorkbook() const { return m_workbook; }
    // True while a workbook is being built.
    bool isBusy() const { return m_build.isBusy(); }

protected:
    // "确定" in the input dialog with the dialog's text.
    virtual void convert(const QString &text) = 0;
    // "导出结果".
    virtual void exportClicked() = 0;

    // Adds a control to the end of the toolbar.
    void addToolbarWidget(QWidget *widget);
    // Replaces the result text box's content.
    void setResultText(const QString &text);
    // Sets or clears the workbook that the preview shows.
    void setResultWorkbook(std::optional<QByteArray> workbook);
    // Runs `build` on a worker and hands its result to `done` on this thread, unless another
    // build was started meanwhile. The screen is busy until then. A build that ran out of memory
    // shows that error itself and does not reach `done`.
    void buildWorkbook(std::function<Result<QByteArray>()> build, std::function<void(Result<QByteArray>)> done);
    // Opens "表格预览" on the result workbook held now; empty before any conversion.
    void openPreview();

    Services &services() { return m_services; }

private:
    void setBusy(bool busy);

    Services &m_services;
    QString m_lineBreak;
    FlowLayout *m_toolbar;
    QPushButton *m_inputButton;
    QPushButton *m_copyButton;
    QPushButton *m_exportButton;
    QPushButton *m_previewButton;
    QLabel *m_busyLabel;
    PasteTableDialog *m_dialog;
    ResultPreviewDialog *m_previewDialog = nullptr;
    QPlainTextEdit *m_resultBox;
    QString m_resultText;
    bool m_resultEdited = false;
    bool m_settingResult = false;
    std::optional<QByteArray> m_workbook;
    LatestJob m_build{[this](bool busy) { setBusy(busy); }};
};

} // namespace tolvane
