/*
 * Builds the categorizer as two columns: a scrolling inbox column with the scan list, the picture
 * view, a reload button and the recognition and preview check boxes, and a filing panel on the
 * right with the file name, owner and type form and the delete and confirm buttons. The
 * constructor wires the refresh timer, the scan type store and the file-change event, then loads
 * the owners and lists the waiting scans. Sizes are kept by event filters: resizes of the parent
 * page cap the panel's width, resizes of the scroll viewport cap the picture's height, and a thin
 * strip on the panel's left edge lets the mouse drag its width.
 */
#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "ui/Spinner.h"
#include "ui/SuggestBox.h"
#include "ui/Services.h"
#include "ui/Theme.h"
#include "host/EventBus.h"
#include "host/FileService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A right-aligned, wrapping label for one form row; the fixed 80 px width lines the three fields
// up in one column.
QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(80);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A wrapping message line in the theme's danger colour, placed under a form field; it starts
// hidden, and the text handlers below re-check a field only while its line is visible.
QLabel *fieldMessage(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"fieldMessage"_s);
    label->setStyleSheet(theme::themed(u"color: @danger; font-size: 12px;"_s));
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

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
    m_inboxScroll->setMinimumWidth(minPanelWidth);
    auto *inbox = new QWidget(m_inboxScroll);
    buildInboxPanel(inbox);
    m_inboxScroll->setWidget(inbox);
    // The viewport's resizes reach eventFilter, which refits the picture's height to the visible
    // column.
    m_inboxScroll->viewport()->installEventFilter(this);
    root->addWidget(m_inboxScroll, 1);

    m_filingPanel = buildFilingPanel();
    root->addWidget(m_filingPanel);
    // Stores the asked width and applies it through fitPanel's cap.
    setPanelWidth(initialPanelWidth);

    // Single-shot: each start leads to one refreshWaiting, refreshDelayMsecs (500 ms) later.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(refreshDelayMsecs);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CategorizerScreen::refreshWaiting);

    ScanImageTypesStore *store = services.scanTypes;
    connect(store, &ScanImageTypesStore::scanImageTypiesChanged, this, &CategorizerScreen::setTypes);
    // The type box is filled at once from the store's current list; the connection above applies
    // any list the store announces later.
    setTypes(store->scanImageTypies());
    store->reloadScanImageTypies(m_resourceDir);

    loadOwners();
    refreshWaiting();
    // The listener captures this, so its id is kept for the destructor to remove it.
    m_listenerId = services.events->listen(u"file-change-event"_s, [this](const EventMessage &) { scheduleRefresh(); });
    updateEnabled();
}

CategorizerScreen::~CategorizerScreen()
{
    ++*m_ocrSerial; // a recognition still running on a worker stops early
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
    m_inboxHint = new QLabel(u"未找到收件文件夹 file-watcher：扫描仪保存的图片放入该文件夹后才会显示在这里"_s, panel);
    m_inboxHint->setObjectName(u"inboxHint"_s);
    m_inboxHint->setWordWrap(true);
    m_inboxHint->setStyleSheet(theme::themed(u"color: @warning;"_s));
    m_inboxHint->hide();
    layout->addWidget(m_inboxHint);

    m_scans = new QComboBox(panel);
    m_scans->setObjectName(u"waitingScans"_s);
    // With a minimum of 8 characters the box sizes to that length, so long scan names do not widen
    // the column.
    m_scans->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scans->setMinimumContentsLength(8);
    m_scans->setPlaceholderText(u"请选择"_s);
    // activated fires only on a user's pick, not on index changes made in code, so select runs
    // only for choices made in the box.
    connect(m_scans, &QComboBox::activated, this, [this](int index) { select(m_scans->itemText(index)); });
    layout->addWidget(m_scans);

    m_view = new ScanImageView(*m_services.clipboard, panel);
    m_view->setImage(QImage(), u"暂无待处理图片"_s);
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
    // clicked, unlike toggled, is not sent when the box is checked from code, so only the user's
    // clicks switch recognition.
    connect(m_recognitionBox, &QCheckBox::clicked, this, &CategorizerScreen::switchRecognition);
    checks->addWidget(m_recognitionBox);
    m_checkingIcon = new Spinner(panel, QString(), 14);
    checks->addWidget(m_checkingIcon);
    checks->addSpacing(18);
    m_previewBox = new QCheckBox(u"预览功能"_s, panel);
    m_previewBox->setObjectName(u"preview"_s);
    m_previewBox->setChecked(true);
    // Connected with toggled, so a change made from code reaches the view too; the box starts
    // checked, so preview starts on.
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
    // Needed for the style sheet's background and border to be painted on this frame.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(theme::themed(u"#filingPanel { background: @fill; border-left: 1px solid @borderLight; }"_s));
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
    // Editable so the completer can filter, but NoInsert keeps typed text from ever becoming a new
    // item.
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
    // Each field sits on row 2i and its message on row 2i+1: the owner (i = 1) is on row 2, its
    // message on row 3. The 18 px minimum reserves the message rows so the form does not shift
    // when one appears. m_messages follows the Field order.
    for (int i = 0; i < rows.size(); ++i) {
        form->addWidget(formLabel(rows[i].first, panel), 2 * i, 0);
        form->addWidget(rows[i].second, 2 * i, 1);
        m_messages[i] = fieldMessage(panel);
        form->addWidget(m_messages[i], 2 * i + 1, 1);
        form->setRowMinimumHeight(2 * i + 1, 18);
    }
    layout->addLayout(form);

    // Re-checks only while an error is shown, so the message can clear as the user corrects the
    // text.
    connect(m_fileName, &QLineEdit::textChanged, this, [this] {
        if (m_messages[FileNameField]->isVisible())
            validateField(FileNameField);
    });
    // textEdited comes only from typing; the suggestions are rebuilt from the library's owners for
    // the typed text, with the page's owners passed along.
    connect(m_owner, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_owner->setSuggestions([&] {
            QList<SuggestBox::Option> options;
            for (const KeySuggestion &s : m_owners.suggestions(text, m_pageOwners))
                options.append({s.value, s.label});
            return options;
        }());
    });
    // Entering the empty box offers the owners named on the page.
    m_owner->installEventFilter(this);
    connect(m_owner, &QLineEdit::textChanged, this, [this] {
        if (m_messages[OwnerField]->isVisible())
            validateField(OwnerField);
    });
    // An index of -1 means the box was cleared, and no type is chosen then.
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            chooseType(m_typeBox->itemText(index));
    });
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this, &CategorizerScreen::chooseType);
    // When editing ends, text matching an item exactly is chosen; any other text leads to choosing
    // m_type, the type chosen before, again.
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
    m_delete->setProperty("danger", true);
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

    // A child of the panel, placed at its left edge by the panel's resize filter below; its own
    // filter handles the drag.
    m_resizeStrip = new QWidget(panel);
    m_resizeStrip->setObjectName(u"panelEdge"_s);
    m_resizeStrip->setCursor(Qt::SplitHCursor);
    m_resizeStrip->installEventFilter(this);
    panel->installEventFilter(this);
    return panel;
}

void CategorizerScreen::setPanelWidth(int width)
{
    // The asked width is kept apart from the shown one, so widening the page again gives back the
    // full asked width.
    m_panelWidth = width;
    fitPanel();
}

int CategorizerScreen::shownPanelWidth() const
{
    return m_filingPanel->width();
}

void CategorizerScreen::fitPanel()
{
    // The panel takes what was asked for, but never more than its share of the page, so that
    // the inbox keeps room for its list, picture and check boxes. The page is the area the
    // screen is shown in (its parent), which the screen's own width may not follow while its
    // panel holds it wide.
    const int page = parentWidget() && !isWindow() ? parentWidget()->width() : width();
    // For a page of 1000 px: min(720, 600) = 600, so a 400 px panel shows at 400. At 500 px:
    // min(220, 300) = 220. At 400 px: min(120, 240) = 120, raised to minPanelWidth, 200.
    const int cap = qMax(minPanelWidth, qMin(page - inboxMinimumWidth, page * 3 / 5));
    m_filingPanel->setFixedWidth(qMin(m_panelWidth, cap));
}

void CategorizerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both the panel's cap and the picture's display scale depend on the screen's size.
    fitPanel();
    recomputeScale();
}

bool CategorizerScreen::event(QEvent *event)
{
    // The page filter follows the parent: the old one stops being watched and the new one's
    // resizes refit the panel. m_page is a QPointer, so a destroyed parent leaves it null rather
    // than dangling.
    if (event->type() == QEvent::ParentChange) {
        if (m_page)
            m_page->removeEventFilter(this);
        m_page = parentWidget();
        if (m_page)
            m_page->installEventFilter(this);
    }
    return QWidget::event(event);
}

void CategorizerScreen::fitPicture()
{
    // A portrait scan as wide as the column would push "刷新图片" and the check boxes below the
    // fold: the picture gets what the column's other rows leave of its height.
    const QLayout *layout = m_inboxScroll->widget()->layout();
    // others is the height the column's other rows ask for. Viewport 700, layout 900, view 600:
    // others is 300, and the picture may be 400 high. With a viewport of 450 it would be 150,
    // raised to minimumPictureHeight, and the column scrolls.
    const int others = layout->sizeHint().height() - m_view->sizeHint().height();
    m_view->setMaximumPictureHeight(qMax(minimumPictureHeight, m_inboxScroll->viewport()->height() - others));
}

bool CategorizerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the owner box still gets its focus or click.
    if (watched == m_owner && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        offerPageOwners();
    if (watched == m_page && event->type() == QEvent::Resize)
        fitPanel();
    if (watched == m_inboxScroll->viewport() && event->type() == QEvent::Resize)
        fitPicture();
    if (watched == m_filingPanel && event->type() == QEvent::Resize) {
        // The strip is wider than the 1 px border it sits on, so that it is easy to catch.
        m_resizeStrip->setGeometry(0, 0, 5, m_filingPanel->height());
        // Raised so the panel's other children do not cover it.
        m_resizeStrip->raise();
    }
    if (watched == m_resizeStrip) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A left press starts the drag; returning true keeps the press from the strip's own
            // handling.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_dragging = true;
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_dragging) {
                // While the button is held the strip keeps the mouse, wherever it goes.
                const QWidget *win = window();
                // The width becomes the distance from the cursor to the window's right edge: right
                // edge at 1600, cursor at 1250 gives 350. At 1450 the distance is 150, below
                // minPanelWidth, and the width stays as it was.
                const qreal right = win->mapToGlobal(QPoint(win->width(), 0)).x();
                const int distance = qRound(right - static_cast<QMouseEvent *>(event)->globalPosition().x());
                if (distance >= minPanelWidth)
                    setPanelWidth(distance);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                // The release ends the drag; later moves go unhandled.
                m_dragging = false;
                return true;
            }
            break;
        default: break;
        }
    }
    // Every other event goes on to the base handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
