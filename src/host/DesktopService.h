#pragma once

#include "core/text/Error.h"

#include <QString>

namespace tolvane {

// Hands things to the desktop's own programs.
class DesktopService {
public:
    virtual ~DesktopService() = default;
    // Shows `folder` in the file manager; fails with a text the user can read when the desktop
    // cannot open it.
    virtual Result<void> openFolder(const QString &folder) = 0;
};

} // namespace tolvane
