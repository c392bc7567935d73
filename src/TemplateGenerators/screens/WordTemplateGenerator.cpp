#include "TemplateGenerators/screens/WordTemplateGenerator.h"

#include "TemplateGenerators/DocumentTemplate.h"
#include "TemplateGenerators/TemplateRecords.h"
#include "core/async/RunInBackground.h"
#include "core/docx/DocxPageLayout.h"
#include "host/DialogService.h"
#include "host/FileService.h"
#include "ui/ScrollPage.h"
#include "TemplateGenerators/screens/DocxPageView.h"
#include "ui/FileDropArea.h"
#include "ui/FlowLayout.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

const QString kSampleAsset = u":/files/文档模板生成_示例文件.zip"_s;
const QString kDataFailed = u"表格数据上传失败，请检查表格文件是否正确"_s;
const QString kTemplateFailed = u"模板生成失败，请检查文档模板是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s;
const QList<FileFilter> kExportFilters{FileFilter{u"docx"_s, {u"docx"_s}}, FileFilter{u"zip"_s, {u"zip"_s}}};

QCheckBox *largeCheckBox(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setProperty("large", true);
    return box;
}

} // namespace

WordTemplateGenerator::WordTemplateGenerator(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_namingColumn(kDefaultNamingColumn.toString())
{
    setObjectName(u"WordTemplateGenerator"_s);
    QVBoxLayout *layout = makeScrollPage(this);
    QWidget *page = layout->parentWidget();

    // 1. The sample and the note.
    auto *toolbar = new QWidget(page);
    auto *flow = new FlowLayout(toolbar, 10);
    m_sampleButton = new QPushButton(u"下载示例文件"_s, toolbar);
    m_sampleButton->setObjectName(u"sampleButton"_s);
    auto *note = new QLabel(u"注意：只支持 xlsx 和 docx 格式文件"_s, toolbar);
    note->setObjectName(u"formatNote"_s);
    note->setStyleSheet(theme::themed(u"color: @warning;"));
    note->setFixedHeight(m_sampleButton->sizeHint().height());
    flow->addWidget(m_sampleButton);
    flow->addWidget(note);
    layout->addWidget(toolbar);

    // 2. The two drop areas side by side, each with its check mark.
    auto *areas = new QHBoxLayout;
    areas->setSpacing(16);
    m_dataArea = new FileDropArea(services, u"点击或拖拽表格文件"_s, u"xlsx"_s, false, page);
    m_dataArea->setObjectName(u"dataDropArea"_s);
    m_templateArea = new FileDropArea(services, u"点击或拖拽文档模板"_s, u"docx"_s, false, page);
    m_templateArea->setObjectName(u"templateDropArea"_s);
    m_dataCheck = m_dataArea->addCheckMark(u"dataCheckMark"_s);
    m_templateCheck = m_templateArea->addCheckMark(u"templateCheckMark"_s);
    // The areas keep their height: room the page has to spare goes below the controls, so
    // that a line shown or hidden further down moves nothing above it.
    for (FileDropArea *area : {m_dataArea, m_templateArea})
        area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    areas->addWidget(m_dataArea, 1);
    areas->addWidget(m_templateArea, 1);
    layout->addLayout(areas);

    // 3. The export button.
    auto *exportRow = new QHBoxLayout;
    m_exportButton = new QPushButton(u"点击导出"_s, page);
    m_exportButton->setObjectName(u"exportButton"_s);
    m_exportButton->setProperty("primary", true);
    m_exportButton->setMinimumSize(180, 44);
    QFont large = m_exportButton->font();
    large.setPixelSize(16);
    m_exportButton->setFont(large);
    exportRow->addStretch();
    exportRow->addWidget(m_exportButton);
    exportRow->addStretch();
    layout->addLayout(exportRow);

    // 4. The options, centred: the two of the Part on one line with the spinner of a running
    // rendering beside them, which keeps its room while hidden so that nothing moves; the
    // dates option on a line of its own, so that the lines fit the narrowest window.
    auto *optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(16);
    m_previewBox = largeCheckBox(u"开启预览"_s, u"previewBox"_s, page);
    m_onePerRecordBox = largeCheckBox(u"一条数据一个文件"_s, u"onePerRecordBox"_s, page);
    m_datesBox = largeCheckBox(u"日期按表格显示"_s, u"datesAsShownBox"_s, page);
    m_spinner = new Spinner(page, QString(), 20);
    m_spinner->setObjectName(u"renderSpinner"_s);
    QSizePolicy keepRoom = m_spinner->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(keepRoom);
    m_spinner->hide();
    optionsRow->addStretch();
    optionsRow->addWidget(m_previewBox);
    optionsRow->addWidget(m_onePerRecordBox);
    optionsRow->addWidget(m_spinner);
    optionsRow->addStretch();
    layout->addLayout(optionsRow);
    layout->addWidget(m_datesBox, 0, Qt::AlignHCenter);

    // 5. The naming field on a line of its own, under the options it belongs to.
    m_namingField = new QLineEdit(page);
    m_namingField->setObjectName(u"namingField"_s);
    m_namingField->setPlaceholderText(u"文件名格式(默认以序号命名)"_s);
    m_namingField->setFixedWidth(300);
    m_namingField->hide();
    m_namingField->installEventFilter(this);
    layout->addWidget(m_namingField, 0, Qt::AlignHCenter);

    // 6. The preview, centred under the controls.
    m_previewArea = new QWidget(page);
    m_previewArea->setObjectName(u"previewArea"_s);
    auto *previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_pageView = new DocxPageView(m_previewArea);
    m_pageView->setObjectName(u"pageView"_s);
    m_pageView->setMinimumHeight(560);
    previewLayout->addWidget(m_pageView);
    m_previewArea->hide();
    layout->addWidget(m_previewArea, 1);
    layout->addStretch();

    connect(m_sampleButton, &QPushButton::clicked, this, &WordTemplateGenerator::saveSample);
    connect(m_dataArea, &FileDropArea::fileLoaded, this, &WordTemplateGenerator::takeDataFile);
    connect(m_templateArea, &FileDropArea::fileLoaded, this, &WordTemplateGenerator::takeTemplateFile);
    connect(m_exportButton, &QPushButton::clicked, this, &WordTemplateGenerator::startExport);
    connect(m_previewBox, &QCheckBox::toggled, m_previewArea, &QWidget::setVisible);
    connect(m_onePerRecordBox, &QCheckBox::toggled, m_namingField, &QWidget::setVisible);
    // The records are read again from the spreadsheet held, its dates now printed the other way.
    connect(m_datesBox, &QCheckBox::toggled, this, [this] {
        if (m_dataBytes)
            loadData(*m_dataBytes, false);
    });
    updateControls();
}

void WordTemplateGenerator::saveSample()
{
    QFile asset(kSampleAsset);
    if (!asset.open(QIODevice::ReadOnly)) {
        m_services.messages->error(u"下载失败：示例文件缺失"_s);
        return;
    }
    saveFile(m_services, asset.readAll(),
             SaveFileOptions{u"文档模板生成_示例文件.zip"_s, {FileFilter{u"zip"_s, {u"zip"_s}}}, u"保存示例文件"_s});
}

void WordTemplateGenerator::takeDataFile(const QString &, const QByteArray &bytes)
{
    loadData(bytes, true);
}

void WordTemplateGenerator::loadData(const QByteArray &bytes, bool announce)
{
    const bool datesAsShown = m_datesBox->isChecked();
    // A later load replaces this one.
    m_load.run(
        this, [bytes, datesAsShown] { return readTemplateRecords(bytes, datesAsShown); },
        [this, bytes, announce](Result<QList<TemplateRecord>> records) {
            if (!records) {
                m_services.messages->error(kDataFailed);
                return;
            }
            m_dataBytes = bytes;
            m_records = std::move(*records);
            updateControls();
            if (m_template && !m_records.isEmpty())
                renderPreview();
            if (!announce)
                return;
            if (m_records.isEmpty())
                m_services.messages->warning(u"表格内无数据"_s);
            else
                m_services.messages->success(u"表格数据上传成功"_s);
        });
}

void WordTemplateGenerator::takeTemplateFile(const QString &, const QByteArray &bytes)
{
    m_template = bytes;
    updateControls();
    if (!m_records.isEmpty())
        renderPreview();
    m_services.messages->success(u"模板上传完成"_s);
}

void WordTemplateGenerator::renderPreview()
{
    // The filled document and its pages, both made on the worker. A file that is no .docx
    // package is told apart from a template that breaks the tag rules, whose error says which
    // tag and where.
    struct Rendered {
        QByteArray document;
        DocxPageLayout pages;
    };
    struct Failure {
        bool notDocx = false;
        QString message;
    };
    using Outcome = std::expected<Rendered, Failure>;
    auto work = [bytes = *m_template, records = m_records]() -> Outcome {
        auto prepared = DocumentTemplate::prepare(bytes);
        if (!prepared)
            return std::unexpected(Failure{true, prepared.error().message});
        auto document = prepared->render(records);
        if (!document)
            return std::unexpected(Failure{false, document.error().message});
        auto pages = layoutDocxPages(*document);
        if (!pages)
            return std::unexpected(Failure{false, pages.error().message});
        return Rendered{std::move(*document), std::move(*pages)};
    };
    // A later rendering replaces this one: its result is never shown.
    m_render.run(this, std::move(work), [this](Result<Outcome> rendered) {
        if (!rendered || !*rendered) {
            // The template goes, and with it the preview of the template before, so that the
            // pages on screen never belong to a template that is no longer held.
            m_template.reset();
            m_previewDocument.reset();
            m_pageView->clear();
            updateControls();
            if (!rendered)
                m_services.messages->error(u"模板生成失败："_s + rendered.error().message);
            else if (rendered->error().notDocx)
                m_services.messages->error(kTemplateFailed);
            else
                m_services.messages->error(u"模板生成失败："_s + rendered->error().message);
            return;
        }
        m_previewDocument = std::move((*rendered)->document);
        m_pageView->showPages(std::move((*rendered)->pages));
        m_services.messages->success(u"模板生成成功"_s);
    });
}

void WordTemplateGenerator::startExport()
{
    if (m_exporting || m_records.isEmpty() || !m_template)
        return;
    const bool archive = m_onePerRecordBox->isChecked();
    m_exporting = true;
    updateControls();
    if (archive) {
        runInBackground(
            this,
            [bytes = *m_template, records = m_records, column = m_namingColumn]() -> Result<RecordDocuments> {
                auto prepared = DocumentTemplate::prepare(bytes);
                if (!prepared)
                    return std::unexpected(prepared.error());
                return renderRecordDocuments(*prepared, records, column);
            },
            [this](Result<RecordDocuments> result) {
                // Records renamed so that none overwrites another are told before saving.
                if (result && !result->notices.isEmpty()) {
                    QStringList lines = result->notices.mid(0, 10);
                    if (result->notices.size() > lines.size())
                        lines << u"另有 %1 条数据的文件名有同样的情况"_s.arg(result->notices.size() - lines.size());
                    m_services.messages->notify(MessageKind::Warning, u"文件名重复"_s, lines.join(u'\n'), 15000);
                }
                exported(result ? Result<QByteArray>(std::move(result->archive))
                                : Result<QByteArray>(std::unexpected(result.error())),
                         true);
            });
    } else {
        runInBackground(
            this, [bytes = *m_template, records = m_records] { return renderDocumentTemplate(bytes, records); },
            [this](Result<QByteArray> result) { exported(std::move(result), false); });
    }
}

void WordTemplateGenerator::exported(Result<QByteArray> bytes, bool archive)
{
    m_exporting = false;
    updateControls();
    if (!bytes) {
        // A record without a usable naming value brings its own message; other failures are
        // export failures.
        const Error &error = bytes.error();
        m_services.messages->error(error.kind == ErrorKind::Record ? error.message : u"导出失败："_s + error.message);
        return;
    }
    const std::optional<QString> path = m_services.dialogs->saveFile(
        archive ? u"文档模板生成.zip"_s : u"文档模板生成.docx"_s, u"导出文件"_s, kExportFilters);
    if (!path)
        return;
    const Result<void> written = m_services.files->writeFile(*path, *bytes);
    if (!written)
        m_services.messages->error(u"导出失败："_s + written.error().message);
    else
        m_services.messages->success(u"导出成功"_s);
}

void WordTemplateGenerator::busyChanged()
{
    m_spinner->setSpinning(isBusy());
    if (!isBusy())
        Q_EMIT settled();
}

void WordTemplateGenerator::updateControls()
{
    m_exportButton->setText(m_exporting ? u"导出中"_s : u"点击导出"_s);
    m_exportButton->setEnabled(!m_exporting && !m_records.isEmpty() && m_template.has_value());
    m_dataCheck->setVisible(!m_records.isEmpty());
    m_templateCheck->setVisible(m_template.has_value());
}

bool WordTemplateGenerator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_namingField && event->type() == QEvent::FocusOut) {
        const QString text = m_namingField->text();
        m_namingColumn = text.isEmpty() ? kDefaultNamingColumn.toString() : text;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
