// The JSON reader of the JSON-to-table converter over arbitrary text, with the table text and
// the records that the converter makes of what it accepts.
#include "FuzzMain.h"

#include "DataConverter/JsonData.h"
#include "DataConverter/JsonToTable.h"

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    const auto data = parseJsonData(QString::fromUtf8(input));
    if (!data)
        return;
    (void)jsonToTableText(*data);
    (void)jsonRecordSheets(*data, 0);
    (void)jsonRecordSheets(*data, 3);
}
