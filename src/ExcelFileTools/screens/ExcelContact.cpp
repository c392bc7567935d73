/*
 * Collects xlsx workbooks on the merge screen, lists them with their sheet names and exports them
 * merged into one workbook. takeFile queues each file in m_pending and defers loadPending, which
 * hands the whole queue to one background job that reads sheet names. The finishing callback drops
 * unreadable files and repeated names, appends the rest to m_files, rebuilds the table and checks
 * the queue again. Export passes the bytes of m_files in list order to mergeWorkbooks in a job and
 * then also drains the queue. refreshTable rebuilds every row from m_files and updates the export
 * button, so each change to m_files goes through it.
 */
#include "ExcelFileTools/screens/ExcelContact.h"

#include "ui/Theme.h"

#include "ExcelFileTools/WorkbookMerge.h"
#include "ExcelFileTools/WorkbookToolTexts.h"
#include "core/xlsx/model/LoadedWorkbook.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A file of one pick or drop, loaded: its sheet names, or nothing when it is not a workbook.
struct LoadedFile {
    QString fileName;
    QByteArray bytes;
    // Filled from the loaded workbook's sheetNames, or std::nullopt when LoadedWorkbook::load
    // failed, which the finishing callback reports as unreadable.
    std::optional<QStringList> sheetNames;
};

} // namespace

ExcelContact::ExcelContact(Services &services, QWidget *parent)
    : WorkbookToolScreen(services, u"注意：只支持 xlsx 格式文件"_s, true, parent)
{
    setObjectName(u"ExcelContact"_s);
    m_clear = addLargeButton(u"清空全部"_s, u"clearButton"_s, false);
    m_export = addLargeButton(u"点击导出"_s, u"exportButton"_s, true);
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(u"fileTable"_s);
    m_table->setHorizontalHeaderLabels({u"文件名"_s, u"表名"_s, u"编辑"_s});
    // The table is for display only: removal goes through each row's button, not through editing
    // or selection.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    // Column 2 holds only the delete button, so it keeps a fixed 160 pixels while the name and
    // sheet columns share the rest.
    m_table->setColumnWidth(2, 160);
    m_table->setMinimumHeight(240);
    body()->addWidget(m_table);

    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Only listed files are dropped; files still waiting in m_pending are loaded and listed
        // afterwards.
        m_files.clear();
        refreshTable();
        this->services().messages->success(u"清空成功"_s);
    });
    connect(m_export, &QPushButton::clicked, this, &ExcelContact::exportClicked);
    updateButtons();
}

void ExcelContact::updateButtons()
{
    // Export needs at least one listed file and no running job.
    m_export->setEnabled(!isBusy() && !m_files.isEmpty());
}

void ExcelContact::takeFile(const QString &fileName, const QByteArray &bytes)
{
    // The files of one pick or drop arrive one after another; they are loaded together, in
    // the order given, after any work that is running.
    m_pending.append({fileName, bytes});
    // The zero-delay shot runs after the current event, when the rest of the pick or drop has been
    // appended, so one job takes them all; later shots find m_pending empty and return.
    QTimer::singleShot(0, this, &ExcelContact::loadPending);
}

void ExcelContact::loadPending()
{
    if (isBusy() || m_pending.isEmpty())
        return; // the running job looks again when it ends
    // std::exchange empties m_pending at once, so files arriving while the job runs form the next
    // batch.
    const auto pending = std::exchange(m_pending, {});
    using Loaded = QList<LoadedFile>;
    runJob<Loaded>(
        [pending](const ToolProgress &progress) {
            Loaded out;
            for (const auto &[name, bytes] : pending) {
                auto loaded = LoadedWorkbook::load(bytes, name);
                out.append({name, bytes, loaded ? std::optional<QStringList>(loaded->sheetNames) : std::nullopt});
                // Reports after each file, e.g. 2 of 5 once the second file is loaded.
                reportProgress(progress, int(out.size()), int(pending.size()));
            }
            return out;
        },
        [this](Loaded files) {
            for (const LoadedFile &f : files) {
                if (!f.sheetNames) {
                    services().messages->error(unreadableText() + u"："_s + f.fileName);
                    continue;
                }
                // Names are compared exactly against files already listed, including earlier files
                // of this batch, so the first file of a name stays and any later one is warned
                // about and skipped.
                const bool taken = std::any_of(m_files.begin(), m_files.end(),
                                               [&](const Entry &e) { return e.fileName == f.fileName; });
                if (taken) {
                    services().messages->warning(duplicateFileNameText(f.fileName));
                    continue;
                }
                m_files.append({f.fileName, f.bytes, *f.sheetNames});
            }
            refreshTable();
            // Files queued while this job ran were not started, because loadPending returned while
            // busy; this picks them up.
            loadPending();
        });
}

void ExcelContact::removeFile(const QString &fileName)
{
    // Erase-remove drops every entry of that name; loadPending keeps names unique in m_files, so
    // at most one goes.
    m_files.erase(
        std::remove_if(m_files.begin(), m_files.end(), [&](const Entry &e) { return e.fileName == fileName; }),
        m_files.end());
    refreshTable();
    services().messages->success(u"删除成功"_s);
}

void ExcelContact::refreshTable()
{
    // The row count follows m_files and every row is then overwritten with new items and a new
    // button cell.
    m_table->setRowCount(int(m_files.size()));
    for (int r = 0; r < m_files.size(); ++r) {
        const Entry &e = m_files[r];
        m_table->setItem(r, 0, new QTableWidgetItem(e.fileName));
        QStringList bullets;
        // One bullet line per sheet in tab order, e.g. sheets A and B give "• A" and "• B" on two
        // lines; resizeRowsToContents below makes the row tall enough.
        for (const QString &n : e.sheetNames)
            bullets << u"• "_s + n;
        m_table->setItem(r, 1, new QTableWidgetItem(bullets.join(u'\n')));
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *remove = new QPushButton(u"删除"_s, cell);
        remove->setObjectName(u"deleteButton"_s);
        remove->setProperty("danger", true);
        remove->setStyleSheet(u"QPushButton { border-radius: 3px; padding: 3px 12px; }"_s);
        layout->addWidget(remove, 0, Qt::AlignCenter);
        m_table->setCellWidget(r, 2, cell);
        // The button captures the name, not the row, so a click removes the right file even after
        // rows have shifted.
        const QString name = e.fileName;
        connect(remove, &QPushButton::clicked, this, [this, name] {
            // The table is rebuilt by the removal: leave the button's click first.
            QTimer::singleShot(0, this, [this, name] { removeFile(name); });
        });
    }
    m_table->resizeRowsToContents();
    updateButtons();
}

void ExcelContact::exportClicked()
{
    if (m_files.isEmpty())
        return;
    QList<QByteArray> files;
    // The bytes go to the merge in list order, so the table's order is the order of the merged
    // workbooks.
    for (const Entry &e : m_files)
        files.append(e.bytes);
    runJob<Result<WorkbookMergeResult>>(
        [files](const ToolProgress &progress) { return mergeWorkbooks(files, progress); },
        [this](Result<WorkbookMergeResult> merged) {
            if (!merged) {
                services().messages->error(u"导出失败："_s + merged.error().message);
            } else {
                // Merge warnings are shown before the save, and do not stop it.
                for (const QString &w : merged->warnings)
                    services().messages->warning(w);
                exportResult(services(), merged->bytes, u"工作簿合并.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
            }
            // Files dropped during the merge waited in m_pending; they are loaded now.
            loadPending();
        });
}

} // namespace tolvane
