/*
 * Lists a dropped workbook's sheet names as text in a paste dialog and renames the sheets from the
 * text pasted back. Dropping a file loads it, builds the listing text and runs a first rename with
 * that text, all on a worker. Accepting the dialog reruns the rename on the kept bytes.
 * showOutcome reports errors, fills the table with the number, current name and new name of each
 * sheet, and stores any renamed bytes as the export result.
 */
#include "ExcelFileTools/screens/WorksheetRename.h"

#include "ExcelFileTools/screens/SheetTable.h"
#include "core/table/ParsePastedTable.h"
#include "core/xlsx/model/Workbook.h"
#include "host/ClipboardService.h"
#include "ui/MessageService.h"
#include "ui/PasteTableDialog.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// What adding a file gives: the list text and the first (empty) rename.
struct Added {
    QString text;
    RenameOutcome outcome;
};

} // namespace

WorksheetRename::WorksheetRename(Services &services, QWidget *parent)
    : WorkbookToolScreen(services, u"注意：只支持 xlsx 格式文件"_s, false, parent, new QPushButton(u"工作表名数据"_s))
{
    setObjectName(u"WorksheetRename"_s);
    // This finds the note-row button that the base constructor took in, because it is the first
    // QPushButton found. It must therefore run before addLargeButton adds other buttons.
    m_namesButton = findChild<QPushButton *>();
    m_namesButton->setObjectName(u"namesButton"_s);
    m_namesButton->setProperty("primary", true);
    m_export = addLargeButton(u"点击导出"_s, u"exportButton"_s, true);
    m_previewButton = addLargeButton(u"预览结果"_s, u"previewButton"_s, false);
    m_table = makeSheetTable(sheetNameTitles(), this);
    body()->addWidget(m_table);

    m_dialog = new PasteTableDialog(this, u"工作表名数据"_s, PasteTableDialog::defaultPlaceholder());
    m_dialog->setObjectName(u"namesDialog"_s);
    // The tall "复制内容" button stands beside the text box.
    QPlainTextEdit *box = m_dialog->textBox();
    QVBoxLayout *content = m_dialog->contentLayout();
    // The text box is reinserted at its old index inside a row with the copy button, so the
    // dialog's other parts keep their order.
    const int at = content->indexOf(box);
    content->removeWidget(box);
    auto *row = new QHBoxLayout;
    row->addWidget(box, 1);
    m_copy = new QPushButton(u"复制内容"_s, m_dialog);
    m_copy->setObjectName(u"copyButton"_s);
    m_copy->setProperty("primary", true);
    // Matches the box's height at this moment; it is not updated if the box is resized later.
    m_copy->setFixedHeight(box->height());
    row->addWidget(m_copy);
    content->insertLayout(at, row);

    connect(m_namesButton, &QPushButton::clicked, this, [this] {
        m_dialog->open();
        m_dialog->textBox()->setFocus();
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // Copies the dialog's current text, which after a drop is the new file's listing unless
        // the user has edited it.
        this->services().clipboard->writeText(m_dialog->text());
        this->services().messages->success(u"复制成功"_s);
    });
    connect(m_dialog, &PasteTableDialog::accepted, this, &WorksheetRename::applyNames);
    connect(m_export, &QPushButton::clicked, this, &WorksheetRename::exportClicked);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openPreview(m_result.value_or(QByteArray())); });
    updateButtons();
}

void WorksheetRename::updateButtons()
{
    const bool ready = !isBusy() && !m_bytes.isEmpty();
    m_export->setEnabled(ready);
    m_previewButton->setEnabled(ready);
}

void WorksheetRename::takeFile(const QString &, const QByteArray &bytes)
{
    using Built = Result<Added>;
    runJob<Built>(
        [bytes](const ToolProgress &) -> Built {
            auto workbook = loadWorkbook(bytes);
            if (!workbook)
                return std::unexpected(workbook.error());
            Added added;
            added.text = sheetNameRowsText(sheetNameRows(*workbook));
            auto outcome = renameSheets(bytes, parsePastedTable(added.text));
            if (!outcome)
                return std::unexpected(outcome.error());
            added.outcome = std::move(*outcome);
            return added;
        },
        [this, bytes](Built added) {
            // Any failure, whether in loading or in renaming, shows the unreadable message and
            // keeps the previous file and dialog text.
            if (!added) {
                services().messages->error(unreadableText());
                return;
            }
            m_bytes = bytes;
            // Overwrites anything typed in the dialog with the new file's listing.
            m_dialog->setText(added->text);
            updateButtons();
            showOutcome(added->outcome);
        });
}

void WorksheetRename::applyNames()
{
    const QString text = m_dialog->text();
    if (m_bytes.isEmpty())
        return; // the text is kept for the file to come
    // The result is reset to the unrenamed bytes before the job. If this batch is refused or
    // fails, export gives the file with its original names.
    m_result = m_bytes;
    using Built = Result<RenameOutcome>;
    runJob<Built>([bytes = m_bytes, text](const ToolProgress &) { return renameSheets(bytes, parsePastedTable(text)); },
                  [this](Built outcome) {
                      if (!outcome) {
                          services().messages->error(u"修改失败："_s + outcome.error().message);
                          return;
                      }
                      showOutcome(*outcome);
                  });
}

void WorksheetRename::showOutcome(const RenameOutcome &outcome)
{
    for (const QString &e : outcome.errors)
        services().messages->error(e);
    // A refused batch renames nothing: the table shows the names the export keeps.
    QList<QStringList> rows;
    for (const SheetNameRow &r : outcome.rows)
        rows.append({QString::number(r.number), r.current, outcome.bytes ? r.renamed : r.current});
    fillSheetTable(m_table, rows);
    if (outcome.bytes) {
        m_result = *outcome.bytes;
        services().messages->success(u"修改成功"_s);
    }
}

void WorksheetRename::exportClicked()
{
    if (!m_result) {
        services().messages->error(noResultText());
        return;
    }
    exportResult(services(), *m_result, u"工作表名批量修改.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
}

} // namespace tolvane
