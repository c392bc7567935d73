#pragma once

#include <QString>
#include <QStringView>

namespace tolvane {

// Appends `text` to `out` as a JSON string literal: the quotation mark and the reverse solidus
// escaped, \b \t \n \f \r for those control characters, \u00xx (lower-case hex) for the other
// characters below U+0020, every other character as itself.
void appendJsonString(QString &out, QStringView text);

} // namespace tolvane
