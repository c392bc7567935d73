// The workbook readers over arbitrary bytes: the model (and a save of what it read, which must
// load again), the records and the cell listing.
#include "FuzzMain.h"

#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/records/TableRecords.h"

#include <cstdlib>

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    (void)readRecords(input);
    (void)listCellContents(input);
    auto workbook = loadWorkbook(input);
    if (!workbook)
        return;
    auto saved = saveWorkbook(*workbook, SaveOptions{true, 1});
    if (!saved || !loadWorkbook(*saved))
        std::abort(); // what we read we must be able to write, and read back
}
