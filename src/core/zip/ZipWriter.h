#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

namespace tolvane {

// An entry deflated once ahead of time (ZipWriter::deflate), to be added unchanged to any
// number of archives.
struct DeflatedEntry {
    QString name;
    QByteArray data;  // the deflated bytes
    quint32 crc = 0;  // of the uncompressed bytes
    quint64 size = 0; // uncompressed
};

// Builds a zip archive in memory, entry by entry. Deflated entries are compressed in pieces of
// `pieceSize` bytes on the thread pool while the caller goes on writing (a small entry whole,
// at once); finish() waits for them and lays out the archive.
// Names are written as UTF-8 with the UTF-8 flag; ZIP64 records are used when sizes, offsets
// or the entry count need them. Entries carry a fixed time, so equal inputs give equal archives.
class ZipWriter {
public:
    // A writer whose deflated entries use `level` (1-9).
    explicit ZipWriter(int level = 6);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds a whole entry at the end (replacing one of the same name), deflated or stored.
    Result<void> add(const QString &name, QByteArray data, bool compressed);
    // Adds an entry deflated ahead of time at the end (replacing one of the same name).
    Result<void> addDeflated(const DeflatedEntry &entry);
    // Deflates `data` at `level` (1-9) once, for addDeflated.
    static Result<DeflatedEntry> deflate(const QString &name, const QByteArray &data, int level = 6);
    // Adds a whole entry at the front of the archive.
    Result<void> prepend(const QString &name, QByteArray data, bool compressed);
    // Starts an entry at the end whose bytes come in pieces through write(), until close().
    Result<void> open(const QString &name, bool compressed);
    // Appends bytes to the open entry.
    Result<void> write(QByteArrayView data);
    // Ends the open entry.
    Result<void> close();
    // The archive; the writer is empty afterwards.
    Result<QByteArray> finish();

    // Deflated entries at least this large are compressed on the thread pool.
    static constexpr qsizetype parallelThreshold = qsizetype(256) << 10;
    // Deflated entries are compressed in pieces of this many bytes, several at once.
    static constexpr qsizetype pieceSize = qsizetype(1) << 20;

private:
    struct Entry;
    struct Piece;
    struct Stream;
    struct SpareBuffers;
    Result<void> start(const QString &name, bool compressed, bool atFront);
    void compressPiece(const QByteArray &source, qsizetype from, qsizetype size, bool last);
    void keepPiece(QByteArray bytes);
    void place(Entry entry);
    int m_level;
    std::vector<Entry> m_entries;
    std::deque<std::shared_ptr<Piece>> m_inFlight; // pieces handed to the pool, oldest first
    std::shared_ptr<SpareBuffers> m_spare;         // shared with the compressions running
    QSet<QByteArray> m_names;
    std::unique_ptr<Stream> m_open;
    bool m_openAtFront = false;
};

} // namespace tolvane
