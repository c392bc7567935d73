/*
 * Builds the screen that fills an xlsx template from a pasted table and offers the result for
 * preview and saving. A confirmed paste stores the records and resets the pager. A dropped file is
 * checked and stored. Either path calls generate once both a template and records exist. generate
 * reads the option boxes, only at that moment, and runs fillWorkbookTemplate through a LatestJob
 * whose busy callback shows the veil. The handler stores the bytes, updates the count, buttons and
 * check mark, and reports refused sheet names. Preview and download both act on the last stored
 * result.
 */
#include "TemplateGenerators/screens/ExcelTemplateGenerator.h"
#include "ui/ScrollPage.h"
#include "ui/Theme.h"

#include "core/async/RunInBackground.h"
#include "core/table/ParsePastedTable.h"
#include "ui/FileDropArea.h"
#include "ui/FlowLayout.h"
#include "ui/LookupTableModel.h"
#include "ui/MessageService.h"
#include "ui/Pager.h"
#include "ui/PasteTableDialog.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "ui/Spinner.h"
#include "ui/WorkbookPreview.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

const QString kXlsxMediaType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
const QString kSampleAsset = u":/files/表格模板生成_示例文件.zip"_s;
const QString kLoadFailed = u"上传失败，请检查表格文件是否是正确的 xlsx 格式文件，而不是只修改了文件后缀"_s;
// Problems listed in the notification before the rest is summed up.
constexpr qsizetype kProblemsShown = 5;

QCheckBox *largeCheckBox(const QString &text, bool checked, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setProperty("large", true);
    box->setChecked(checked);
    return box;
}

// The font is set in pixels so the buttons keep the same text size on every screen.
QPushButton *largeButton(const QString &text, bool primary, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("primary", primary);
    button->setMinimumSize(120, 40);
    QFont f = button->font();
    f.setPixelSize(15);
    button->setFont(f);
    return button;
}

} // namespace

ExcelTemplateGenerator::ExcelTemplateGenerator(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(u"ExcelTemplateGenerator"_s);
    QVBoxLayout *layout = makeScrollPage(this);
    // Widgets are parented to the widget that owns the scroll page's layout.
    QWidget *page = layout->parentWidget();

    // 1. Toolbar.
    auto *toolbar = new QWidget(page);
    auto *flow = new FlowLayout(toolbar, 10);
    m_sampleButton = new QPushButton(u"下载示例文件"_s, toolbar);
    m_sampleButton->setObjectName(u"sampleButton"_s);
    m_pasteButton = new QPushButton(u"放入表格数据"_s, toolbar);
    m_pasteButton->setObjectName(u"pasteButton"_s);
    m_pasteButton->setProperty("primary", true);
    auto *note = new QLabel(u"注意：只支持 xlsx 格式文件"_s, toolbar);
    note->setObjectName(u"formatNote"_s);
    note->setStyleSheet(theme::themed(u"color: @warningText;"_s));
    // Matching the paste button's height keeps the note level with the buttons in the flow row.
    note->setFixedHeight(m_pasteButton->sizeHint().height());
    flow->addWidget(m_sampleButton);
    flow->addWidget(m_pasteButton);
    flow->addWidget(note);
    layout->addWidget(toolbar);

    // 2. Drop area, with the check mark and the busy veil over it.
    m_dropArea = new FileDropArea(services, u"点击或拖拽文件"_s, u"xlsx"_s, true, page);
    m_checkMark = m_dropArea->addCheckMark(u"checkMark"_s);
    // The veil is a child of the drop area so it can cover it. placeOverlays sizes it, and the
    // event filter installed below calls that on every resize.
    m_veil = new QWidget(m_dropArea);
    m_veil->setObjectName(u"busyVeil"_s);
    // A plain QWidget paints its style-sheet background only with this attribute.
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(u"QWidget#busyVeil { background: rgba(255, 255, 255, 225); border-radius: 6px; }"_s);
    auto *veilLayout = new QVBoxLayout(m_veil);
    m_spinner = new Spinner(m_veil, u"加载中"_s);
    m_spinner->setObjectName(u"busySpinner"_s);
    m_spinner->setMinimumSize(96, 96);
    veilLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_veil->hide();
    m_dropArea->installEventFilter(this);
    layout->addWidget(m_dropArea);

    // 3. The changed count.
    m_changedLine = new QLabel(page);
    m_changedLine->setObjectName(u"changedLine"_s);
    m_changedLine->setAlignment(Qt::AlignCenter);
    m_changedLine->setTextFormat(Qt::RichText);
    m_changedLine->setStyleSheet(u"font-size: 15px;"_s);
    m_changedLine->hide();
    layout->addWidget(m_changedLine);

    // 4. Preview and download.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_previewButton = largeButton(u"预览"_s, false, u"previewButton"_s, page);
    m_downloadButton = largeButton(u"下载"_s, true, u"downloadButton"_s, page);
    m_previewButton->setEnabled(false);
    m_downloadButton->setEnabled(false);
    buttons->addWidget(m_previewButton);
    buttons->addSpacing(16);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    // 5. Options.
    auto *options = new QHBoxLayout;
    options->addStretch();
    m_sameCellSize = largeCheckBox(u"统一长宽"_s, true, u"sameCellSize"_s, page);
    m_samePrintArea = largeCheckBox(u"统一打印范围"_s, true, u"samePrintArea"_s, page);
    m_hideUnchanged = largeCheckBox(u"隐藏未改动表"_s, true, u"hideUnchanged"_s, page);
    m_showResourceData = largeCheckBox(u"查看数据表"_s, false, u"showResourceData"_s, page);
    for (QCheckBox *box : {m_sameCellSize, m_samePrintArea, m_hideUnchanged, m_showResourceData}) {
        options->addWidget(box);
        options->addSpacing(12);
    }
    options->addStretch();
    layout->addLayout(options);

    // 6. The records, five to a page.
    m_tableBox = new QWidget(page);
    auto *tableLayout = new QVBoxLayout(m_tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(m_tableBox);
    m_table->setObjectName(u"recordsTable"_s);
    m_model = new LookupTableModel(m_table);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultSectionSize(110);
    m_table->setMinimumHeight(220);
    tableLayout->addWidget(m_table);
    m_pager = new Pager(m_tableBox, 5);
    m_pager->setPageSizes({5, 10, 20, 50, 100});
    m_pager->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *pagerRow = new QHBoxLayout;
    pagerRow->addWidget(m_pager);
    pagerRow->addStretch();
    tableLayout->addLayout(pagerRow);
    m_tableBox->hide();
    layout->addWidget(m_tableBox);
    layout->addStretch();

    // 7. The paste dialog.
    m_pasteDialog = new PasteTableDialog(this);

    connect(m_sampleButton, &QPushButton::clicked, this, &ExcelTemplateGenerator::saveSample);
    connect(m_pasteButton, &QPushButton::clicked, this, [this] {
        m_pasteDialog->open();
        // Focus goes to the text box so a paste can follow at once.
        m_pasteDialog->textBox()->setFocus();
    });
    connect(m_pasteDialog, &PasteTableDialog::accepted, this, &ExcelTemplateGenerator::pasteConfirmed);
    connect(m_dropArea, &FileDropArea::fileLoaded, this, &ExcelTemplateGenerator::takeTemplateFile);
    connect(m_previewButton, &QPushButton::clicked, this, &ExcelTemplateGenerator::togglePreview);
    connect(m_downloadButton, &QPushButton::clicked, this, &ExcelTemplateGenerator::download);
    connect(m_showResourceData, &QCheckBox::toggled, m_tableBox, &QWidget::setVisible);
    connect(m_pager, &Pager::changed, this, &ExcelTemplateGenerator::showRecords);
}

void ExcelTemplateGenerator::saveSample()
{
    QFile asset(kSampleAsset);
    // Fails when the sample is not among the application's resources.
    if (!asset.open(QIODevice::ReadOnly)) {
        m_services.messages->error(u"下载失败：示例文件缺失"_s);
        return;
    }
    saveFile(m_services, asset.readAll(),
             SaveFileOptions{u"表格模板生成_示例文件.zip"_s, {FileFilter{u"zip"_s, {u"zip"_s}}}, u"保存示例文件"_s});
}

void ExcelTemplateGenerator::pasteConfirmed()
{
    // The table is shared and const so a running generation and the model's column lambdas can
    // keep reading it after a later paste replaces it.
    m_records = std::make_shared<const PastedTable>(parsePastedTable(m_pasteDialog->text(), kDefaultKeyColumn, true));
    // With signals blocked, setPage and setTotal do not each refill the model; showRecords runs
    // once afterwards.
    m_pager->blockSignals(true);
    m_pager->setPage(1);
    m_pager->setTotal(qsizetype(m_records->rows.size()));
    m_pager->blockSignals(false);
    showRecords();
    // Without a template the records wait until a file is given.
    if (m_template)
        generate();
}

void ExcelTemplateGenerator::takeTemplateFile(const QString &fileName, const QByteArray &bytes)
{
    // Only the extension is checked. A file that is not really xlsx passes here and fails in
    // generation with kLoadFailed.
    if (QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name() != kXlsxMediaType) {
        m_services.messages->warning(u"请放入 xlsx 格式的表格文件"_s);
        return;
    }
    // The file is not stored when there are no records, so a later paste cannot pick it up.
    if (!m_records || m_records->rows.empty()) {
        m_services.messages->warning(u"请先放入表格数据"_s);
        return;
    }
    m_template = bytes;
    generate();
}

void ExcelTemplateGenerator::generate()
{
    WorkbookTemplateOptions options;
    options.sameCellSize = m_sameCellSize->isChecked();
    options.samePrintArea = m_samePrintArea->isChecked();
    options.hideUnchanged = m_hideUnchanged->isChecked();
    // A later request replaces this one: its result is never shown.
    m_generation.run(
        this,
        [bytes = *m_template, records = m_records, options] { return fillWorkbookTemplate(bytes, *records, options); },
        [this](const Result<WorkbookTemplateResult> &result) { generated(result); });
}

void ExcelTemplateGenerator::generated(Result<WorkbookTemplateResult> filled)
{
    // On failure the previous result and its display stay as they were.
    if (!filled) {
        m_services.messages->error(kLoadFailed);
        return;
    }
    m_result = std::move(filled->bytes);
    m_changedCount = filled->changedCount;
    showResult();
    m_services.messages->success(u"模板生成成功"_s);
    if (filled->refusedNames.isEmpty())
        return;
    QStringList lines;
    // With 7 refused names, 5 are described and one more line says 2 others got no sheet.
    for (qsizetype i = 0; i < filled->refusedNames.size() && i < kProblemsShown; ++i)
        lines << describeProblem(filled->refusedNames[i]);
    if (filled->refusedNames.size() > kProblemsShown)
        lines << u"另有 %1 个表名未生成工作表"_s.arg(filled->refusedNames.size() - kProblemsShown);
    m_services.messages->notify(MessageKind::Warning, u"部分数据未生成工作表"_s, lines.join(u'\n'), 15000);
}

void ExcelTemplateGenerator::showResult()
{
    const bool has = m_result.has_value();
    m_checkMark->setVisible(has);
    m_changedLine->setVisible(has);
    // The text is set even when hidden, so the count shown later is always the latest.
    m_changedLine->setText(u"共有 <b>%1</b> 张表被变动！"_s.arg(m_changedCount));
    m_previewButton->setEnabled(has);
    m_downloadButton->setEnabled(has);
    placeOverlays();
}

void ExcelTemplateGenerator::showRecords()
{
    QList<LookupTableModel::Column> columns;
    std::vector<qsizetype> rows;
    if (m_records) {
        // Each column lambda holds its own copy of the pointer, so the model keeps this table
        // alive whatever m_records becomes.
        const std::shared_ptr<const PastedTable> table = m_records;
        for (qsizetype c = 0; c < table->columns.size(); ++c)
            columns.append({table->columns[c], [table, c](qsizetype row) { return table->cellText(row, c); }});
        const qsizetype first = m_pager->firstIndex();
        // The page is cut at the table's end: a first index of 10 with page size 5 over 12 rows
        // gives rows 10 and 11.
        const qsizetype last = qMin(qsizetype(table->rows.size()), first + m_pager->pageSize());
        for (qsizetype r = first; r < last; ++r)
            rows.push_back(r);
    }
    m_model->setContent(std::move(columns), std::move(rows));
}

void ExcelTemplateGenerator::togglePreview()
{
    // A press while the dialog is open closes it, so one button both opens and closes the preview.
    if (m_previewDialog && m_previewDialog->isOpen()) {
        m_previewDialog->reject();
        return;
    }
    if (!m_result)
        return;
    if (!m_previewDialog)
        m_previewDialog = new ResultPreviewDialog(this);
    m_previewDialog->open(*m_result);
}

void ExcelTemplateGenerator::download()
{
    if (m_result)
        exportResult(m_services, *m_result, u"表格模板生成.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
}

void ExcelTemplateGenerator::setBusy(bool busy)
{
    m_dropArea->setBusy(busy);
    m_veil->setVisible(busy);
    // Raised so it covers the drop area's own children. placeOverlays then lifts the check mark
    // above it.
    if (busy)
        m_veil->raise();
    placeOverlays();
}

void ExcelTemplateGenerator::placeOverlays()
{
    // Drop-area coordinates, since the veil is its child.
    m_veil->setGeometry(m_dropArea->rect());
    m_checkMark->raise(); // above the veil
}

bool ExcelTemplateGenerator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dropArea && event->type() == QEvent::Resize)
        placeOverlays();
    // The event is passed on, not filtered, so the drop area still handles its resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
