#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QString>

namespace tolvane {

// Writes `bytes` as the whole content of the file at `path`, creating or replacing it. The bytes
// go to a temporary file in the same folder that is then renamed over the target, so a crash or a
// full disk leaves either the old file or the new one, never a half-written file.
Result<void> replaceFileContents(const QString &path, const QByteArray &bytes);

} // namespace tolvane
