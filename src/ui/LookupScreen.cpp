/*
 * Builds the lookup screen: a wrapping toolbar with a paste button, a search box with suggestions
 * and a key-column field, then a table with a pager below it. Pasted text is parsed into m_table
 * using the current key column. Each search change, key-column change or paste reruns the key
 * filter and shows page one of the matches. The model gets the columns and only the current page's
 * table rows. Export buttons run their job on a worker thread and save the bytes as xlsx.
 */
#include "ui/LookupScreen.h"

#include "core/table/ParsePastedTable.h"
#include "core/table/SearchKey.h"
#include "ui/FlowLayout.h"
#include "ui/Pager.h"
#include "ui/PasteTableDialog.h"
#include "ui/SuggestBox.h"

#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

LookupScreen::LookupScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_keyColumn(kDefaultKeyColumn.toString())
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
    m_keyField->installEventFilter(this);
    m_toolbar->addWidget(m_keyField);
    layout->addWidget(toolbarBox);

    m_model = new LookupTableModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(u"lookupTable"_s);
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setWordWrap(false);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(40);
    m_view->verticalHeader()->setMinimumSectionSize(40);
    m_view->horizontalHeader()->setMinimumSectionSize(80);
    m_view->horizontalHeader()->setDefaultSectionSize(140);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->setMinimumHeight(40 * pageSize + 44);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_view, 1);

    m_empty = new QLabel(u"暂无数据"_s, m_view->viewport());
    m_empty->setObjectName(u"emptyText"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(u"color: #909399;"_s);
    m_view->viewport()->installEventFilter(this);

    m_pager = new Pager(this, pageSize);
    layout->addWidget(m_pager);

    connect(m_pasteButton, &QPushButton::clicked, this, [this] {
        // The dialog is created once and reused, and its accepted connection is made only then, so
        // pasteConfirmed runs once per acceptance.
        if (!m_dialog) {
            m_dialog = new PasteTableDialog(this);
            connect(m_dialog, &PasteTableDialog::accepted, this, [this] { pasteConfirmed(); });
        }
        m_dialog->open();
        m_dialog->textBox()->setFocus();
    });
    // textChanged also fires when the text is set from code, but textEdited fires only on typing.
    // So both kinds of change refilter the table, and only typing rebuilds the suggestions.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_search, &QLineEdit::textEdited, this, &LookupScreen::updateSuggestions);
    connect(m_pager, &Pager::changed, this, &LookupScreen::showPage);
    // Starts with no columns and no rows, which shows the empty text.
    showRows({}, {});
}

void LookupScreen::addToolbarWidget(QWidget *widget)
{
    // Added widgets go into the toolbar box, so the flow layout wraps them together with the other
    // toolbar controls.
    widget->setParent(m_pasteButton->parentWidget());
    m_toolbar->addWidget(widget);
}

QPushButton *LookupScreen::addExportButton(std::function<ExportJob()> makeJob, const QString &defaultName)
{
    auto *button = new QPushButton(u"导出"_s, this);
    button->setObjectName(u"exportButton"_s);
    addToolbarWidget(button);
    connect(button, &QPushButton::clicked, this, [this, button, makeJob, defaultName] {
        // The button stays disabled until the job ends, so a second click can't start a parallel
        // export.
        button->setEnabled(false);
        auto *watcher = new QFutureWatcher<Result<QByteArray>>(this);
        connect(watcher, &QFutureWatcher<Result<QByteArray>>::finished, this, [this, watcher, button, defaultName] {
            watcher->deleteLater();
            button->setEnabled(true);
            const Result<QByteArray> bytes = watcher->result();
            if (!bytes) {
                m_services.messages->error(u"导出失败："_s + bytes.error().message);
                return;
            }
            exportResult(m_services, *bytes, defaultName, {u"xlsx"_s, {u"xlsx"_s}});
        });
        // makeJob runs here on the GUI thread to build the job; only the job it returns runs on
        // the thread pool.
        watcher->setFuture(QtConcurrent::run(makeJob()));
    });
    return button;
}

QString LookupScreen::query() const
{
    return m_search->text();
}

void LookupScreen::pasteConfirmed()
{
    // Without a dialog, the table is parsed from an empty string.
    parseIntoTable(m_dialog ? m_dialog->text() : QString());
    refresh();
}

void LookupScreen::keyColumnLeft(const QString &typed)
{
    // The key column that applyKeyColumn returns is also used by later pastes and suggestions.
    m_keyColumn = applyKeyColumn(m_table, typed);
    refresh();
}

void LookupScreen::refresh()
{
    showRows(pastedColumns(), filterRowsByKey(m_table, query()));
}

void LookupScreen::parseIntoTable(const QString &text)
{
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
    // A title already in the table replaces that column in place; a new title is appended at the
    // end.
    const qsizetype at = m_table.columnIndex(added.title);
    if (at >= 0)
        columns[at] = std::move(added);
    else
        columns.append(std::move(added));
    return columns;
}

void LookupScreen::showRows(QList<LookupTableModel::Column> columns, std::vector<qsizetype> rows, bool toFirstPage)
{
    // Titles are compared so that column widths are reset only when the columns change, which
    // keeps the widths the user dragged while filtering.
    const bool sameColumns = m_model->titles() == [&] {
        QStringList t;
        for (const auto &c : columns)
            t << c.title;
        return t;
    }();
    m_columns = std::move(columns);
    m_shownRows = std::move(rows);
    // Signals are blocked so that no changed signal from setPage or setTotal reaches showPage
    // before the rows are stored; showPage is called once below.
    m_pager->blockSignals(true);
    if (toFirstPage)
        m_pager->setPage(1);
    m_pager->setTotal(qsizetype(m_shownRows.size()));
    m_pager->blockSignals(false);
    showPage();
    if (!sameColumns) {
        m_view->horizontalHeader()->resizeSections(QHeaderView::Interactive);
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_view->setColumnWidth(c, 140);
    }
}

void LookupScreen::showPage()
{
    // With a page size of 10 and firstIndex 20 over 25 rows, the page holds rows 20 to 24. A first
    // index past the end gives an empty page.
    const size_t first = size_t(m_pager->firstIndex());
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
            // Editors are rebuilt for the page's rows each time a page is shown; setIndexWidget
            // replaces, and deletes, any widget set earlier at that index.
            QWidget *editor = make(m_model->tableRow(r), m_view->viewport());
            m_view->setIndexWidget(m_model->index(r, c), editor);
        }
    }
    m_view->resizeRowsToContents();
}

void LookupScreen::updateSuggestions(const QString &typed)
{
    QList<SuggestBox::Option> options;
    for (const KeySuggestion &s : keySuggestions(m_table, m_keyColumn, typed)) {
        options.append({s.value, s.label});
        if (options.size() >= SuggestBox::maxShown)
            break;
    }
    m_search->setSuggestions(options);
}

bool LookupScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The key column is applied when the field loses focus, not on every keystroke.
    if (watched == m_keyField && event->type() == QEvent::FocusOut)
        keyColumnLeft(m_keyField->text());
    // The empty label is a child of the viewport and is kept covering it, so its centred text
    // stays in the middle.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_empty->setGeometry(m_view->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
