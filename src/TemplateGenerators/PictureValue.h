#pragma once

#include <QByteArray>
#include <QString>

namespace tolvane {

// A picture that stands in a record in place of a cell value: the bytes as the spreadsheet
// stores them, the type the document declares for them, and the size it is shown at.
struct PictureValue {
    QByteArray bytes;
    QString declaredType = QStringLiteral("image/jpeg");
    int width = 120;  // pixels
    int height = 120; // pixels
    bool operator==(const PictureValue &) const = default;
};

} // namespace tolvane
