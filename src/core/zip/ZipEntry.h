#pragma once

#include <QByteArray>
#include <QString>

namespace tolvane {

// One file of a zip archive: its name (UTF-8 in the archive), its bytes, and whether it is
// deflated (true) or stored (false) when written.
struct ZipEntry {
    QString name;
    QByteArray data;
    bool compressed = true;
};

} // namespace tolvane
