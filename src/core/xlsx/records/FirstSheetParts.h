#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tolvane {

class ZipArchive;

// The number format of each cell format of a styles part, and its custom format codes.
struct SheetFormats {
    QList<int> numberFormatOf;
    QMap<int, QString> custom;

    // The format code of a cell format (its number format, built-in or custom; General else).
    QString code(int style) const;
    // Reads the styles part (nothing to read when the name is empty or the part is missing);
    // false when it is not well-formed XML or is damaged.
    bool read(ZipArchive &zip, const QString &partName);
};

// The parts that a package's first sheet is read from.
struct FirstSheetParts {
    QString sheetPart, stylesPart, sharedStringsPart;
    bool date1904 = false;

    // Finds the workbook part, its first sheet and the parts that sheet needs; none when the
    // package has something the scanning readers leave to the full reader.
    static std::optional<FirstSheetParts> locate(ZipArchive &zip);
};

} // namespace tolvane
