/*
 * Extracts table data from docx documents by label rules into one xlsx result. Each dropped file
 * is parsed on the Qt thread pool into a tree; readings wait in a queue numbered by a running
 * slot, so documents join m_documents in drop order even when parses finish out of order. After a
 * batch that added a document, a 500 ms settle timer clears busy, rebuilds and reports success.
 * rebuild starts a background build over copies of the documents, rules and options, and export
 * and preview use its bytes. Confirmed rules, a toggled option, a deletion or clearing each drop
 * the result and build again.
 */
#include "ExcelFileTools/screens/GetDocxTableData.h"
#include "ui/Theme.h"
#include "ui/FlowLayout.h"

#include "ExcelFileTools/screens/LabelRulesDialog.h"
#include "ExcelFileTools/screens/PagedRowTable.h"
#include "core/async/RunInBackground.h"
#include "core/docx/TableTreeReader.h"
#include "ui/ConfirmBubble.h"
#include "ui/FileDropArea.h"
#include "ui/MessageService.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "ui/WorkbookPreview.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QFutureWatcher>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

QCheckBox *optionBox(const QString &text, const QString &name, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

QPushButton *largeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    // Fixed height of at least 40, with width stretching so side-by-side buttons share the row.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// The link address that showHelp puts into the help popup's text.
QString GetDocxTableData::conversionArticleUrl()
{
    return u"https://www.baidu.com/s?wd=%E6%89%B9%E9%87%8F%E6%8A%8Adoc%E6%A0%BC%E5%BC%8F%E6%96%87%E6%A1%A3%E8%BD%AC%E6%8D%A2%E4%B8%BAdocx%E6%96%87%E6%A1%A3"_s;
}

GetDocxTableData::GetDocxTableData(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(u"GetDocxTableData"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    m_sample = new QPushButton(u"下载示例文件"_s, this);
    m_sample->setObjectName(u"sampleButton"_s);
    top->addWidget(m_sample);
    auto *note = new QLabel(u" 注意：只支持 docx 格式文件 "_s, this);
    note->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    top->addWidget(note);
    m_help = new QToolButton(this);
    m_help->setObjectName(u"helpMark"_s);
    m_help->setText(u"?"_s);
    m_help->setCursor(Qt::PointingHandCursor);
    m_help->setStyleSheet(
        theme::themed(u"QToolButton { color: white; background: @textSecondary; border-radius: 8px; font-size: 11px;"
                      " min-width: 16px; max-width: 16px; min-height: 16px; max-height: 16px; }"_s));
    top->addWidget(m_help);
    top->addStretch();
    layout->addLayout(top);

    // The options wrap onto a second line in a narrow window instead of widening the page.
    auto *optionsBox = new QWidget(this);
    // 16 is the spacing between the options.
    auto *options = new FlowLayout(optionsBox, 16);
    m_rulesButton = new QPushButton(u"提取规则"_s, optionsBox);
    m_rulesButton->setObjectName(u"rulesButton"_s);
    m_rulesButton->setProperty("primary", true);
    m_showOrder = optionBox(u"显示序号"_s, u"showOrder"_s, true, optionsBox);
    m_showFileName = optionBox(u"显示文件名"_s, u"showFileName"_s, true, optionsBox);
    m_firstImage = optionBox(u"提取表格内第一张图片"_s, u"extractFirstImage"_s, false, optionsBox);
    options->addWidget(m_rulesButton);
    options->addWidget(m_showOrder);
    options->addWidget(m_showFileName);
    options->addWidget(m_firstImage);
    layout->addWidget(optionsBox);

    // Each file the drop area loads arrives through fileLoaded in addFile.
    m_drop = new FileDropArea(services, u"点击或拖拽文档文件"_s, u"docx"_s, true, this);
    layout->addWidget(m_drop);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_export = largeButton(u"点击导出"_s, u"exportButton"_s, this);
    m_export->setProperty("primary", true);
    m_previewButton = largeButton(u"预览结果"_s, u"previewButton"_s, this);
    buttons->addWidget(m_export);
    buttons->addWidget(m_previewButton);
    layout->addLayout(buttons);

    m_table = new PagedRowTable(
        {{u"序号"_s, 80, false}, {u"文件名"_s, 0, false}, {u"操作"_s, 90, true}},
        [this](int index) -> QList<QWidget *> {
            // Rows are made from m_documents by position when the table asks; d.index is the shown
            // number, kept consecutive by deleteDocument.
            const DocumentEntry &d = m_documents[index];
            auto *number = new QLabel(QString::number(d.index));
            number->setContentsMargins(8, 6, 8, 6);
            auto *name = new QLabel(d.fileName);
            name->setObjectName(u"documentName"_s);
            name->setContentsMargins(8, 6, 8, 6);
            auto *remove = new QPushButton(u"删除"_s);
            remove->setObjectName(u"deleteDocument"_s);
            remove->setStyleSheet(
                theme::themed(u"QPushButton { color: @danger; border: 1px solid @dangerBorder; background: @dangerPale;"
                              " border-radius: 3px; padding: 3px 10px; }"_s));
            // The row's index is captured; askDelete checks later that the same document still
            // sits there.
            connect(remove, &QPushButton::clicked, this, [this, index, remove] { askDelete(index, remove); });
            return {number, name, remove};
        },
        this);
    m_table->setObjectName(u"documentsTable"_s);
    layout->addWidget(m_table);

    m_clear = largeButton(u"清空全部"_s, u"clearButton"_s, this);
    layout->addWidget(m_clear);
    layout->addStretch();

    m_rules = new LabelRulesDialog(services, this);

    // Parsing runs through QtConcurrent on a copy of the bytes; the Result of runGuarded around
    // readTableTree is what readDone receives.
    m_readTree = [](const QByteArray &bytes) {
        return QtConcurrent::run([bytes] {
            auto read = [&bytes] { return readTableTree(bytes); };
            return runGuarded(read);
        });
    };

    // Single shot: each new file stops it in addFile and only the end of a batch starts it, so
    // rebuild and the success message come once per batch, 500 ms after the last reading.
    m_settle.setSingleShot(true);
    m_settle.setInterval(500);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        setBusy(false);
        rebuild();
        m_services.messages->success(u"上传完成"_s);
    });

    connect(m_sample, &QPushButton::clicked, this, &GetDocxTableData::downloadSample);
    connect(m_help, &QToolButton::clicked, this, &GetDocxTableData::showHelp);
    connect(m_rulesButton, &QPushButton::clicked, m_rules, &LabelRulesDialog::openRules);
    connect(m_rules, &LabelRulesDialog::confirmed, this, [this] {
        // With no documents there is nothing to build, so confirmed rules alone do not rebuild.
        if (!m_documents.isEmpty())
            rebuild();
    });
    for (QCheckBox *box : {m_showOrder, m_showFileName, m_firstImage})
        connect(box, &QCheckBox::toggled, this, &GetDocxTableData::rebuild);
    connect(m_drop, &FileDropArea::fileLoaded, this, &GetDocxTableData::addFile);
    connect(m_export, &QPushButton::clicked, this, &GetDocxTableData::exportClicked);
    connect(m_previewButton, &QPushButton::clicked, this, [this] {
        // Made on first use and kept; without a result the dialog opens with empty bytes.
        if (!m_previewDialog)
            m_previewDialog = new ResultPreviewDialog(this);
        m_previewDialog->open(m_result.value_or(QByteArray()));
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_documents.clear();
        showDocuments();
        rebuild();
    });
    showDocuments();
    updateButtons();
}

DocxExtractionOptions GetDocxTableData::options() const
{
    return {m_showOrder->isChecked(), m_showFileName->isChecked(), m_firstImage->isChecked()};
}

void GetDocxTableData::addFile(const QString &fileName, const QByteArray &bytes)
{
    // m_firstReading is the slot of the queue's front, so a new reading gets front plus size; e.g.
    // with slots 5 and 6 still waiting, the next file gets 7.
    const quint64 slot = m_firstReading + m_readings.size();
    m_readings.push_back({fileName, std::nullopt});
    // A file arriving during the settle delay cancels it; the batch now ends only when this
    // reading is done too.
    m_settle.stop();
    setBusy(true);
    auto *watcher = new QFutureWatcher<Result<DocxNode>>(this);
    // The watcher deletes itself later, after handing its result and slot to readDone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, slot] {
        watcher->deleteLater();
        readDone(slot, watcher->result());
    });
    watcher->setFuture(m_readTree(bytes));
}

void GetDocxTableData::readDone(quint64 slot, Result<DocxNode> tree)
{
    // A slot outside the queue belongs to no waiting reading and is ignored; the subtraction is
    // reached only once slot >= m_firstReading.
    if (slot < m_firstReading || slot - m_firstReading >= m_readings.size())
        return;
    m_readings[slot - m_firstReading].tree = std::move(tree);
    // The documents whose readings ended, up to the first still being read, join the list in
    // the order they were handed over.
    bool added = false;
    // Only finished readings at the front leave, so if the third of three finishes first it waits
    // until the first two are done.
    while (!m_readings.empty() && m_readings.front().tree) {
        Reading done = std::move(m_readings.front());
        m_readings.pop_front();
        ++m_firstReading;
        Result<DocxNode> &read = *done.tree;
        // Out of memory shows the error's own message; any other failure points at the file's
        // format.
        if (!read && read.error().kind == ErrorKind::OutOfMemory) {
            m_services.messages->error(done.fileName + u" 解析失败："_s + read.error().message);
        } else if (!read) {
            m_services.messages->error(
                done.fileName + u" 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀"_s);
        } else {
            // The shown number is the list position from 1; the tree is shared so askDelete can
            // recognise the document later.
            m_documents.append(
                {int(m_documents.size()) + 1, done.fileName, std::make_shared<const DocxNode>(std::move(*read))});
            added = true;
        }
    }
    if (added) {
        m_addedInBatch = true;
        showDocuments();
    }
    // While readings remain, the page stays busy.
    if (!m_readings.empty())
        return;
    // m_addedInBatch lasts across calls: a batch that added anything settles before rebuilding,
    // while one where every file failed just ends busy, without rebuild or success message.
    if (m_addedInBatch) {
        m_addedInBatch = false;
        m_settle.start();
    } else {
        setBusy(false);
    }
}

void GetDocxTableData::askDelete(int index, QWidget *anchor)
{
    if (index < 0 || index >= m_documents.size())
        return;
    ConfirmBubble *bubble = ConfirmBubble::ask(u"确定要删除此行吗？"_s, anchor);
    // The row is deleted only if it still holds the same document when the answer comes.
    const std::shared_ptr<const DocxNode> tree = m_documents[index].tree;
    connect(bubble, &ConfirmBubble::confirmed, this, [this, index, tree] {
        // Tree pointers are compared: if rows shifted meanwhile, the index may hold another
        // document, and then nothing is deleted.
        if (index < m_documents.size() && m_documents[index].tree == tree)
            deleteDocument(index);
    });
}

void GetDocxTableData::deleteDocument(int index)
{
    const QString name = m_documents[index].fileName;
    m_documents.removeAt(index);
    // Renumbers from 1 so the shown numbers stay consecutive.
    for (int i = 0; i < m_documents.size(); ++i)
        m_documents[i].index = i + 1;
    showDocuments();
    m_services.messages->success(name + u" 删除成功"_s);
    rebuild();
}

void GetDocxTableData::rebuild()
{
    // The result of the earlier documents, rules or options no longer matches.
    m_result.reset();
    // With no documents or invalid rules, any running build is cancelled and no result exists, so
    // export reports its failure.
    if (m_documents.isEmpty() || !labelRulesValid(m_rules->rules())) {
        m_build.cancel();
        updateButtons();
        return;
    }
    // The build works on copies taken now; later edits start their own rebuild.
    const QList<DocumentEntry> documents = m_documents;
    const QList<LabelRule> rules = m_rules->rules();
    const DocxExtractionOptions opts = options();
    m_build.run(
        this, [documents, rules, opts] { return buildDocxExtraction(documents, rules, opts); },
        [this](const Result<QByteArray> &result) {
            // Failures other than out of memory stay silent; the result stays empty and export
            // shows its own error.
            if (result)
                m_result = *result;
            else if (result.error().kind == ErrorKind::OutOfMemory)
                m_services.messages->error(result.error().message);
            updateButtons();
            // workDone follows each finished build.
            Q_EMIT workDone();
        });
    updateButtons();
}

void GetDocxTableData::setBusy(bool busy)
{
    m_busy = busy;
    // The drop area follows the busy state too.
    m_drop->setBusy(busy);
    updateButtons();
}

void GetDocxTableData::updateButtons()
{
    // Enabled with documents even before a result exists; export then reports the failure and
    // preview opens empty.
    const bool ready = !m_busy && !m_documents.isEmpty();
    m_export->setEnabled(ready);
    m_previewButton->setEnabled(ready);
}

void GetDocxTableData::showDocuments()
{
    m_table->setRowCount(int(m_documents.size()));
}

void GetDocxTableData::showHelp()
{
    if (!m_helpPopup) {
        // Made once as a Qt::Popup, which closes on an outside click, and reused on later clicks.
        auto *popup = new QFrame(this, Qt::Popup);
        popup->setObjectName(u"helpPopup"_s);
        popup->setStyleSheet(theme::themed(
            u"QFrame#helpPopup { background: white; border: 1px solid @borderLight; border-radius: 4px; }"_s));
        auto *layout = new QHBoxLayout(popup);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *text = new QLabel(
            u"如果需要批量将 doc 格式转换成 docx 格式可以参考 <a href=\"%1\">批量把doc格式文档转换为docx文档</a>"_s.arg(
                conversionArticleUrl()),
            popup);
        text->setObjectName(u"helpText"_s);
        text->setTextFormat(Qt::RichText);
        text->setOpenExternalLinks(true);
        layout->addWidget(text);
        m_helpPopup = popup;
    }
    m_helpPopup->adjustSize();
    // Placed 6 pixels under the question mark, in global coordinates as a top-level popup needs.
    m_helpPopup->move(m_help->mapToGlobal(QPoint(0, m_help->height() + 6)));
    m_helpPopup->show();
}

void GetDocxTableData::exportClicked()
{
    if (!m_result) {
        m_services.messages->error(u"下载失败。请检查文件是否正确"_s);
        return;
    }
    exportResult(m_services, *m_result, u"文档表格数据提取.xlsx"_s, {u"xlsx"_s, {u"xlsx"_s}});
}

void GetDocxTableData::downloadSample()
{
    // Read from the Qt resources; if the asset cannot be opened, empty bytes are offered for
    // saving.
    QFile asset(u":/files/文档表格数据提取_示例文件.zip"_s);
    const QByteArray bytes = asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
    saveFile(m_services, bytes, {u"文档表格数据提取_示例文件.zip"_s, {{u"zip"_s, {u"zip"_s}}}, u"保存示例文件"_s});
}

} // namespace tolvane
