#pragma once

#include <QString>

namespace tolvane {

// An in-cell picture of the WPS cell-images part, shown by a cell through DISPIMG.
struct CellImage {
    QString name;           // "ID_" + upper-case letters and digits, unique in the workbook
    QString relationshipId; // "rId" + number, in the cell-images part's relationships
    QString target;         // image path relative to xl/, e.g. "media/image1.png"
    qint64 extentCx = 0;    // width in EMU
    qint64 extentCy = 0;    // height in EMU
    QString description;    // the picture's description (descr), "" when none
    bool operator==(const CellImage &) const = default;
};

} // namespace tolvane
