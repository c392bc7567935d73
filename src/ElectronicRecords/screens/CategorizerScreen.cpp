#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/RecordNames.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"
#include "ElectronicRecords/ScanFiling.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/OcrTextLayout.h"
#include "ElectronicRecords/screens/ConfirmBubble.h"
#include "ElectronicRecords/screens/LoadingSpinner.h"
#include "ElectronicRecords/screens/OcrTextLayer.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "ui/SuggestBox.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "host/DialogService.h"
#include "host/EventBus.h"
#include "host/FileService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

enum Field { FileNameField = 0, OwnerField = 1, TypeField = 2 };

// A waiting scan as read from the inbox.
struct LoadedScan {
    bool read = false;
    QString error;
    QImage image;
    QByteArray base64;
};

LoadedScan readScan(const QString &resourceDir, const QString &scan)
{
    LoadedScan out;
    const Result<QString> path = waitingScanPath(resourceDir, scan);
    if (!path) {
        out.error = path.error().message;
        return out;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    const QByteArray bytes = file.readAll();
    out.read = true;
    out.image = QImage::fromData(bytes);
    out.base64 = bytes.toBase64();
    return out;
}

// Runs `work` on a worker and hands its result to `done` on the screen's thread, unless the
// screen is gone by then.
template <typename T, typename Work, typename Done>
void runInBackground(QObject *owner, Work work, Done done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(80);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel *fieldMessage(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"fieldMessage"_s);
    label->setStyleSheet(u"color: #f56c6c; font-size: 12px;"_s);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

QString CategorizerScreen::ocrFailureText()
{
    return u"文本识别失败！请开启Umi-OCR并且启用HTTP服务"_s;
}

CategorizerScreen::CategorizerScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_resourceDir(services.files->resourceDir())
{
    setObjectName(u"categorizer"_s);
    m_ocr = new OcrClient(this);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_inboxScroll = new QScrollArea(this);
    m_inboxScroll->setObjectName(u"inboxPanel"_s);
    m_inboxScroll->setWidgetResizable(true);
    m_inboxScroll->setFrameShape(QFrame::NoFrame);
    m_inboxScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inbox = new QWidget(m_inboxScroll);
    buildInboxPanel(inbox);
    m_inboxScroll->setWidget(inbox);
    root->addWidget(m_inboxScroll, 1);

    m_filingPanel = buildFilingPanel();
    root->addWidget(m_filingPanel);
    setPanelWidth(initialPanelWidth);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshDelayMsecs);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CategorizerScreen::refreshWaiting);

    ScanImageTypesStore *store = services.scanTypes;
    connect(store, &ScanImageTypesStore::scanImageTypiesChanged, this, &CategorizerScreen::setTypes);
    setTypes(store->scanImageTypies());
    store->reloadScanImageTypies(m_resourceDir);

    loadOwners();
    refreshWaiting();
    m_listenerId = services.events->listen(u"file-change-event"_s,
                                           [this](const EventMessage &) { scheduleRefresh(); });
    updateEnabled();
}

CategorizerScreen::~CategorizerScreen()
{
    m_services.events->unlisten(u"file-change-event"_s, m_listenerId);
}

void CategorizerScreen::buildInboxPanel(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    m_count = new QLabel(panel);
    m_count->setObjectName(u"waitingCount"_s);
    layout->addWidget(m_count);

    m_scans = new QComboBox(panel);
    m_scans->setObjectName(u"waitingScans"_s);
    m_scans->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scans->setMinimumContentsLength(8);
    m_scans->setPlaceholderText(u"请选择"_s);
    connect(m_scans, &QComboBox::activated, this, [this](int index) { select(m_scans->itemText(index)); });
    layout->addWidget(m_scans);

    m_view = new ScanImageView(*m_services.clipboard, panel);
    connect(m_view, &ScanImageView::displayedWidthChanged, this, &CategorizerScreen::recomputeScale);
    layout->addWidget(m_view);

    m_reload = new QPushButton(u"刷新图片"_s, panel);
    m_reload->setObjectName(u"reloadScan"_s);
    m_reload->setProperty("primary", true);
    connect(m_reload, &QPushButton::clicked, this, &CategorizerScreen::showScan);
    layout->addWidget(m_reload, 0, Qt::AlignHCenter);

    auto *checks = new QHBoxLayout;
    checks->setSpacing(6);
    checks->addStretch();
    m_recognitionBox = new QCheckBox(u"文本识别"_s, panel);
    m_recognitionBox->setObjectName(u"recognition"_s);
    connect(m_recognitionBox, &QCheckBox::clicked, this, &CategorizerScreen::switchRecognition);
    checks->addWidget(m_recognitionBox);
    m_checkingIcon = new SpinnerIcon(panel);
    checks->addWidget(m_checkingIcon);
    checks->addSpacing(18);
    m_previewBox = new QCheckBox(u"预览功能"_s, panel);
    m_previewBox->setObjectName(u"preview"_s);
    m_previewBox->setChecked(true);
    connect(m_previewBox, &QCheckBox::toggled, m_view, &ScanImageView::setPreviewEnabled);
    checks->addWidget(m_previewBox);
    checks->addStretch();
    layout->addLayout(checks);
    layout->addStretch();
}

QWidget *CategorizerScreen::buildFilingPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(u"filingPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#filingPanel { background: #f5f7fa; border-left: 1px solid #e4e7ed; }"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    auto *heading = new QLabel(u"归类"_s, panel);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(2);
    m_fileName = new QLineEdit(panel);
    m_fileName->setObjectName(u"fileName"_s);
    m_owner = new SuggestBox(panel);
    m_owner->setObjectName(u"owner"_s);
    m_typeBox = new QComboBox(panel);
    m_typeBox->setObjectName(u"type"_s);
    m_typeBox->setEditable(true);
    m_typeBox->setInsertPolicy(QComboBox::NoInsert);
    m_typeBox->lineEdit()->setPlaceholderText(u"请选择"_s);
    auto *completer = new QCompleter(m_typeBox->model(), m_typeBox);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_typeBox->setCompleter(completer);

    const QList<QPair<QString, QWidget *>> rows = {
        {u"文件名"_s, m_fileName}, {u"所属者"_s, m_owner}, {u"类型"_s, m_typeBox}};
    for (int i = 0; i < rows.size(); ++i) {
        form->addWidget(formLabel(rows[i].first, panel), 2 * i, 0);
        form->addWidget(rows[i].second, 2 * i, 1);
        m_messages[i] = fieldMessage(panel);
        form->addWidget(m_messages[i], 2 * i + 1, 1);
        form->setRowMinimumHeight(2 * i + 1, 18);
    }
    layout->addLayout(form);

    connect(m_fileName, &QLineEdit::textChanged, this, [this] {
        if (m_messages[FileNameField]->isVisible())
            validateField(FileNameField);
    });
    connect(m_owner, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_owner->setSuggestions([&] {
            QList<SuggestBox::Option> options;
            for (const KeySuggestion &s : m_owners.suggestions(text))
                options.append({s.value, s.label});
            return options;
        }());
    });
    connect(m_owner, &QLineEdit::textChanged, this, [this] {
        if (m_messages[OwnerField]->isVisible())
            validateField(OwnerField);
    });
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            chooseType(m_typeBox->itemText(index));
    });
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this, &CategorizerScreen::chooseType);
    connect(m_typeBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QString text = m_typeBox->currentText();
        if (m_typeBox->findText(text, Qt::MatchExactly) >= 0)
            chooseType(text);
        else
            chooseType(m_type);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_delete = new QPushButton(u"删除"_s, panel);
    m_delete->setObjectName(u"deleteScan"_s);
    m_delete->setStyleSheet(u"QPushButton { background: #f56c6c; border-color: #f56c6c; color: white; }"
                            "QPushButton:hover { background: #f78989; border-color: #f78989; color: white; }"
                            "QPushButton:disabled { background: #fab6b6; border-color: #fab6b6; color: white; }"_s);
    connect(m_delete, &QPushButton::clicked, this, &CategorizerScreen::askDelete);
    buttons->addWidget(m_delete);
    buttons->addSpacing(12);
    m_submit = new QPushButton(u"确定"_s, panel);
    m_submit->setObjectName(u"fileScan"_s);
    m_submit->setProperty("primary", true);
    connect(m_submit, &QPushButton::clicked, this, &CategorizerScreen::fileSelected);
    buttons->addWidget(m_submit);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    m_resizeStrip = new QWidget(panel);
    m_resizeStrip->setObjectName(u"panelEdge"_s);
    m_resizeStrip->setCursor(Qt::SplitHCursor);
    m_resizeStrip->installEventFilter(this);
    panel->installEventFilter(this);
    return panel;
}

void CategorizerScreen::setPanelWidth(int width)
{
    m_panelWidth = width;
    m_filingPanel->setFixedWidth(width);
}

void CategorizerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    recomputeScale();
}

bool CategorizerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filingPanel && event->type() == QEvent::Resize) {
        // The strip is wider than the 1 px border it sits on, so that it is easy to catch.
        m_resizeStrip->setGeometry(0, 0, 5, m_filingPanel->height());
        m_resizeStrip->raise();
    }
    if (watched == m_resizeStrip) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_dragging = true;
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_dragging) {
                // While the button is held the strip keeps the mouse, wherever it goes.
                const QWidget *win = window();
                const qreal right = win->mapToGlobal(QPoint(win->width(), 0)).x();
                const int distance = qRound(right - static_cast<QMouseEvent *>(event)->globalPosition().x());
                if (distance >= minPanelWidth)
                    setPanelWidth(distance);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CategorizerScreen::loadOwners()
{
    const QString library = recordsLibraryPath(m_resourceDir);
    runInBackground<KeyedNames>(
        this,
        [library] {
            const Result<QStringList> names = listOwnerNames(library);
            return KeyedNames::fromNames(names ? *names : QStringList());
        },
        [this](const KeyedNames &owners) {
            m_owners = owners;
            Q_EMIT ownersLoaded();
        });
}

void CategorizerScreen::scheduleRefresh()
{
    m_refreshTimer.start();
}

void CategorizerScreen::refreshWaiting()
{
    m_refreshTimer.stop();
    const quint64 serial = ++m_listSerial;
    const QString resourceDir = m_resourceDir;
    runInBackground<Result<QStringList>>(
        this, [resourceDir] { return listWaitingScans(resourceDir); },
        [this, serial](const Result<QStringList> &scans) {
            if (serial != m_listSerial)
                return; // a later refresh is on its way
            if (scans) {
                m_waiting = *scans;
                QString next = m_waiting.contains(m_selected) ? m_selected : QString();
                if (next.isEmpty() && !m_waiting.isEmpty())
                    next = m_waiting.first();
                updateScanList();
                if (next != m_selected)
                    select(next);
            }
            // An inbox that cannot be listed keeps the list it had.
            updateScanList();
            Q_EMIT waitingScansRefreshed();
        });
}

void CategorizerScreen::updateScanList()
{
    m_count->setText(u"待处理图片：%1"_s.arg(m_waiting.size()));
    const QSignalBlocker block(m_scans);
    QStringList shown;
    for (int i = 0; i < m_scans->count(); ++i)
        shown << m_scans->itemText(i);
    if (shown != m_waiting) {
        m_scans->clear();
        m_scans->addItems(m_waiting);
    }
    m_scans->setCurrentIndex(m_selected.isEmpty() ? -1 : m_waiting.indexOf(m_selected));
}

void CategorizerScreen::select(const QString &scan)
{
    if (scan == m_selected)
        return;
    m_selected = scan;
    updateScanList();
    showScan();
}

void CategorizerScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_view->setLoading(loading);
    updateEnabled();
}

void CategorizerScreen::updateEnabled()
{
    const bool selected = !m_selected.isEmpty();
    m_fileName->setEnabled(selected && !m_loading);
    m_reload->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_submit->setEnabled(selected);
    m_recognitionBox->setEnabled(!m_checking);
    m_checkingIcon->setSpinning(m_checking);
}

void CategorizerScreen::showScan()
{
    const quint64 serial = ++m_showSerial;
    ++m_ocrSerial; // answers for the picture shown before no longer apply
    setLoading(true);
    m_image = QImage();
    m_imageText.clear();
    m_boxes.clear();
    m_naturalSize = QSize(0, 0);
    m_view->setImage(QImage());
    updateLayer();
    if (m_selected.isEmpty()) {
        setLoading(false);
        Q_EMIT scanShown();
        return;
    }
    const QString resourceDir = m_resourceDir;
    const QString scan = m_selected;
    runInBackground<LoadedScan>(
        this, [resourceDir, scan] { return readScan(resourceDir, scan); },
        [this, serial, scan](const LoadedScan &loaded) {
            if (serial != m_showSerial)
                return;
            if (loaded.read) {
                m_image = loaded.image;
                m_imageText = loaded.base64;
                m_naturalSize = loaded.image.size();
                m_view->setImage(m_image, m_image.isNull() ? u"无法显示此图片"_s : QString());
            } else {
                m_view->setImage(QImage(), u"无法读取此图片"_s);
            }
            recomputeScale();
            if (m_recognition)
                startRecognition();
            m_extension = scanExtension(scan);
            m_fileName->clear();
            setLoading(false);
            Q_EMIT scanShown();
        });
}

void CategorizerScreen::setTypes(const QStringList &types)
{
    const QSignalBlocker block(m_typeBox);
    m_typeBox->clear();
    m_typeBox->addItems(types);
    // A type taken off the list can no longer be chosen.
    chooseType(types.contains(m_type) ? m_type : QString());
}

void CategorizerScreen::chooseType(const QString &type)
{
    m_type = type;
    const QSignalBlocker block(m_typeBox);
    m_typeBox->setCurrentIndex(type.isEmpty() ? -1 : m_typeBox->findText(type, Qt::MatchExactly));
    m_typeBox->setEditText(type);
    if (m_messages[TypeField]->isVisible())
        validateField(TypeField);
}

void CategorizerScreen::switchRecognition(bool on)
{
    if (!on) {
        ++m_ocrSerial;
        m_recognition = false;
        m_boxes.clear();
        updateLayer();
        return;
    }
    // The box shows checked only once the service has answered.
    m_recognitionBox->setChecked(false);
    m_checking = true;
    updateEnabled();
    m_ocr->checkService([this](bool available) {
        m_checking = false;
        if (available) {
            m_services.messages->success(u"文本识别开启成功"_s);
            m_recognition = true;
            m_recognitionBox->setChecked(true);
            startRecognition();
            recomputeScale();
        } else {
            m_services.messages->toastWithLinks(
                MessageKind::Error, ocrFailureText(),
                {{u"下载地址1："_s + ocrDownloadAddress1(), ocrDownloadAddress1()},
                 {u"下载地址2："_s + ocrDownloadAddress2(), ocrDownloadAddress2()}});
            m_recognition = false;
            m_recognitionBox->setChecked(false);
        }
        updateEnabled();
        updateLayer();
        Q_EMIT recognitionFinished();
    });
}

void CategorizerScreen::startRecognition()
{
    if (m_image.isNull() || m_imageText.isEmpty())
        return;
    const quint64 serial = ++m_ocrSerial;
    const QString scan = m_selected;
    m_ocr->recognize(m_imageText, [this, serial, scan](const OcrReply &reply) {
        // Only the answer for the picture still shown, asked for last, applies.
        if (serial != m_ocrSerial || scan != m_selected || !m_recognition) {
            Q_EMIT recognitionFinished();
            return;
        }
        switch (reply.status) {
        case OcrReply::Status::Recognized:
            m_boxes = reply.boxes;
            break;
        case OcrReply::Status::Refused:
            m_services.messages->error(reply.message);
            break;
        case OcrReply::Status::Failed:
            m_recognition = false;
            m_recognitionBox->setChecked(false);
            m_services.messages->error(ocrFailureText());
            break;
        }
        updateLayer();
        Q_EMIT recognitionFinished();
    });
}

void CategorizerScreen::updateLayer()
{
    OcrTextLayer *layer = m_view->textLayer();
    if (layer->boxes() != m_boxes)
        layer->setBoxes(m_boxes);
    layer->setScale(m_layerScale);
    layer->setVisible(m_recognition && !m_image.isNull());
    if (layer->isVisible())
        layer->raise();
}

void CategorizerScreen::recomputeScale()
{
    m_layerScale = ocrLayerScale(m_view->displayedWidth(), m_naturalSize.width(), m_layerScale);
    m_view->textLayer()->setScale(m_layerScale);
}

bool CategorizerScreen::validateField(int field)
{
    Result<void> ok;
    switch (field) {
    case FileNameField: ok = validateRecordName(RecordNameField::FileName, m_fileName->text()); break;
    case OwnerField: ok = validateRecordName(RecordNameField::Owner, m_owner->text()); break;
    default: ok = validateRecordName(RecordNameField::Type, m_type); break;
    }
    QLabel *message = m_messages[field];
    message->setText(ok ? QString() : ok.error().message);
    message->setVisible(!ok);
    return bool(ok);
}

bool CategorizerScreen::validateForm()
{
    bool ok = true;
    for (int field : {FileNameField, OwnerField, TypeField})
        ok = validateField(field) && ok;
    return ok;
}

void CategorizerScreen::fileSelected()
{
    if (m_selected.isEmpty() || !validateForm())
        return;
    const FilingRequest request{m_selected, m_fileName->text(), m_owner->text(), m_type};
    Result<FilingOutcome> filed = fileScan(m_resourceDir, request, false);
    if (filed && *filed == FilingOutcome::TargetExists) {
        if (!m_services.dialogs->confirm(u"警告"_s, u"文件名已存在，是否要覆盖"_s))
            return;
        filed = fileScan(m_resourceDir, request, true);
    }
    if (!filed) {
        m_services.messages->error(u"归类失败："_s + filed.error().message);
        return;
    }
    m_services.messages->success(u"归类成功"_s);
    m_fileName->clear();
    select(QString());
    // The inbox watcher reports the move; refresh anyway should it be silent.
    scheduleRefresh();
}

void CategorizerScreen::askDelete()
{
    if (m_selected.isEmpty())
        return;
    ConfirmBubble *bubble = ConfirmBubble::ask(u"确定要删除此图片吗？"_s, m_delete);
    const QString scan = m_selected;
    connect(bubble, &ConfirmBubble::confirmed, this, [this, scan] {
        if (scan == m_selected)
            deleteSelected();
    });
}

void CategorizerScreen::deleteSelected()
{
    const Result<DeleteOutcome> deleted = deleteScan(m_resourceDir, m_selected);
    if (!deleted) {
        m_services.messages->error(u"删除失败："_s + deleted.error().message);
        return;
    }
    if (*deleted == DeleteOutcome::AlreadyGone) {
        m_services.messages->error(u"当前文件已不存在"_s);
        refreshWaiting();
        return;
    }
    m_services.messages->success(u"删除成功"_s);
    scheduleRefresh();
}

} // namespace tolvane
