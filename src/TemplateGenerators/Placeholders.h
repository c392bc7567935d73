#pragma once

#include "core/xlsx/model/CellValue.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace tolvane {

// Where a placeholder stands in a text: the whole "{name}" and the name between the braces.
struct PlaceholderSpan {
    qsizetype start = 0;  // index of the "{"
    qsizetype length = 0; // up to and including the "}"
    QString name;         // the text between the braces, untrimmed
};

// The placeholders of a text, left to right: a "{", at least one character that is not a line
// break, and the first "}" after them. A "{" without such a "}" on its line starts none.
QList<PlaceholderSpan> findPlaceholders(QStringView text);

// True when the text holds at least one placeholder.
bool hasPlaceholder(QStringView text);

// The text with every placeholder replaced by `valueOf(name)`; a missing value gives "".
QString fillPlaceholders(QStringView text, const std::function<std::optional<QString>(const QString &)> &valueOf);

// The value a cell gets for a filled text: a number when the whole text is an optional "-",
// ASCII digits and optionally "." and more ASCII digits, and it has at most 15 significant
// digits (more would not survive as a number); otherwise the text itself.
CellValue filledCellValue(const QString &text);

} // namespace tolvane
