/*
 * Shows a workbook read-only in a table with sheet tabs beneath it. setBytes loads the bytes on a
 * background worker through runInBackground. On success showWorkbook builds one tab per sheet, and
 * showSheet passes a new SheetPreviewModel for the chosen sheet to setModel, which swaps models
 * and applies the sheet's row heights, column widths and merged spans. A generation counter makes
 * sure only the result of the latest setBytes is used. The spinner and the error label are
 * children placed over the table by placeOverlays rather than by the layout, so they are placed
 * again on every resize.
 */
#include "ui/WorkbookPreview.h"

#include "ui/Theme.h"

#include "ui/PreviewCellDelegate.h"
#include "ui/Spinner.h"
#include "core/xlsx/display/PreviewWorkbook.h"
#include "core/xlsx/display/SheetPreviewModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include "core/async/RunInBackground.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

using LoadResult = Result<std::shared_ptr<const PreviewWorkbook>>;

// Minimum height of the view.
constexpr int minimumViewHeight = 300;

} // namespace

WorkbookPreview::WorkbookPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"preview"_s);
    setMinimumHeight(minimumViewHeight);
    // The context menu is blocked on the widget, the table and its viewport, because the viewport
    // gets the right-click itself and would otherwise offer a menu.
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_table = new QTableView(this);
    m_table->setObjectName(u"previewGrid"_s);
    m_table->setItemDelegate(new PreviewCellDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::PreventContextMenu);
    m_table->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setStyleSheet(
        theme::themed(u"QTableView { background: white; border: 1px solid @border; border-bottom: none; }"
                      "QHeaderView::section { background: @fill; color: @textRegular; border: none;"
                      " border-right: 1px solid @border; border-bottom: 1px solid @border; padding: 0 2px; }"
                      "QTableCornerButton::section { background: @fill; border: none;"
                      " border-right: 1px solid @border; border-bottom: 1px solid @border; }"_s));
    // A minimum section size of 0 lets resizeSection apply sheet widths and heights smaller than
    // the header's default minimum, zero included, without them being raised to that minimum.
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setMinimumSectionSize(0);
    columns->setDefaultSectionSize(SheetDisplay::defaultColumnWidth);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setHighlightSections(false);
    columns->setFixedHeight(24);
    QHeaderView *rows = m_table->verticalHeader();
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(SheetDisplay::defaultRowHeight);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setHighlightSections(false);
    rows->setFixedWidth(SheetDisplay::rowHeaderWidth);
    // Row heights cannot be dragged; columns keep the default mode and stay resizable by the user.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    layout->addWidget(m_table, 1);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"sheetTabs"_s);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setDrawBase(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setContextMenuPolicy(Qt::PreventContextMenu);
    m_tabs->setStyleSheet(
        theme::themed(u"QTabBar { background: transparent; }"
                      "QTabBar::tab { padding: 4px 14px; color: @textRegular; background: @fill;"
                      " border: 1px solid @border; border-top: none; margin-right: -1px; min-width: 40px; }"
                      "QTabBar::tab:selected { background: white; color: @primary; font-weight: bold; }"_s));
    // The tab bar stays hidden until a workbook with at least one sheet is shown, and showWorkbook
    // hides it again when there is none.
    m_tabs->hide();
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);
    // currentChanged gives -1 when the bar loses its last tab. showWorkbook blocks this signal
    // while it rebuilds the tabs, so this handler runs only for user clicks and for
    // setCurrentIndex calls made outside a blocker.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int position) {
        if (position >= 0)
            showSheet(position);
    });

    // The spinner and the error label are deliberately kept out of the layout; they float over the
    // table at the places placeOverlays works out.
    m_spinner = new Spinner(this);
    m_spinner->hide();
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(u"previewError"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(
        theme::themed(u"color: @danger; background: rgba(255, 255, 255, 220); padding: 12px;"_s));
    m_errorLabel->hide();

    // Starting with an empty model means the table always has a model. setModel deletes m_model,
    // which is still nullptr at this point, so nothing is freed.
    setModel(new SheetPreviewModel(nullptr, this));
}

// Delegating to the other constructor builds every child widget before setBytes uses them.
WorkbookPreview::WorkbookPreview(const QByteArray &bytes, QWidget *parent) : WorkbookPreview(parent)
{
    setBytes(bytes);
}

WorkbookPreview::~WorkbookPreview() = default;

void WorkbookPreview::setBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    // The counter is bumped on every call, even for empty bytes, so the result of a load still
    // running from earlier bytes is dropped.
    const quint64 generation = ++m_generation;
    m_error.clear();
    m_errorLabel->hide();
    // The previous workbook disappears at once: the tabs are cleared and an empty model goes in
    // while the new bytes load.
    showWorkbook(nullptr);
    // Empty bytes start no load and show no spinner. The grid simply stays empty and neither
    // loaded nor loadFailed is emitted.
    if (bytes.isEmpty()) {
        m_loading = false;
        m_spinner->hide();
        return;
    }
    m_loading = true;
    placeOverlays();
    m_spinner->show();
    m_spinner->raise();

    // The worker lambda captures its own QByteArray, which is implicitly shared, so a later
    // setBytes that replaces m_bytes does not change the bytes being parsed.
    runInBackground(
        this, [bytes] { return PreviewWorkbook::load(bytes); },
        [this, generation](const LoadResult &result) {
            // Example: setBytes(A) sets m_generation to 1 and setBytes(B) sets it to 2. When A's
            // load finishes, its captured generation is 1, which is not 2, so A's result is
            // ignored and only B's result is shown.
            if (generation != m_generation)
                return; // newer bytes came in meanwhile
            m_loading = false;
            m_spinner->hide();
            // On failure the grid keeps the empty model put in by showWorkbook(nullptr). The
            // message is kept in m_error and shown over the grid behind a fixed prefix.
            if (!result) {
                m_error = result.error().message;
                m_errorLabel->setText(u"预览失败："_s + m_error);
                placeOverlays();
                m_errorLabel->show();
                m_errorLabel->raise();
                Q_EMIT loadFailed(m_error);
                return;
            }
            showWorkbook(*result);
            Q_EMIT loaded();
        });
}

void WorkbookPreview::showWorkbook(std::shared_ptr<const PreviewWorkbook> workbook)
{
    m_workbook = std::move(workbook);
    // Clearing and then refilling the tabs changes the current index several times. Without the
    // blocker, each change would call showSheet and build a model for an in-between tab. The
    // single showSheet(0) at the end replaces all of that.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    // A workbook with no sheets is treated like no workbook at all: no tabs and an empty grid.
    if (!m_workbook || m_workbook->sheetCount() == 0) {
        m_tabs->hide();
        setModel(new SheetPreviewModel(nullptr, this));
        return;
    }
    for (int i = 0; i < m_workbook->sheetCount(); ++i) {
        m_tabs->addTab(m_workbook->sheetName(i));
        // Hidden sheets still get a tab, with their name in a greyed text colour; the value equals
        // theme::textSecondary.
        if (m_workbook->sheetState(i) != SheetState::Visible)
            m_tabs->setTabTextColor(i, QColor(0x90, 0x93, 0x99));
    }
    m_tabs->setCurrentIndex(0);
    m_tabs->show();
    showSheet(0);
}

// A position outside 0 to sheetCount() - 1, or a call made when no workbook is shown, changes
// nothing.
void WorkbookPreview::showSheet(int position)
{
    if (!m_workbook || position < 0 || position >= m_workbook->sheetCount())
        return;
    // When the call comes from code rather than a tab click, the tab is moved to match. It is
    // blocked so that currentChanged does not call showSheet a second time.
    if (m_tabs->currentIndex() != position) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(position);
    }
    // A new model is built on every call, even for the tab already shown, and setModel deletes the
    // previous one.
    setModel(new SheetPreviewModel(m_workbook->sheet(position), this));
}

int WorkbookPreview::currentSheet() const
{
    // Without a workbook the tabs are empty; -1 is returned directly in that case rather than read
    // from the tab bar.
    return m_workbook ? m_tabs->currentIndex() : -1;
}

// Takes ownership of `model` and deletes the model it replaces; `model` must not be null, because
// its display() is read at once.
void WorkbookPreview::setModel(SheetPreviewModel *model)
{
    const SheetDisplay *display = model->display();
    QHeaderView *columns = m_table->horizontalHeader();
    QHeaderView *rows = m_table->verticalHeader();

    // Detach the old model first, so that setting the default sizes touches no sections and
    // the new model's sections are made with them.
    QItemSelectionModel *oldSelection = m_table->selectionModel();
    // Spans belong to the view, not to the model, so the spans of the previous sheet are cleared
    // before the new sheet adds its own.
    m_table->clearSpans();
    m_table->setModel(nullptr);
    // QAbstractItemView::setModel creates a new selection model each time and does not delete the
    // one it replaces. Both the old selection model and the one made for the empty model are
    // therefore deleted here, after the final setModel. The comparison stops the same object from
    // being deleted twice.
    QItemSelectionModel *emptySelection = m_table->selectionModel();
    // The old model is deleted only after the view has let go of it, so the view never holds a
    // pointer to a deleted model.
    delete m_model;
    m_model = model;
    // Using the sheet's common row height as the default means only the rows that differ need a
    // resizeSection call below.
    rows->setDefaultSectionSize(display ? display->commonRowHeight() : SheetDisplay::defaultRowHeight);
    columns->setDefaultSectionSize(SheetDisplay::defaultColumnWidth);
    m_table->setModel(model);
    if (oldSelection != emptySelection)
        delete emptySelection;
    delete oldSelection;

    if (!display)
        return;
    // The display numbers rows and columns from 1 and the headers number sections from 0, so
    // column 3 becomes section 2.
    for (const auto &[column, width] : display->otherColumnWidths())
        columns->resizeSection(column - 1, width);
    for (const auto &[row, height] : display->otherRowHeights())
        rows->resizeSection(row - 1, height);
    // Example: a merged range from row 2, column 1 to row 3, column 4 becomes setSpan(1, 0, 2, 4),
    // that is 2 rows by 4 columns starting at section (1, 0).
    for (const MergedRange &span : display->spans()) {
        m_table->setSpan(span.first.row - 1, span.first.column - 1, span.last.row - span.first.row + 1,
                         span.last.column - span.first.column + 1);
    }
    // Each newly shown sheet starts at its top row rather than at the scroll position of the
    // previous one.
    m_table->scrollToTop();
}

void WorkbookPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Both overlays are centred on the widget. The label is at most 480 wide with a 20-pixel margin on
// each side and 80 high, starting 40 above the middle. Example: at width 1000 the label is 480
// wide at x 260; at width 300 it is 260 wide at x 20.
void WorkbookPreview::placeOverlays()
{
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((width() - spinner.width()) / 2, (height() - spinner.height()) / 2, spinner.width(),
                           spinner.height());
    const int labelWidth = std::min(width() - 40, 480);
    m_errorLabel->setGeometry((width() - labelWidth) / 2, height() / 2 - 40, labelWidth, 80);
}

} // namespace tolvane
