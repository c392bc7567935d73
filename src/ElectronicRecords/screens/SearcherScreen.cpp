/*
 * Drives the records search screen. On its first show it reads the saved index in the background,
 * and if the index cannot be read it rebuilds it from the library instead; the "更新数据" button
 * rebuilds it on demand. Each index that loads replaces m_rows and m_keys. applyFilter then turns
 * the search text into m_filtered, a list of positions in m_rows, and showPage gives the table the
 * pager's slice of those positions as pointers into m_rows. Hovering a page reads and decodes it
 * off the UI thread for the preview bubble through m_previewJob; clicking a page reads its raw
 * bytes and hands them to the save dialog.
 */
#include "ElectronicRecords/screens/SearcherScreen.h"

#include "ElectronicRecords/RecordsIndexFile.h"
#include "ElectronicRecords/ScanFiling.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/screens/PreviewBubble.h"
#include "ElectronicRecords/screens/RecordsTable.h"
#include "ui/FlowLayout.h"
#include "ui/Pager.h"
#include "ui/SuggestBox.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"
#include "core/async/RunInBackground.h"
#include "ui/Spinner.h"
#include "host/FileService.h"

#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// What reading or rebuilding the index gave, with the owners' search keys.
struct LoadedIndex {
    // Failed is the default, so a result built by indexOrFailure, or by a rebuild that did not
    // succeed, reports Failed unless a branch sets Loaded.
    enum class Status { Loaded, Unreadable, Invalid, Failed } status = Status::Failed;
    RecordsIndex index;
    KeyedNames keys;
    QString message;
    // Entries of the library that could not be named (a rebuild only).
    QString skippedWarning;
};

// The index a job gave, or a failure carrying the error of a job cut short.
LoadedIndex indexOrFailure(const Result<LoadedIndex> &result)
{
    // A job that ends without a value carries only its error message here, so the callers' switch
    // treats it like any other failure.
    if (result)
        return *result;
    LoadedIndex failed;
    failed.message = result.error().message;
    return failed;
}

// The names are listed in index order, so the positions that KeyedNames::filter returns can be
// used directly as indexes into m_rows in showPage.
KeyedNames keysOf(const RecordsIndex &index)
{
    QStringList names;
    names.reserve(index.size());
    for (const OwnerRecords &owner : index)
        names << owner.name;
    return KeyedNames::fromNames(names);
}

LoadedIndex loadIndex(const QString &resourceDir)
{
    LoadedIndex out;
    RecordsIndexLoad load = loadRecordsIndex(resourceDir);
    // Each of the three load statuses maps to the status of the same name.
    switch (load.status) {
    case RecordsIndexLoad::Status::Loaded: out.status = LoadedIndex::Status::Loaded; break;
    case RecordsIndexLoad::Status::Unreadable: out.status = LoadedIndex::Status::Unreadable; break;
    case RecordsIndexLoad::Status::Invalid: out.status = LoadedIndex::Status::Invalid; break;
    }
    // The index and message are kept whatever the status; the callers use the index only when the
    // status is Loaded.
    out.index = std::move(load.index);
    out.keys = keysOf(out.index);
    out.message = load.message;
    return out;
}

LoadedIndex rebuildIndex(const QString &resourceDir, const QStringList &types)
{
    LoadedIndex out;
    SkippedNames skipped;
    Result<RecordsIndex> rebuilt = rebuildRecordsIndex(resourceDir, types, &skipped);
    // The warning is taken before the result is checked, so a failed rebuild still carries it, but
    // updateData shows it only after a success.
    out.skippedWarning = skipped.warning();
    if (!rebuilt) {
        out.message = rebuilt.error().message;
        return out;
    }
    out.status = LoadedIndex::Status::Loaded;
    out.index = std::move(*rebuilt);
    out.keys = keysOf(out.index);
    return out;
}

// A library page as read for a preview or a copy.
struct ReadPage {
    bool read = false;
    QByteArray bytes;
    QImage image;
};

// read stays false when the page path cannot be resolved or the file cannot be opened. Only the
// preview passes decode; the copy keeps the raw bytes. If the bytes are not a decodable image,
// image stays null while read is true.
ReadPage readPage(const QString &resourceDir, const QString &owner, const QString &type, const QString &file,
                  bool decode)
{
    ReadPage out;
    const Result<QString> path = libraryPagePath(resourceDir, owner, type, file);
    if (!path)
        return out;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    out.bytes = f.readAll();
    out.read = true;
    if (decode)
        out.image = QImage::fromData(out.bytes);
    return out;
}

} // namespace

SearcherScreen::SearcherScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_resourceDir(services.files->resourceDir())
{
    setObjectName(u"searcher"_s);
    // The columns are those in force now; the reload only serves later screens.
    services.scanTypes->reloadScanImageTypies(m_resourceDir);
    m_typeColumns = services.scanTypes->scanImageTypies();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 8);
    layout->setSpacing(12);

    auto *toolbar = new QWidget(this);
    auto *flow = new FlowLayout(toolbar, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    m_update = new QPushButton(u"更新数据"_s, toolbar);
    m_update->setObjectName(u"updateData"_s);
    m_update->setProperty("primary", true);
    connect(m_update, &QPushButton::clicked, this, &SearcherScreen::updateData);
    flow->addWidget(m_update);
    m_search = new SuggestBox(toolbar);
    m_search->setObjectName(u"recordsQuery"_s);
    m_search->setPlaceholderText(u"输入并查找"_s);
    m_search->setFixedWidth(300);
    // Suggestions are computed only on textEdited, which fires when the user types. The filter
    // follows textChanged, so text set by picking a suggestion also filters the rows.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        QList<SuggestBox::Option> options;
        for (const KeySuggestion &s : m_keys.suggestions(text))
            options.append({s.value, s.label});
        m_search->setSuggestions(options);
    });
    connect(m_search, &QLineEdit::textChanged, this, &SearcherScreen::applyFilter);
    flow->addWidget(m_search);
    layout->addWidget(toolbar);

    m_updateSpin = Spinner::iconOf(m_update, Qt::white);

    // The table's columns come from m_typeColumns, the snapshot taken just above.
    m_table = new RecordsTable(m_typeColumns, this);
    layout->addWidget(m_table, 1);
    connect(m_table, &RecordsTable::pageHovered, this, &SearcherScreen::previewPage);
    connect(m_table, &RecordsTable::pageLeft, this, [this] {
        if (m_preview)
            m_preview->closeSoon();
    });
    connect(m_table, &RecordsTable::pageClicked, this, &SearcherScreen::saveCopy);

    m_pager = new Pager(this, initialPageSize);
    m_pager->setPageSizes(recordsPageSizes(initialPageSize));
    // The list of page sizes is rebuilt from the current size on every pager change before the
    // page is drawn.
    connect(m_pager, &Pager::changed, this, [this] {
        m_pager->setPageSizes(recordsPageSizes(m_pager->pageSize()));
        showPage();
    });
    layout->addWidget(m_pager);

    // A type taken off the list empties its column at once.
    connect(services.scanTypes, &ScanImageTypesStore::scanImageTypiesChanged, this, &SearcherScreen::showPage);
    // m_filtered is still empty here, so this draws an empty table until the index arrives.
    showPage();
}

void SearcherScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadedOnce)
        return;
    // The flag is set before the job starts, so showing the screen again while the read is running
    // does not start a second read.
    m_loadedOnce = true;
    // The directory is copied so the background lambda does not touch the widget.
    const QString resourceDir = m_resourceDir;
    runInBackground(
        this, [resourceDir] { return loadIndex(resourceDir); },
        [this](const Result<LoadedIndex> &result) {
            const LoadedIndex loaded = indexOrFailure(result);
            switch (loaded.status) {
            case LoadedIndex::Status::Loaded: setRows(loaded.index, loaded.keys); break;
            // An index that cannot be read is rebuilt straight away. An Invalid or Failed result
            // leaves the table empty, and indexRead is emitted in every case.
            case LoadedIndex::Status::Unreadable: updateData(); break;
            case LoadedIndex::Status::Invalid:
            case LoadedIndex::Status::Failed: break; // empty until "更新数据"
            }
            Q_EMIT indexRead();
        });
}

void SearcherScreen::hideEvent(QHideEvent *event)
{
    // The bubble lives on the window: it must not stay over another tab.
    if (m_preview)
        m_preview->hide();
    QWidget::hideEvent(event);
}

void SearcherScreen::setUpdating(bool updating)
{
    m_updating = updating;
    m_update->setEnabled(!updating);
    m_updateSpin->setSpinning(updating);
}

void SearcherScreen::updateData()
{
    // This guard stops a second rebuild from starting while one runs; the button is also disabled
    // by setUpdating.
    if (m_updating)
        return;
    setUpdating(true);
    const QString resourceDir = m_resourceDir;
    // The rebuild uses the type list in force now, which may differ from m_typeColumns.
    const QStringList types = m_services.scanTypes->scanImageTypies();
    runInBackground(
        this, [resourceDir, types] { return rebuildIndex(resourceDir, types); },
        [this](const Result<LoadedIndex> &result) {
            const LoadedIndex rebuilt = indexOrFailure(result);
            // The button is enabled again before any message is shown, on both success and
            // failure.
            setUpdating(false);
            if (rebuilt.status == LoadedIndex::Status::Loaded) {
                setRows(rebuilt.index, rebuilt.keys);
                m_services.messages->success(u"更新成功"_s);
                if (!rebuilt.skippedWarning.isEmpty())
                    m_services.messages->warning(rebuilt.skippedWarning);
            } else {
                m_services.messages->error(u"更新失败："_s + rebuilt.message);
            }
            Q_EMIT updateFinished();
        });
}

void SearcherScreen::setRows(const RecordsIndex &rows, const KeyedNames &keys)
{
    // The index and keys are copied. applyFilter then redraws the table, so the pointers the table
    // holds into the old m_rows are replaced right after m_rows changes.
    m_rows = rows;
    m_keys = keys;
    applyFilter();
    Q_EMIT rowsLoaded();
}

void SearcherScreen::applyFilter()
{
    m_filtered = m_keys.filter(m_search->text());
    // setTotal runs outside the blocker, so its signals still reach listeners.
    m_pager->setTotal(m_filtered.size());
    // Any changed signal from going back to page 1 is blocked, so the pager lambda does not also
    // call showPage; the page is drawn once, directly below.
    const QSignalBlocker block(m_pager);
    m_pager->setPage(1);
    showPage();
}

void SearcherScreen::showPage()
{
    QList<const OwnerRecords *> page;
    const qsizetype first = m_pager->firstIndex();
    // The end is clamped to the filtered count. For example, with 12 filtered rows, a page size of
    // 5 and a first index of 10, end is min(12, 15) = 12, which gives 2 rows.
    const qsizetype end = qMin<qsizetype>(m_filtered.size(), first + m_pager->pageSize());
    for (qsizetype i = first; i < end; ++i)
        page.append(&m_rows[m_filtered[i]]);
    // The current type list goes with the rows on every redraw.
    m_table->setRows(page, m_services.scanTypes->scanImageTypies());
}

QStringList SearcherScreen::shownOwners() const
{
    return m_table->shownOwners();
}

void SearcherScreen::previewPage(const QString &owner, const QString &type, const QString &file)
{
    // The bubble is created on the first preview and reused afterwards. It opens at the pointer
    // before the page is read.
    if (!m_preview)
        m_preview = new PreviewBubble(this);
    m_preview->openAt(QCursor::pos());
    const QString resourceDir = m_resourceDir;
    // When another page is being previewed by then, this one is dropped.
    m_previewJob.run(
        this, [resourceDir, owner, type, file] { return readPage(resourceDir, owner, type, file, true); },
        [this](const Result<ReadPage> &page) {
            if (!page) {
                m_services.messages->error(m_previewJob.failureText(page.error()));
                m_preview->hide();
            } else if (!page->read) {
                m_services.messages->error(u"预览失败，请点击更新数据后再试"_s);
                m_preview->hide();
            } else {
                m_preview->setImage(page->image);
            }
            Q_EMIT previewLoaded();
        });
}

void SearcherScreen::saveCopy(const QString &owner, const QString &type, const QString &file)
{
    // Any open preview is hidden before the save flow begins.
    if (m_preview)
        m_preview->hide();
    const QString resourceDir = m_resourceDir;
    // A plain background job is used here instead of m_previewJob, so each click gets its own save
    // flow. The owner, type and file are captured again to name the copy.
    runInBackground(
        this, [resourceDir, owner, type, file] { return readPage(resourceDir, owner, type, file, false); },
        [this, owner, type, file](const Result<ReadPage> &page) {
            if (!page) {
                m_services.messages->error(u"下载失败："_s + page.error().message);
            } else if (!page->read) {
                m_services.messages->error(u"下载失败，请点击更新数据后再试"_s);
            } else {
                SaveFileOptions options;
                options.fileName = libraryCopyName(owner, type, file);
                options.filters = {{u"image"_s, {u"jpeg"_s, u"jpg"_s, u"png"_s}}};
                options.title = u"导出文件"_s;
                // The bytes are saved as read, without decoding.
                saveFile(m_services, page->bytes, options);
            }
            Q_EMIT copyFinished();
        });
}

} // namespace tolvane
