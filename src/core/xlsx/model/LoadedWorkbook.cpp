/*
 * Loads a workbook from bytes, keeping those bytes, the file name and each sheet name in the
 * workbook's sheet order, or passing on the load error.
 */
#include "core/xlsx/model/LoadedWorkbook.h"

namespace tolvane {

Result<LoadedWorkbook> LoadedWorkbook::load(QByteArray bytes, QString fileName)
{
    auto workbook = loadWorkbook(bytes);
    if (!workbook)
        return std::unexpected(workbook.error());
    LoadedWorkbook loaded{std::move(bytes), std::move(*workbook), std::move(fileName), {}};
    for (Worksheet *sheet : loaded.workbook.sheetsInOrder())
        loaded.sheetNames.append(sheet->name());
    return loaded;
}

} // namespace tolvane
