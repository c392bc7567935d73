#pragma once

#include "ExcelSearchTools/screens/LookupScreen.h"

#include <optional>

namespace tolvane {

// The notes tool: a growing text box per row in the column "备注", export with the notes.
class NoteScreen : public LookupScreen {
    Q_OBJECT
public:
    explicit NoteScreen(Services &services, QWidget *parent = nullptr);

    // The note of every table row (none until written or pasted).
    const std::vector<std::optional<QString>> &notes() const { return m_notes; }
    // Stores a row's note as typing into its box does.
    void setNote(qsizetype row, const QString &note);

protected:
    void pasteConfirmed() override;
    void refresh() override;

private:
    QWidget *makeBox(qsizetype row, QWidget *parent);
    std::vector<std::optional<QString>> m_notes;
};

} // namespace tolvane
