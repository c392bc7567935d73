#pragma once

#include "core/text/Error.h"
#include "core/xlsx/display/SheetDisplay.h"
#include "core/xlsx/model/Worksheet.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace tolvane {

// A workbook made ready for the read-only preview: the workbook loaded from bytes and a
// display for each of its sheets, in tab order, hidden sheets included. Made on a worker,
// then used on the UI thread only.
class PreviewWorkbook {
public:
    // Loads the bytes of an .xlsx workbook and prepares every sheet's display.
    static Result<std::shared_ptr<const PreviewWorkbook>> load(const QByteArray &bytes);
    // Prepares every sheet's display of a workbook already in memory.
    static std::shared_ptr<const PreviewWorkbook> fromWorkbook(Workbook workbook);

    // The number of sheets.
    int sheetCount() const { return int(m_displays.size()); }
    // The name of the sheet at a tab position.
    QString sheetName(int position) const;
    // The state (visible, hidden, very hidden) of the sheet at a tab position.
    SheetState sheetState(int position) const;
    // The display of the sheet at a tab position (null when out of range); it keeps the
    // whole workbook alive.
    std::shared_ptr<const SheetDisplay> sheet(int position) const;
    // The loaded workbook.
    const Workbook &workbook() const { return *m_workbook; }

private:
    PreviewWorkbook() = default;
    std::unique_ptr<Workbook> m_workbook;
    std::vector<std::unique_ptr<SheetDisplay>> m_displays;
    std::weak_ptr<const PreviewWorkbook> m_self;
};

} // namespace tolvane
