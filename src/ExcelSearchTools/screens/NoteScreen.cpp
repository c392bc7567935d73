/*
 * Keeps one optional note per pasted row and shows it as an editable, auto-growing text box in an
 * extra column. Pasting rebuilds both the table and the notes, so the note list always has one
 * entry per table row. The boxes write into that list as the user types. Export works on copies of
 * the table and notes taken when the export starts.
 */
#include "ExcelSearchTools/screens/NoteScreen.h"

#include "ExcelSearchTools/LookupExport.h"
#include "ExcelSearchTools/LookupTools.h"
#include "core/table/SearchKey.h"
#include "ExcelSearchTools/screens/LookupTableView.h"
#include "ui/PasteTableDialog.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A text box that is as tall as its lines.
class GrowingTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // The height follows the paragraph count, since wrapping is off: with 3 lines and a line
    // spacing of 17 that is 17 × 3 + 14 = 65 pixels.
    QSize sizeHint() const override
    {
        const int lines = qMax(1, document()->blockCount());
        return {200, fontMetrics().lineSpacing() * lines + 14};
    }
};

} // namespace

NoteScreen::NoteScreen(Services &services, QWidget *parent) : LookupScreen(services, parent)
{
    setObjectName(u"note"_s);
    // The init-captures copy the table and notes, so edits made during a running export don't
    // reach it.
    addExportButton(
        [this] { return ExportJob([table = table(), notes = m_notes] { return noteExport(table, notes); }); },
        u"表格备注.xlsx"_s);
}

void NoteScreen::pasteConfirmed()
{
    parseIntoTable(pasteDialog()->text());
    // This must follow the parse: rows index the notes vector unchecked in refresh and makeBox, so
    // its size has to match the new table.
    m_notes = initialNotes(table());
    refresh();
}

void NoteScreen::refresh()
{
    LookupTableModel::Column notes{kNoteColumn.toString(), {}};
    // A row without a note shows as empty text.
    notes.text = [this](qsizetype row) { return m_notes[size_t(row)].value_or(QString()); };
    notes.editor = [this](qsizetype row, QWidget *parent) { return makeBox(row, parent); };
    showRows(pastedColumnsWith(std::move(notes)), filterRowsByKey(table(), query()));
}

QWidget *NoteScreen::makeBox(qsizetype row, QWidget *parent)
{
    auto *box = new GrowingTextBox(parent);
    box->setObjectName(u"noteBox"_s);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the next row's note (a note has no use for tab characters).
    box->setTabChangesFocus(true);
    // The text is set before the signal is connected, so filling the box doesn't store the note
    // again or flag unsaved work.
    box->setPlainText(m_notes[size_t(row)].value_or(QString()));
    connect(box, &QPlainTextEdit::textChanged, this, [this, box, row] {
        setNote(row, box->toPlainText());
        // updateGeometry makes the view read the new sizeHint, and fitRows then resizes the rows
        // to the new line count.
        box->updateGeometry();
        fitRows();
    });
    return box;
}

void NoteScreen::setNote(qsizetype row, const QString &note)
{
    // Rows outside the vector are ignored without a message.
    if (row >= 0 && size_t(row) < m_notes.size()) {
        m_notes[size_t(row)] = note;
        setUnsavedWork(true);
    }
}

} // namespace tolvane
