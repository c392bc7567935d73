#pragma once

#include "core/text/Error.h"
#include "core/zip/ZipEntry.h"
#include "core/zip/ZipLimits.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// The data of one entry of an opened archive, inflated piece by piece (see ZipArchive::stream).
class ZipEntryStream {
public:
    virtual ~ZipEntryStream() = default;
    // Appends up to `max` (> 0) more bytes of the data to `out`; 0 once all of it has been
    // given and found whole. An error when the data is damaged: it does not inflate, runs past
    // or stops short of its size, or its checksum differs.
    virtual Result<qsizetype> read(QByteArray &out, qsizetype max) = 0;
    // The size of the data (as the archive declares it, which the data is checked against).
    virtual qint64 size() const = 0;
};

// A zip archive held in memory: its entries in archive order, found by name.
//
// An archive is read whole (read) or opened (open): an opened archive checks the directory and
// where every entry's data lies, and inflates an entry only when it is loaded (load, loadAll)
// or streamed (stream), so that entries nobody reads cost nothing. Until it is loaded, the
// entry that find() and entries() give has no data.
class ZipArchive {
public:
    // Reads every entry of `bytes`, refusing archives that break `limits`.
    static Result<ZipArchive> read(const QByteArray &bytes, const ZipLimits &limits = {});
    // Opens `bytes` (shared, not copied), refusing archives that break `limits`; no entry is
    // inflated yet.
    static Result<ZipArchive> open(const QByteArray &bytes, const ZipLimits &limits = {});

    // The entry named `name` (as find() finds it) with its data, inflated and checked on
    // first use; null when there is no such entry, an error when its data is damaged.
    Result<const ZipEntry *> load(const QString &name);
    // Loads every entry.
    Result<void> loadAll();
    // True when the data of `entry` (an entry of this archive) is there.
    bool isLoaded(const ZipEntry &entry) const;
    // The data of the entry named `name`, inflated piece by piece and checked as the last
    // piece is read, without keeping it in the archive; null when there is no such entry.
    // A loaded entry gives the data it holds. The archive must outlive the stream, and
    // remembers damage the stream finds, so that loading the entry then fails at once.
    Result<std::unique_ptr<ZipEntryStream>> stream(const QString &name);
    // Sets what is done to every entry's data as it is loaded (and does it to the entries
    // loaded already), e.g. rewriting the names a variant of a format uses.
    void setLoadedTransform(std::function<void(ZipEntry &)> transform);

    // Writes `entries` in order as a zip archive; `level` is the deflate level (1-9) of the
    // entries marked compressed. Names are written as UTF-8 with the UTF-8 flag; ZIP64
    // records are used when sizes need them.
    static Result<QByteArray> write(const QList<ZipEntry> &entries, int level = 6);

    // The entries in archive order.
    const QList<ZipEntry> &entries() const { return m_entries; }

    // The entry named `name` (exact match first, then ignoring letter case), or null.
    const ZipEntry *find(const QString &name) const;

    // The first name the archive's directory lists more than once (ignoring letter case), or
    // empty. Only the last of such entries is kept; which one another program takes differs.
    const QString &repeatedName() const { return m_repeatedName; }

    // Moves the data of the entry named `name` out of the archive (the entry stays, empty);
    // an empty array when there is no such entry. Frees memory early for large parts.
    QByteArray take(const QString &name);
    // The data of the entry named `name`, inflated and checked if it is not loaded, without
    // keeping it in the archive; empty when there is no such entry.
    Result<QByteArray> dataOf(const QString &name);
    // take() for an entry not loaded yet: its data inflated, without keeping it.
    Result<QByteArray> loadAndTake(const QString &name);

    // Appends an entry (replacing one of the same name).
    void add(ZipEntry entry);

    // Where an entry's data lies in the archive's bytes, while it is not loaded.
    struct Stored {
        qint64 start = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
        quint32 crc = 0;
        bool deflated = false;
        bool pending = false;
        QString damage; // what a stream found wrong with the data, once it has
    };

private:
    static Result<ZipArchive> scan(const QByteArray &bytes, const ZipLimits &limits);
    Result<QByteArray> inflate(qsizetype index) const;
    // inflate(), remembering what is wrong with the data so that a later read fails at once.
    Result<QByteArray> inflateRemembering(qsizetype index);
    friend class InflatingStream;

    QByteArray m_source;
    std::vector<Stored> m_stored; // by entry index
    std::function<void(ZipEntry &)> m_transform;
    QList<ZipEntry> m_entries;
    QHash<QString, qsizetype> m_byName;
    QHash<QString, qsizetype> m_byFoldedName;
    QString m_repeatedName;
};

} // namespace tolvane
