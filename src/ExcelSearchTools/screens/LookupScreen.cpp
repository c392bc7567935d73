/*
 * Builds the common lookup screen: a wrapping toolbar, a table view kept as tall as its rows with
 * an empty-state label over its viewport, and a pager below. Confirming a paste calls
 * pasteConfirmed, which parses into m_table, and refresh then passes columns and the filtered row
 * indices to showRows. showRows stores them, resets the pager and calls showPage. showPage hands
 * one page to the model, creates each editor, and sizes the view through fitColumns, fitRows and
 * fitHeight. Tools change behaviour by overriding pasteConfirmed, keyColumnLeft and refresh.
 */
#include "ExcelSearchTools/screens/LookupScreen.h"

#include "ui/Theme.h"

#include "core/table/ParsePastedTable.h"
#include "core/table/SearchKey.h"
#include "ui/FlowLayout.h"
#include "ExcelSearchTools/screens/LookupTableView.h"
#include "ui/Pager.h"
#include "ui/PasteTableDialog.h"
#include "ui/SuggestBox.h"

#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "core/async/RunInBackground.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

LookupScreen::LookupScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_keyColumn(kDefaultKeyColumn.toString())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(12);

    auto *toolbarBox = new QWidget(this);
    m_toolbar = new FlowLayout(toolbarBox, 10);
    m_pasteButton = new QPushButton(u"放入表格数据"_s, toolbarBox);
    m_pasteButton->setObjectName(u"pasteButton"_s);
    m_pasteButton->setProperty("primary", true);
    m_toolbar->addWidget(m_pasteButton);
    m_search = new SuggestBox(toolbarBox);
    m_search->setObjectName(u"searchBox"_s);
    m_search->setPlaceholderText(u"输入并查找"_s);
    m_search->setFixedWidth(300);
    m_toolbar->addWidget(m_search);
    m_keyField = new QLineEdit(toolbarBox);
    m_keyField->setObjectName(u"keyColumnField"_s);
    m_keyField->setPlaceholderText(u"查找项"_s);
    m_keyField->setFixedWidth(160);
    // The filter notices FocusOut, so the key column is applied only when the field is left, not
    // on each keystroke.
    m_keyField->installEventFilter(this);
    m_toolbar->addWidget(m_keyField);
    layout->addWidget(toolbarBox);

    m_model = new LookupTableModel(this);
    m_view = new LookupTableView(m_model, *services.clipboard, this);
    m_view->setObjectName(u"lookupTable"_s);
    // Cells are never edited in place; values change only through the editor widgets that columns
    // supply.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_view->verticalHeader()->setMinimumSectionSize(rowHeight);
    // Least widths are kept by fitColumns; the header must not widen a narrow tick-box column.
    m_view->horizontalHeader()->setMinimumSectionSize(16);
    m_view->horizontalHeader()->setDefaultSectionSize(140);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The table is as tall as its rows: the page scrolls, the table never does vertically.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The fixed vertical policy works with fitHeight's setFixedHeight, so the layout never
    // stretches or squeezes the table.
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_view);

    // The label is a child of the viewport, so it covers the rows' area. eventFilter resizes it
    // along with the viewport.
    m_empty = new QLabel(u"暂无数据"_s, m_view->viewport());
    m_empty->setObjectName(u"emptyText"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    m_view->viewport()->installEventFilter(this);

    m_pager = new Pager(this, pageSize);
    layout->addWidget(m_pager);
    layout->addStretch(1);

    connect(m_pasteButton, &QPushButton::clicked, this, [this] {
        // The dialog is created on the first click and reused, so accepted is connected only once.
        if (!m_dialog) {
            m_dialog = new PasteTableDialog(this);
            connect(m_dialog, &PasteTableDialog::accepted, this, [this] { pasteConfirmed(); });
        }
        m_dialog->open();
        m_dialog->textBox()->setFocus();
    });
    // textChanged fires on any change of the text and refilters the rows, while textEdited fires
    // only on user typing and refreshes suggestions.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_search, &QLineEdit::textEdited, this, &LookupScreen::updateSuggestions);
    connect(m_pager, &Pager::changed, this, &LookupScreen::showPage);
    // Starting with no columns and no rows shows "暂无数据" and gives the table its empty height.
    showRows({}, {});
}

void LookupScreen::addToolbarWidget(QWidget *widget)
{
    // The paste button's parent is the toolbar box, so added widgets join the same FlowLayout
    // container.
    widget->setParent(m_pasteButton->parentWidget());
    m_toolbar->addWidget(widget);
}

QPushButton *LookupScreen::addExportButton(std::function<ExportJob()> makeJob, const QString &defaultName)
{
    auto *button = new QPushButton(u"导出"_s, this);
    button->setObjectName(u"exportButton"_s);
    addToolbarWidget(button);
    connect(button, &QPushButton::clicked, this, [this, button, makeJob, defaultName] {
        // The button stays disabled until the job's result arrives, so a second click cannot start
        // a second export. makeJob runs at click time, so the job copies what it reads at that
        // moment.
        button->setEnabled(false);
        runInBackground(this, makeJob(), [this, button, defaultName](const Result<QByteArray> &bytes) {
            button->setEnabled(true);
            if (!bytes) {
                m_services.messages->error(u"导出失败："_s + bytes.error().message);
                return;
            }
            // The unsaved flag is cleared only when exportResult reports success.
            if (exportResult(m_services, *bytes, defaultName, {u"xlsx"_s, {u"xlsx"_s}}))
                m_unsavedWork = false;
        });
    });
    return button;
}

QString LookupScreen::query() const
{
    return m_search->text();
}

void LookupScreen::pasteConfirmed()
{
    // Without a dialog, an empty text is parsed.
    parseIntoTable(m_dialog ? m_dialog->text() : QString());
    refresh();
}

void LookupScreen::keyColumnLeft(const QString &typed)
{
    // applyKeyColumn returns the key column that takes effect, and that value is stored rather
    // than the typed text.
    m_keyColumn = applyKeyColumn(m_table, typed);
    refresh();
}

void LookupScreen::refresh()
{
    showRows(pastedColumns(), filterRowsByKey(m_table, query()));
}

void LookupScreen::parseIntoTable(const QString &text)
{
    // A paste replaces all the user's changes, so nothing is left unsaved.
    m_unsavedWork = false;
    m_table = parsePastedTable(text, m_keyColumn, true);
}

QList<LookupTableModel::Column> LookupScreen::pastedColumns() const
{
    QList<LookupTableModel::Column> columns;
    for (qsizetype c = 0; c < m_table.columns.size(); ++c)
        columns.append({m_table.columns[c], [this, c](qsizetype row) { return m_table.cellText(row, c); }});
    return columns;
}

QList<LookupTableModel::Column> LookupScreen::pastedColumnsWith(LookupTableModel::Column added) const
{
    QList<LookupTableModel::Column> columns = pastedColumns();
    // pastedColumns has one entry per table column in the same order, so a pasted column's index
    // is also its place in this list.
    const qsizetype at = m_table.columnIndex(added.title);
    if (at >= 0)
        columns[at] = std::move(added);
    else
        columns.append(std::move(added));
    return columns;
}

void LookupScreen::showRows(QList<LookupTableModel::Column> columns, std::vector<qsizetype> rows, bool toFirstPage)
{
    m_columns = std::move(columns);
    m_shownRows = std::move(rows);
    // Signals are blocked so that setPage and setTotal do not each trigger a redraw. showPage runs
    // once afterwards instead. With toFirstPage false, the current page is kept.
    m_pager->blockSignals(true);
    if (toFirstPage)
        m_pager->setPage(1);
    m_pager->setTotal(qsizetype(m_shownRows.size()));
    m_pager->blockSignals(false);
    showPage();
}

void LookupScreen::fitColumns()
{
    // Tick-box and control columns are as wide as their control (or title), a column that
    // fits its text is as wide as its widest text on the page; the other columns share what is
    // left: text columns one share each, growing editors (note boxes) two. No column goes
    // below its least width; only when even those do not fit does the table scroll sideways.
    QHeaderView *header = m_view->horizontalHeader();
    // The computed widths fill the viewport exactly, so letting the last section stretch would
    // undo them.
    header->setStretchLastSection(false);
    const int count = m_model->columnCount();
    if (count == 0)
        return;
    const QFontMetrics headerMetrics = header->fontMetrics();
    const QFontMetrics cellMetrics = m_view->fontMetrics();
    // This allows the cell padding on both sides plus 4 pixels.
    const int titleRoom = 2 * theme::cellPadding + 4;
    QList<int> widths(count, 0);
    QList<int> shares(count, 0);
    QList<int> least(count, 0);
    int fixedWidth = 0;
    for (int c = 0; c < count; ++c) {
        const LookupTableModel::Column &column = m_model->column(c);
        const int title = headerMetrics.horizontalAdvance(column.title) + titleRoom;
        QWidget *editor =
            column.editor && m_model->rowCount() > 0 ? m_view->indexWidget(m_model->index(0, c)) : nullptr;
        if (column.editor && (!editor || editor->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)) {
            shares[c] = 2;
            least[c] = qMax(title, minimumEditorWidth);
        } else if (column.editor) {
            widths[c] = qMax(title, editor->sizeHint().width() + 8);
        } else if (column.checked) {
            widths[c] = title;
        } else if (column.fitText) {
            // Only the rows on the current page are measured, so a fitted column's width can
            // change from page to page.
            int widest = title;
            for (int r = 0; r < m_model->rowCount(); ++r)
                widest = qMax(widest, cellMetrics.horizontalAdvance(column.text(m_model->tableRow(r))) + titleRoom);
            widths[c] = widest;
        } else {
            shares[c] = 1;
            least[c] = minimumTextWidth;
        }
        fixedWidth += widths[c];
    }
    int totalShares = 0;
    for (int share : shares)
        totalShares += share;
    // Columns whose share would fall below their least width take that width and leave the
    // share; the rest is shared again among the others.
    int room = m_view->viewport()->width() - fixedWidth;
    bool settled = false;
    while (!settled && totalShares > 0) {
        settled = true;
        for (int c = 0; c < count; ++c) {
            // For example, with room 150 and shares text 1 and note 2, the note would get 100,
            // which is below 120, so it takes 120 and room drops to 30. The text would then get
            // 30, below 48, so it takes 48. The table ends up wider than the view and scrolls.
            if (shares[c] > 0 && room * shares[c] / totalShares < least[c]) {
                widths[c] = least[c];
                room -= least[c];
                totalShares -= shares[c];
                shares[c] = 0;
                settled = false;
            }
        }
    }
    int lastShared = -1;
    int given = 0;
    for (int c = 0; c < count; ++c) {
        if (shares[c] > 0) {
            // Integer division rounds each width down. For example, room 100 over three single
            // shares gives 33 each and leaves 1 pixel.
            widths[c] = room * shares[c] / totalShares;
            given += widths[c];
            lastShared = c;
        }
    }
    if (lastShared >= 0)
        widths[lastShared] += room - given; // the rounding's remainder, so the header fills the view
    for (int c = 0; c < count; ++c) {
        // Fixed mode keeps the header from resizing sections by itself. A width is set only when
        // it differs, which avoids needless relayout.
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        if (m_view->columnWidth(c) != widths[c])
            m_view->setColumnWidth(c, widths[c]);
    }
    // The horizontal scroll bar depends on the new widths, so the height is fitted after the
    // widths are set.
    fitHeight();
}

void LookupScreen::fitRows()
{
    // Rows are as tall as their text or their tallest editor (a note of several lines).
    for (int r = 0; r < m_model->rowCount(); ++r) {
        int height = rowHeight;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            // The editor's size hint plus 8 pixels sets the row height when it is taller than
            // rowHeight.
            if (QWidget *editor = m_view->indexWidget(m_model->index(r, c)))
                height = qMax(height, editor->sizeHint().height() + 8);
        }
        m_view->setRowHeight(r, height);
    }
    fitHeight();
}

void LookupScreen::fitHeight()
{
    // An empty table reserves emptyHeight for the label. Otherwise the vertical header's length is
    // the sum of all row heights.
    const int rows = m_model->rowCount() == 0 ? emptyHeight : m_view->verticalHeader()->length();
    int height = m_view->horizontalHeader()->sizeHint().height() + rows + 2 * m_view->frameWidth();
    // Room is added for the horizontal scroll bar only when the columns are wider than the
    // viewport. The vertical scroll bar is off, so every row must fit.
    if (m_view->horizontalHeader()->length() > m_view->viewport()->width() && m_view->horizontalScrollBar())
        height += m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setFixedHeight(height);
}

void LookupScreen::showPage()
{
    const size_t first = size_t(m_pager->firstIndex());
    // For example, with 25 rows, page 3 and pageSize 10, first is 20 and last is min(25,30)=25, so
    // 5 rows are shown. When first is not below last, the page is empty.
    const size_t last = qMin(m_shownRows.size(), first + size_t(m_pager->pageSize()));
    std::vector<qsizetype> page;
    if (first < last)
        page.assign(m_shownRows.begin() + qsizetype(first), m_shownRows.begin() + qsizetype(last));
    m_model->setContent(m_columns, std::move(page));
    m_empty->setVisible(m_model->rowCount() == 0);
    // Columns with their own widgets get one per row on the page (ten at most).
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const auto &make = m_model->column(c).editor;
        if (!make)
            continue;
        for (int r = 0; r < m_model->rowCount(); ++r) {
            // Editors are made anew on every showPage from the tool's values, and each is given
            // the table row index rather than its row on the page. setIndexWidget replaces the
            // editor that was there before.
            QWidget *editor = make(m_model->tableRow(r), m_view->viewport());
            m_view->setIndexWidget(m_model->index(r, c), editor);
        }
    }
    // fitColumns reads the editors just created, so the editors must exist before the widths are
    // computed.
    fitColumns();
    fitRows();
}

void LookupScreen::updateSuggestions(const QString &typed)
{
    QList<SuggestBox::Option> options;
    for (const KeySuggestion &s : keySuggestions(m_table, m_keyColumn, typed)) {
        options.append({s.value, s.label});
        // Suggestions stop at the number the box shows.
        if (options.size() >= SuggestBox::maxShown)
            break;
    }
    m_search->setSuggestions(options);
}

bool LookupScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keyField && event->type() == QEvent::FocusOut)
        keyColumnLeft(m_keyField->text());
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        m_empty->setGeometry(m_view->viewport()->rect());
        // Shared widths depend on the viewport width, so every resize refits them.
        fitColumns();
    }
    // The base result is returned, so the watched widgets still receive these events.
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
