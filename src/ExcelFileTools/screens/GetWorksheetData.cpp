/*
 * Runs the worksheet extraction screen for one .xlsx file. The drop area hands over the file's
 * bytes, and addFile loads it and builds the result on a worker through m_job. A load that works
 * stores the workbook in m_loaded, and later rule or option changes rebuild from that workbook
 * without reading the file again. Export and preview both read m_result, and workDone is emitted
 * after each job that finishes.
 */
#include "ExcelFileTools/screens/GetWorksheetData.h"
#include "ui/Theme.h"

#include "ExcelFileTools/screens/CellRulesDialog.h"
#include "core/async/RunInBackground.h"
#include "ui/FileDropArea.h"
#include "ui/MessageService.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "ui/WorkbookPreview.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// What a worker hands back: the workbook it loaded (none for a rebuild) or the load error,
// and the result or the reason there is none.
struct WorkOutcome {
    // Shared and const so that each later rebuild worker can capture the same loaded workbook as
    // m_loaded.
    std::shared_ptr<const LoadedWorkbook> loaded;
    std::optional<Error> loadError;
    // Starts as a failure with an empty message, so an outcome whose load failed carries no
    // result.
    Result<QByteArray> result = fail(QString());
};

// Every option box starts checked, so all options are on until the user clears them.
QCheckBox *optionBox(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(true);
    return box;
}

} // namespace

GetWorksheetData::GetWorksheetData(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(u"GetWorksheetData"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto *top = new QHBoxLayout;
    m_sample = new QPushButton(u"下载示例文件"_s, this);
    m_sample->setObjectName(u"sampleButton"_s);
    top->addWidget(m_sample);
    auto *note = new QLabel(u"注意：只支持 xlsx 格式文件"_s, this);
    note->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    top->addWidget(note);
    top->addStretch();
    layout->addLayout(top);

    auto *options = new QHBoxLayout;
    options->setSpacing(16);
    m_rulesButton = new QPushButton(u"提取规则"_s, this);
    m_rulesButton->setObjectName(u"rulesButton"_s);
    m_rulesButton->setProperty("primary", true);
    m_showOrder = optionBox(u"显示序号"_s, u"showOrder"_s, this);
    m_showSheetName = optionBox(u"显示文件名"_s, u"showSheetName"_s, this);
    options->addWidget(m_rulesButton);
    options->addWidget(m_showOrder);
    options->addWidget(m_showSheetName);
    options->addStretch();
    layout->addLayout(options);

    m_drop = new FileDropArea(services, u"点击或拖拽表格文件"_s, u"xlsx"_s, false, this);
    layout->addWidget(m_drop);
    // The mark sits inside the drop area's own layout and stays hidden until a load works; it then
    // shows the file name.
    m_loadedMark = new QLabel(m_drop);
    m_loadedMark->setObjectName(u"loadedMark"_s);
    m_loadedMark->setStyleSheet(theme::themed(u"color: @success; border: none; background: transparent;"_s));
    m_loadedMark->hide();
    m_drop->layout()->addWidget(m_loadedMark);
    m_drop->layout()->setAlignment(m_loadedMark, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_export = new QPushButton(u"点击导出"_s, this);
    m_export->setObjectName(u"exportButton"_s);
    m_export->setProperty("primary", true);
    m_previewButton = new QPushButton(u"预览结果"_s, this);
    m_previewButton->setObjectName(u"previewButton"_s);
    for (QPushButton *b : {m_export, m_previewButton}) {
        b->setMinimumHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    m_onlyVisible = optionBox(u"仅提取未隐藏表"_s, u"onlyVisible"_s, this);
    layout->addWidget(m_onlyVisible);
    layout->addStretch();

    m_rules = new CellRulesDialog(services, this);

    connect(m_sample, &QPushButton::clicked, this, &GetWorksheetData::downloadSample);
    connect(m_rulesButton, &QPushButton::clicked, m_rules, &CellRulesDialog::openRules);
    // With no workbook loaded, confirmed rules only take effect at the next addFile.
    connect(m_rules, &CellRulesDialog::confirmed, this, [this] {
        if (m_loaded)
            rebuild();
    });
    // A toggle rebuilds only when a workbook is loaded and the rules pass cellRulesValid.
    for (QCheckBox *box : {m_showOrder, m_showSheetName, m_onlyVisible}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            if (m_loaded && cellRulesValid(m_rules->rules()))
                rebuild();
        });
    }
    connect(m_drop, &FileDropArea::fileLoaded, this, &GetWorksheetData::addFile);
    connect(m_export, &QPushButton::clicked, this, &GetWorksheetData::exportClicked);
    connect(m_previewButton, &QPushButton::clicked, this, [this] {
        if (!m_previewDialog)
            m_previewDialog = new ResultPreviewDialog(this);
        // With no result, the dialog is opened with an empty byte array.
        m_previewDialog->open(m_result.value_or(QByteArray()));
    });
    // Nothing is loaded yet, so this leaves export and preview disabled.
    updateButtons();
}

QString GetWorksheetData::loadedFileName() const
{
    return m_loaded ? m_loaded->fileName : QString();
}

WorksheetExtractionOptions GetWorksheetData::options() const
{
    // Aggregate order: show order, show sheet name, only visible.
    return {m_showOrder->isChecked(), m_showSheetName->isChecked(), m_onlyVisible->isChecked()};
}

void GetWorksheetData::addFile(const QString &fileName, const QByteArray &bytes)
{
    // Invalid rules stop the upload: the table is refreshed so the marks checkAll set are shown,
    // and the file is neither loaded nor kept, so it must be handed over again.
    if (!m_rules->checkAll()) {
        m_rules->table()->refresh();
        m_services.messages->error(u"请先检查规则是否有误"_s);
        return;
    }
    // Rules and options are copied now, so the worker reads no widgets; a change made during the
    // load is applied only by a later rebuild.
    const QList<CellRule> rules = m_rules->rules();
    const WorksheetExtractionOptions opts = options();
    auto work = [bytes, fileName, rules, opts] {
        WorkOutcome outcome;
        auto loaded = LoadedWorkbook::load(bytes, fileName);
        if (!loaded) {
            outcome.loadError = loaded.error();
            return outcome;
        }
        // The built result and the loaded workbook come from one worker run, so they always belong
        // to the same file.
        auto shared = std::make_shared<const LoadedWorkbook>(std::move(*loaded));
        outcome.result = buildWorksheetExtraction(shared->workbook, rules, opts);
        outcome.loaded = std::move(shared);
        return outcome;
    };
    // The finishing callback gets either the WorkOutcome or a job failure; either way buttons are
    // updated and workDone emitted.
    m_job.run(this, std::move(work), [this](const Result<WorkOutcome> &done) {
        if (!done) {
            // Cut short (out of memory): the file loaded before, and its result, stay.
            m_services.messages->error(m_job.failureText(done.error()));
            updateButtons();
            Q_EMIT workDone();
            return;
        }
        const WorkOutcome &outcome = *done;
        if (outcome.loadError) {
            // The file loaded before, and its result, stay.
            m_services.messages->error(u"上传失败，请检查表格文件是否正确"_s);
        } else {
            // The new workbook replaces the old one, and m_result is cleared before the new result
            // is taken. When building fails, the file still counts as loaded and "上传成功" is still
            // shown after the warning, but no result is kept.
            m_loaded = outcome.loaded;
            m_loadedMark->setText(u"✔ "_s + m_loaded->fileName);
            m_loadedMark->show();
            m_result.reset();
            if (outcome.result)
                m_result = *outcome.result;
            else
                m_services.messages->warning(outcome.result.error().message);
            m_services.messages->success(u"上传成功"_s);
        }
        updateButtons();
        Q_EMIT workDone();
    });
}

// Needs m_loaded set, since the worker dereferences it; every caller checks m_loaded first. The
// captured shared_ptr keeps this workbook alive even if a new file replaces m_loaded meanwhile.
void GetWorksheetData::rebuild()
{
    // The result of the earlier rules or options is dropped at once: it no longer matches.
    m_result.reset();
    const std::shared_ptr<const LoadedWorkbook> loaded = m_loaded;
    const QList<CellRule> rules = m_rules->rules();
    const WorksheetExtractionOptions opts = options();
    auto work = [loaded, rules, opts] { return buildWorksheetExtraction(loaded->workbook, rules, opts); };
    // On failure m_result stays empty, so a later export reports the error instead of saving stale
    // data.
    m_job.run(this, std::move(work), [this](const Result<QByteArray> &result) {
        if (result)
            m_result = *result;
        else
            m_services.messages->warning(result.error().message);
        updateButtons();
        Q_EMIT workDone();
    });
}

// Called through m_job's busy callback: the drop area and both buttons follow the job's state.
void GetWorksheetData::setBusy(bool busy)
{
    m_drop->setBusy(busy);
    updateButtons();
}

void GetWorksheetData::updateButtons()
{
    // A loaded file whose build failed still enables export and preview; exportClicked then
    // reports the missing result.
    const bool ready = !isBusy() && m_loaded;
    m_export->setEnabled(ready);
    m_previewButton->setEnabled(ready);
}

void GetWorksheetData::exportClicked()
{
    if (!m_result) {
        m_services.messages->error(u"导出失败。请检查文件是否正确"_s);
        return;
    }
    // Suggested file name and the xlsx filter.
    exportResult(m_services, *m_result, u"工作表数据提取.xlsx"_s, {u"xlsx"_s, {u"xlsx"_s}});
}

void GetWorksheetData::downloadSample()
{
    // The sample comes from the Qt resource; if the resource cannot be opened, an empty byte array
    // is passed to saveFile.
    QFile asset(u":/files/工作表数据提取_示例文件.zip"_s);
    const QByteArray bytes = asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
    saveFile(m_services, bytes, {u"工作表数据提取_示例文件.zip"_s, {{u"zip"_s, {u"zip"_s}}}, u"保存示例文件"_s});
}

} // namespace tolvane
