/*
 * Implements the mark tool: the pasted table plus a tick column "选择", whose ticks are kept in
 * m_marks by table row index. A paste rebuilds m_marks from the pasted ticks. refresh shows the
 * tick column in place of the pasted one or at the end. Each tick updates m_marks, flags unsaved
 * work and redraws the cells. With "标记变动反馈" ticked, each tick also sends a notification.
 */
#include "ExcelSearchTools/screens/MarkScreen.h"

#include "ExcelSearchTools/LookupExport.h"
#include "ExcelSearchTools/LookupTools.h"
#include "core/table/SearchKey.h"
#include "ui/PasteTableDialog.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

#include <QCheckBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane {

MarkScreen::MarkScreen(Services &services, QWidget *parent) : LookupScreen(services, parent)
{
    setObjectName(u"mark"_s);
    m_export = addExportButton(
        [this] { return ExportJob([table = table(), marks = m_marks] { return markExport(table, marks); }); },
        u"表格标记.xlsx"_s);
    m_feedback = new QCheckBox(u"标记变动反馈"_s, this);
    m_feedback->setObjectName(u"feedbackCheck"_s);
    m_feedback->setProperty("large", true);
    addToolbarWidget(m_feedback);
}

void MarkScreen::pasteConfirmed()
{
    parseIntoTable(pasteDialog()->text());
    // Marks are rebuilt after each paste so that their count matches the new table's rows.
    m_marks = initialMarks(table());
    refresh();
}

void MarkScreen::refresh()
{
    LookupTableModel::Column mark{kMarkColumn.toString(), {}};
    // The row given is a table row index, so it indexes m_marks directly.
    mark.checked = [this](qsizetype row) { return m_marks[size_t(row)]; };
    mark.setChecked = [this](qsizetype row, bool checked) { setMark(row, checked); };
    showRows(pastedColumnsWith(std::move(mark)), filterRowsByKey(table(), query()));
}

void MarkScreen::setMark(qsizetype row, bool marked)
{
    // A row outside m_marks is ignored.
    if (row < 0 || size_t(row) >= m_marks.size())
        return;
    m_marks[size_t(row)] = marked;
    setUnsavedWork(true);
    // Only the cells are redrawn; the page and the row list stay as they are.
    model()->refreshCells();
    if (m_feedback->isChecked()) {
        // The title names the row by its value in the key column.
        services().messages->notify(MessageKind::Info, notificationTitle(table(), keyColumn(), row),
                                    u"当前标记为："_s + (marked ? u"是"_s : u"否"_s));
    }
}

} // namespace tolvane
