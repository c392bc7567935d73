#pragma once

#include "core/text/Error.h"
#include "core/zip/ZipEntry.h"
#include "core/zip/ZipLimits.h"

#include <QHash>
#include <QList>

namespace tolvane {

// A zip archive held wholly in memory: its entries in archive order, found by name.
class ZipArchive {
public:
    // Reads every entry of `bytes`, refusing archives that break `limits`.
    static Result<ZipArchive> read(const QByteArray &bytes, const ZipLimits &limits = {});

    // Writes `entries` in order as a zip archive; `level` is the deflate level (1-9) of the
    // entries marked compressed. Names are written as UTF-8 with the UTF-8 flag; ZIP64
    // records are used when sizes need them.
    static Result<QByteArray> write(const QList<ZipEntry> &entries, int level = 6);

    // The entries in archive order.
    const QList<ZipEntry> &entries() const { return m_entries; }

    // The entry named `name` (exact match first, then ignoring letter case), or null.
    const ZipEntry *find(const QString &name) const;

    // Moves the data of the entry named `name` out of the archive (the entry stays, empty);
    // an empty array when there is no such entry. Frees memory early for large parts.
    QByteArray take(const QString &name);

    // Appends an entry (replacing one of the same name).
    void add(ZipEntry entry);

private:
    QList<ZipEntry> m_entries;
    QHash<QString, qsizetype> m_byName;
    QHash<QString, qsizetype> m_byFoldedName;
};

} // namespace tolvane
