#pragma once

#include "core/xlsx/model/CellValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tolvane {

// A value taken by an extraction tool: a cell value written as it is, or a picture that
// becomes an in-cell picture of the result.
struct ExtractedValue {
    CellValue value;
    std::optional<QByteArray> picture;

    // A plain value.
    static ExtractedValue of(CellValue value) { return {std::move(value), std::nullopt}; }
    // A picture's bytes.
    static ExtractedValue ofPicture(QByteArray bytes) { return {CellValue(), std::move(bytes)}; }
};

// One row of an extraction result: (column title, value) pairs in column order.
struct ExtractedRecord {
    QList<std::pair<QString, ExtractedValue>> entries;
};

} // namespace tolvane
