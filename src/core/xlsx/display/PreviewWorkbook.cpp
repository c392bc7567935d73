/*
 * Loads a workbook and pairs it with one SheetDisplay per sheet, in the order sheetsInOrder gives.
 * The object is only ever created through fromWorkbook and held by a shared_ptr to const. A weak
 * pointer to itself lets sheet() hand out display pointers that share ownership of the whole
 * object, so a display cannot outlive the workbook it reads from.
 */
#include "core/xlsx/display/PreviewWorkbook.h"

#include "core/xlsx/model/Workbook.h"

namespace tolvane {

Result<std::shared_ptr<const PreviewWorkbook>> PreviewWorkbook::load(const QByteArray &bytes)
{
    Result<Workbook> loaded = loadWorkbook(bytes);
    // A load failure is passed on unchanged.
    if (!loaded)
        return std::unexpected(loaded.error());
    return fromWorkbook(std::move(*loaded));
}

std::shared_ptr<const PreviewWorkbook> PreviewWorkbook::fromWorkbook(Workbook workbook)
{
    // The constructor is private, so std::make_shared cannot reach it and plain new is used.
    std::shared_ptr<PreviewWorkbook> out(new PreviewWorkbook);
    // The workbook lives on the heap so its address stays fixed while the displays, built from
    // references into it, exist.
    out->m_workbook = std::make_unique<Workbook>(std::move(workbook));
    for (Worksheet *sheet : out->m_workbook->sheetsInOrder())
        out->m_displays.push_back(std::make_unique<SheetDisplay>(*out->m_workbook, *sheet));
    // Set last, after the displays exist; sheet() locks it to share ownership.
    out->m_self = out;
    return out;
}

QString PreviewWorkbook::sheetName(int position) const
{
    const Worksheet *sheet = m_workbook->sheetAt(position);
    return sheet ? sheet->name() : QString();
}

SheetState PreviewWorkbook::sheetState(int position) const
{
    const Worksheet *sheet = m_workbook->sheetAt(position);
    return sheet ? sheet->state() : SheetState::Visible;
}

std::shared_ptr<const SheetDisplay> PreviewWorkbook::sheet(int position) const
{
    if (position < 0 || position >= sheetCount())
        return nullptr;
    std::shared_ptr<const PreviewWorkbook> self = m_self.lock();
    // Aliasing constructor: shares ownership of the PreviewWorkbook but points at the display.
    return std::shared_ptr<const SheetDisplay>(self, m_displays[size_t(position)].get());
}

} // namespace tolvane
