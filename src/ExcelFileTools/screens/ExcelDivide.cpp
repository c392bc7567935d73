/*
 * Loads one xlsx workbook, lists its sheets numbered from 1, and exports one workbook per sheet
 * packed into a zip archive. takeFile reads the sheet names in a background job and only on
 * success replaces m_bytes and m_fileName, so a failed load keeps the earlier workbook and table.
 * exportClicked splits the kept bytes, zips the pieces that worked, reports each failed sheet and
 * each warning, and then offers the archive for saving.
 */
#include "ExcelFileTools/screens/ExcelDivide.h"

#include "ExcelFileTools/screens/SheetTable.h"
#include "core/xlsx/model/LoadedWorkbook.h"
#include "ui/FileDropArea.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// What a built split hands to the screen: the archive, the sheets that failed and the warnings.
struct DivideExport {
    // Starts as a failure with an empty message; it stays so when the split worked but gave no
    // entries, and the screen then shows no export error.
    Result<QByteArray> archive = fail(QString());
    QList<SplitFailure> failures;
    QStringList warnings;
};

} // namespace

ExcelDivide::ExcelDivide(Services &services, QWidget *parent)
    : WorkbookToolScreen(services, u"注意：只支持 xlsx 格式文件"_s, false, parent)
{
    setObjectName(u"ExcelDivide"_s);
    m_export = addLargeButton(u"点击导出"_s, u"exportButton"_s, true);
    m_table = makeSheetTable({u"序号"_s, u"表名"_s}, this);
    body()->addWidget(m_table);
    connect(m_export, &QPushButton::clicked, this, &ExcelDivide::exportClicked);
    updateButtons();
}

void ExcelDivide::updateButtons()
{
    // m_bytes stays empty until a workbook has been read, so export waits for one.
    m_export->setEnabled(!isBusy() && !m_bytes.isEmpty());
}

void ExcelDivide::takeFile(const QString &fileName, const QByteArray &bytes)
{
    using Names = Result<QStringList>;
    runJob<Names>(
        [bytes, fileName](const ToolProgress &) -> Names {
            auto loaded = LoadedWorkbook::load(bytes, fileName);
            // The error is returned unchanged, though the callback shows only the general
            // unreadable text.
            if (!loaded)
                return std::unexpected(loaded.error());
            return loaded->sheetNames;
        },
        [this, bytes, fileName](Names names) {
            if (!names) {
                services().messages->error(unreadableText());
                return;
            }
            // Assigned only after a successful read, so a bad file leaves the earlier workbook in
            // place.
            m_bytes = bytes;
            m_fileName = fileName;
            QList<QStringList> rows;
            // Rows are numbered from 1, e.g. sheets X and Y give rows (1, X) and (2, Y).
            for (int i = 0; i < names->size(); ++i)
                rows.append({QString::number(i + 1), names->at(i)});
            fillSheetTable(m_table, rows);
            updateButtons();
            services().messages->success(u"上传完成"_s);
        });
}

void ExcelDivide::exportClicked()
{
    if (m_bytes.isEmpty())
        return;
    runJob<DivideExport>(
        [bytes = m_bytes](const ToolProgress &progress) {
            DivideExport out;
            auto split = splitWorkbook(bytes, progress);
            if (!split) {
                out.archive = std::unexpected(split.error());
                return out;
            }
            out.failures = split->failures;
            out.warnings = split->warnings;
            // With no entries, e.g. when every sheet failed, archive keeps its empty-message
            // failure and only the failure messages are shown.
            if (!split->entries.isEmpty())
                out.archive = splitArchive(split->entries);
            return out;
        },
        [this](DivideExport out) {
            for (const SplitFailure &f : out.failures)
                services().messages->error(splitFailureText(f));
            for (const QString &w : out.warnings)
                services().messages->notify(MessageKind::Warning, u"警告"_s, w);
            if (!out.archive) {
                // The empty message marks the no-entries case, which needs no further error.
                if (!out.archive.error().message.isEmpty())
                    services().messages->error(u"导出失败："_s + out.archive.error().message);
                return;
            }
            exportResult(services(), *out.archive, u"工作簿拆分.zip"_s, FileFilter{u"zip"_s, {u"zip"_s}});
        });
}

} // namespace tolvane
