#pragma once

#include <QString>

namespace tolvane {

// Product name, shown as the window title and on the home page.
inline QString productName()
{
    return QStringLiteral("Tolvane");
}

// Version shown on the home page and by `tolvane-cli --version`.
inline QString productVersion()
{
    return QStringLiteral(TOLVANE_VERSION);
}

} // namespace tolvane
