#pragma once

#include <QByteArrayView>
#include <functional>

namespace tolvane {

class ZipArchive;

// Lists the cells of a package's first sheet straight from its part, without loading the
// workbook model: the part is scanned cell by cell and each entry kept as its UTF-8 text, so a
// sheet of millions of cells costs little more than the text of its listing. It gives the same
// entries as listCellContents over the loaded sheet.
class SheetCellReader {
public:
    // Hands every entry to `sink`, in order, once the whole sheet has been read; false (and no
    // entry handed over) when the package has something this reader leaves to the full reader.
    static bool read(ZipArchive &zip, const std::function<void(QByteArrayView entry)> &sink);
};

} // namespace tolvane
