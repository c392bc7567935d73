#pragma once

#include "core/xlsx/model/StyleTable.h"
#include "core/xlsx/model/Worksheet.h"

#include <QByteArray>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace tolvane {

// Reads the rows and cells of a worksheet's <sheetData> into the model: by a streaming scan
// of the part's bytes where it can, else from a parsed tree. The counterpart of SheetDataWriter.
class SheetDataReader {
public:
    // What cell values are decoded against.
    struct Context {
        const std::vector<CellValue> &sharedStrings;
        const StyleTable &styles;
        bool date1904 = false;
    };

    // Scans the <sheetData> of the worksheet part `data` into `sheet` and cuts it out of
    // `data`, so that a tree of the rest holds only the settings. False, with the sheet's
    // rows cleared and `data` unchanged, when the part is left to readTree.
    static bool scan(Worksheet &sheet, QByteArray &data, const Context &context);
    // Reads a parsed <sheetData> element into `sheet`.
    static void readTree(Worksheet &sheet, const pugi::xml_node &sheetData, const Context &context);
    // The value of a cell from its type, <v> text (null when absent), style and <is> element;
    // a number whose format is a date or time format becomes a date.
    static CellValue valueOf(std::string_view type, const std::string_view *value, int style,
                             const pugi::xml_node &inlineNode, const Context &context);
};

} // namespace tolvane
