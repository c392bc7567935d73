#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace tolvane {

// A cell position: 1-based row and column.
struct CellAddress {
    int row = 0;
    int column = 0;
    bool operator==(const CellAddress &) const = default;

    // Parses "B12" or "$B$12" (letters A-Z in any case, 1 to 3 of them; row 1 to 1048576).
    static std::optional<CellAddress> parse(QStringView text);
    // The column letters of a 1-based column number: 1 → "A", 28 → "AB".
    static QString columnName(int column);
    // The column number of letters ("A" → 1), or 0 when they are not a column.
    static int columnNumber(QStringView letters);
    // The A1 form of this address.
    QString toString() const;

    // Largest row number of a worksheet.
    static constexpr int maxRow = 1048576;
    // Largest column number of a worksheet.
    static constexpr int maxColumn = 16384;
};

} // namespace tolvane
