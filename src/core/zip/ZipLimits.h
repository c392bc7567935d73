#pragma once

#include <QtGlobal>

namespace tolvane {

// Bounds that reading an archive must stay within, so that a crafted archive (a zip bomb)
// cannot exhaust memory.
struct ZipLimits {
    // Sum of the uncompressed sizes of all entries, in bytes.
    qint64 maxTotalSize = qint64(1) << 30;
    // Number of entries in the archive.
    qint64 maxEntries = 20000;
    // Uncompressed size divided by compressed size, checked for entries above ratioFloor bytes.
    double maxRatio = 400.0;
    // Entries smaller than this are never refused for their ratio.
    qint64 ratioFloor = qint64(1) << 20;
};

} // namespace tolvane
