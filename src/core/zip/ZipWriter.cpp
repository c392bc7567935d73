#include "core/zip/ZipWriter.h"

#include <libdeflate.h>

#include "core/fs/Prefault.h"
#include "core/zip/DeflateJoin.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <new>
#include <cstring>

namespace tolvane {

namespace {

constexpr quint32 max32 = 0xFFFFFFFFu;
constexpr quint16 utf8Flag = 0x0800;
constexpr quint16 methodStore = 0;
constexpr quint16 methodDeflate = 8;
// 2020-01-01 00:00 in MS-DOS form.
constexpr quint16 dosTime = 0;
constexpr quint16 dosDate = (1 << 5) | 1 | ((2020 - 1980) << 9);

void put16(char *&p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
    p += 2;
}

void put32(char *&p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
    p += 4;
}

void put64(char *&p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = char(v >> (8 * i));
    p += 8;
}

void putBytes(char *&p, const QByteArray &bytes)
{
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    p += bytes.size();
}

} // namespace

// A stretch of an entry's bytes, compressed on its own, on the pool when large. A deflated
// entry written in pieces is stored as its pieces laid end to end: every piece but the last
// ends without the final-block mark and on a byte boundary, so together they are one stream.
struct ZipWriter::Piece {
    QFuture<void> done; // a compression still running (invalid when none was started)
    QByteArray data;    // as stored in the archive, once compressed
    bool ok = true;
    bool outOfMemory = false; // the compression ran out of memory (thrown again by finish)

    void wait()
    {
        if (done.isValid())
            done.waitForFinished();
    }
};

// One entry of the archive.
struct ZipWriter::Entry {
    QByteArray name; // UTF-8
    std::vector<std::shared_ptr<Piece>> pieces;
    quint32 crc = 0;
    quint64 size = 0; // uncompressed
    bool deflated = false;

    void wait()
    {
        for (const auto &p : pieces)
            p->wait();
    }
};

// The entry being written: its bytes gather in `buffer`; a deflated entry hands each full
// piece to the pool as soon as it has one.
struct ZipWriter::Stream {
    Entry entry;
    QByteArray buffer;
};

// Buffers of pieces already compressed, kept for the next pieces: fresh memory costs a page
// fault for every page the first time it is written.
struct ZipWriter::SpareBuffers {
    std::mutex mutex;
    std::vector<QByteArray> buffers;

    QByteArray take()
    {
        std::lock_guard lock(mutex);
        if (buffers.empty())
            return QByteArray();
        QByteArray b = std::move(buffers.back());
        buffers.pop_back();
        return b;
    }
    void give(QByteArray b)
    {
        if (!b.isDetached())
            return; // still in use elsewhere
        b.resize(0);
        std::lock_guard lock(mutex);
        if (buffers.size() < 8)
            buffers.push_back(std::move(b));
    }
};

namespace {

constexpr qsizetype scratchLimit = qsizetype(2) << 20;

struct CompressorFree {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// Deflates `size` bytes at `raw` at `level` into `out`, as one complete stream when `last`,
// else as a piece that another one continues; false when that cannot be done. Compressors and
// their working memory are kept per thread, so that the pieces of a large entry cost no
// allocations beyond their output.
bool deflatePiece(const char *raw, qsizetype size, int level, bool last, QByteArray &out)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
    thread_local int compressorLevel = 0;
    thread_local QByteArray scratch;
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = level;
        if (!compressor)
            return false;
    }
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size_t(size));
    // Pieces go through a buffer kept by the thread; a large whole entry gets its own.
    QByteArray own;
    QByteArray &target = qsizetype(bound) <= scratchLimit ? scratch : own;
    if (target.size() < qsizetype(bound))
        target.resize(qsizetype(bound));
    const size_t written = libdeflate_deflate_compress(compressor.get(), raw, size_t(size), target.data(), bound);
    if (written == 0)
        return false;
    out = QByteArray();
    out.reserve(qsizetype(written) + 8); // room for the joining tail
    out.append(target.constData(), qsizetype(written));
    return last || makeDeflateJoinable(out);
}

quint32 crcOf(quint32 crc, const char *bytes, qsizetype size)
{
    return quint32(libdeflate_crc32(crc, bytes, size_t(size)));
}

} // namespace

ZipWriter::ZipWriter(int level) : m_level(std::clamp(level, 1, 9)), m_spare(std::make_shared<SpareBuffers>()) {}

ZipWriter::~ZipWriter()
{
    for (Entry &e : m_entries)
        e.wait();
    if (m_open)
        m_open->entry.wait();
}

Result<void> ZipWriter::start(const QString &name, bool compressed, bool atFront)
{
    if (m_open)
        return fail(QStringLiteral("无法写入压缩包：上一个文件尚未写完"), ErrorKind::Internal);
    QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty())
        return fail(QStringLiteral("压缩包内的文件名不能为空"));
    if (utf8.size() > 0xFFFF)
        return fail(QStringLiteral("压缩包内的文件名过长：%1").arg(name));
    auto stream = std::make_unique<Stream>();
    stream->entry.name = std::move(utf8);
    stream->entry.deflated = compressed;
    m_open = std::move(stream);
    m_openAtFront = atFront;
    return {};
}

Result<void> ZipWriter::open(const QString &name, bool compressed)
{
    return start(name, compressed, false);
}

// Hands `size` bytes of `source` from `from` on to the pool as the next piece of the open
// entry. At most a few pieces wait at once; past that the caller waits for (or itself
// compresses) the oldest, so that memory stays bounded however fast the bytes come.
void ZipWriter::compressPiece(const QByteArray &source, qsizetype from, qsizetype size, bool last)
{
    Entry &entry = m_open->entry;
    entry.crc = crcOf(entry.crc, source.constData() + from, size);
    entry.size += quint64(size);
    auto piece = std::make_shared<Piece>();
    const int level = m_level;
    // A buffer that holds just this piece goes back to the spares once compressed.
    const bool spare = from == 0 && size == source.size();
    piece->done = QtConcurrent::run(
        [piece, raw = QByteArray(source), from, size, level, last, spare, spares = m_spare]() mutable {
            try {
                piece->ok = deflatePiece(raw.constData() + from, size, level, last, piece->data);
            } catch (const std::bad_alloc &) {
                piece->ok = false;
                piece->outOfMemory = true;
            }
            if (spare)
                spares->give(std::exchange(raw, QByteArray()));
        });
    entry.pieces.push_back(piece);
    m_inFlight.push_back(piece);
    const size_t allowed = size_t(std::max(2, QThreadPool::globalInstance()->maxThreadCount()) + 1);
    while (!m_inFlight.empty() && (m_inFlight.size() > allowed || m_inFlight.front()->done.isFinished())) {
        m_inFlight.front()->wait();
        m_inFlight.pop_front();
    }
}

// Adds `bytes` as they are as the next piece of the open (stored) entry.
void ZipWriter::keepPiece(QByteArray bytes)
{
    Entry &entry = m_open->entry;
    entry.crc = crcOf(entry.crc, bytes.constData(), bytes.size());
    entry.size += quint64(bytes.size());
    auto piece = std::make_shared<Piece>();
    piece->data = std::move(bytes);
    entry.pieces.push_back(std::move(piece));
}

Result<void> ZipWriter::write(QByteArrayView data)
{
    if (!m_open)
        return fail(QStringLiteral("无法写入压缩包：没有打开的文件"), ErrorKind::Internal);
    QByteArray &buffer = m_open->buffer;
    // Pieces are cut at fixed offsets, so that the archive depends on the bytes alone and not
    // on how they were handed in; a stored entry keeps its pieces as they are, so that a large
    // one is never copied to grow.
    while (!data.isEmpty()) {
        if (buffer.isEmpty() && buffer.capacity() < pieceSize) {
            buffer = m_spare->take();
            buffer.reserve(pieceSize);
        }
        const qsizetype take = std::min(data.size(), pieceSize - buffer.size());
        buffer.append(data.first(take));
        data = data.sliced(take);
        if (buffer.size() < pieceSize)
            continue;
        if (m_open->entry.deflated)
            compressPiece(std::exchange(buffer, QByteArray()), 0, pieceSize, false);
        else
            keepPiece(std::exchange(buffer, QByteArray()));
    }
    return {};
}

Result<void> ZipWriter::close()
{
    if (!m_open)
        return fail(QStringLiteral("无法写入压缩包：没有打开的文件"), ErrorKind::Internal);
    Entry &entry = m_open->entry;
    QByteArray buffer = std::exchange(m_open->buffer, QByteArray());
    if (!entry.deflated) {
        if (!buffer.isEmpty() || entry.pieces.empty())
            keepPiece(std::move(buffer));
    } else if (entry.pieces.empty() && buffer.size() < parallelThreshold) {
        entry.crc = crcOf(0, buffer.constData(), buffer.size());
        entry.size = quint64(buffer.size());
        auto piece = std::make_shared<Piece>();
        if (!deflatePiece(buffer.constData(), buffer.size(), m_level, true, piece->data)) {
            const QString name = QString::fromUtf8(entry.name);
            m_open.reset();
            return fail(QStringLiteral("无法写入压缩包：%1").arg(name), ErrorKind::Internal);
        }
        entry.pieces.push_back(std::move(piece));
    } else {
        // A large entry handed in whole is cut into pieces too, without copying its bytes.
        qsizetype at = 0;
        while (buffer.size() - at > pieceSize) {
            compressPiece(buffer, at, pieceSize, false);
            at += pieceSize;
        }
        compressPiece(buffer, at, buffer.size() - at, true);
    }
    std::unique_ptr<Stream> s = std::move(m_open);
    place(std::move(s->entry));
    return {};
}

// Puts a finished entry in the archive; a later entry of the same name replaces the earlier one.
void ZipWriter::place(Entry entry)
{
    if (m_names.contains(entry.name)) {
        for (Entry &e : m_entries) {
            if (e.name == entry.name)
                e.wait();
        }
        std::erase_if(m_entries, [&](const Entry &e) { return e.name == entry.name; });
    } else {
        m_names.insert(entry.name);
    }
    if (m_openAtFront)
        m_entries.insert(m_entries.begin(), std::move(entry));
    else
        m_entries.push_back(std::move(entry));
}

Result<void> ZipWriter::addDeflated(const DeflatedEntry &deflated)
{
    if (auto ok = start(deflated.name, true, false); !ok)
        return ok;
    std::unique_ptr<Stream> s = std::move(m_open);
    Entry &entry = s->entry;
    auto piece = std::make_shared<Piece>();
    piece->data = deflated.data;
    entry.pieces.push_back(std::move(piece));
    entry.crc = deflated.crc;
    entry.size = deflated.size;
    place(std::move(entry));
    return {};
}

Result<DeflatedEntry> ZipWriter::deflate(const QString &name, const QByteArray &data, int level)
{
    DeflatedEntry entry{name, {}, crcOf(0, data.constData(), data.size()), quint64(data.size())};
    if (!deflatePiece(data.constData(), data.size(), std::clamp(level, 1, 9), true, entry.data))
        return fail(QStringLiteral("无法写入压缩包：%1").arg(name), ErrorKind::Internal);
    return entry;
}

Result<void> ZipWriter::add(const QString &name, QByteArray data, bool compressed)
{
    if (auto ok = start(name, compressed, false); !ok)
        return ok;
    m_open->buffer = std::move(data);
    return close();
}

Result<void> ZipWriter::prepend(const QString &name, QByteArray data, bool compressed)
{
    if (auto ok = start(name, compressed, true); !ok)
        return ok;
    m_open->buffer = std::move(data);
    return close();
}

Result<QByteArray> ZipWriter::finish()
{
    if (m_open)
        return fail(QStringLiteral("无法写入压缩包：最后一个文件尚未写完"), ErrorKind::Internal);
    m_inFlight.clear();
    // Sizes first, so that the archive is written into one buffer of the right size.
    struct Layout {
        quint64 offset = 0;
        quint64 stored = 0; // bytes of data as stored
        bool zip64 = false; // sizes need ZIP64 fields
    };
    std::vector<Layout> layout(m_entries.size());
    quint64 offset = 0;
    quint64 centralSize = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        Layout &l = layout[i];
        for (const auto &piece : e.pieces) {
            piece->wait();
            if (piece->outOfMemory)
                throw std::bad_alloc(); // as when the caller's own thread runs out
            if (!piece->ok)
                return fail(QStringLiteral("无法写入压缩包：%1").arg(QString::fromUtf8(e.name)), ErrorKind::Internal);
            l.stored += quint64(piece->data.size());
        }
        l.offset = offset;
        l.zip64 = e.size >= max32 || l.stored >= max32;
        offset += 30 + quint64(e.name.size()) + (l.zip64 ? 20 : 0) + l.stored;
        const bool offset64 = l.offset >= max32;
        centralSize +=
            46 + quint64(e.name.size()) + ((l.zip64 || offset64) ? 4 + (l.zip64 ? 16 : 0) + (offset64 ? 8 : 0) : 0);
    }
    const quint64 centralOffset = offset;
    const bool zip64End = m_entries.size() >= 0xFFFF || centralOffset >= max32 || centralSize >= max32;
    const quint64 total = centralOffset + centralSize + (zip64End ? 56 + 20 : 0) + 22;
    if (total > quint64(std::numeric_limits<qsizetype>::max() / 2))
        return fail(QStringLiteral("压缩包过大，无法写入"));

    QByteArray out(qsizetype(total), Qt::Uninitialized);
    prefaultForWriting(out.data(), out.size()); // filled whole just below
    char *p = out.data();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        const Layout &l = layout[i];
        put32(p, 0x04034b50);
        put16(p, l.zip64 ? 45 : 20);
        put16(p, utf8Flag);
        put16(p, e.deflated ? methodDeflate : methodStore);
        put16(p, dosTime);
        put16(p, dosDate);
        put32(p, e.crc);
        put32(p, l.zip64 ? max32 : quint32(l.stored));
        put32(p, l.zip64 ? max32 : quint32(e.size));
        put16(p, quint16(e.name.size()));
        put16(p, l.zip64 ? 20 : 0);
        putBytes(p, e.name);
        if (l.zip64) {
            put16(p, 0x0001);
            put16(p, 16);
            put64(p, e.size);
            put64(p, l.stored);
        }
        for (auto &piece : e.pieces) {
            putBytes(p, piece->data);
            piece->data = QByteArray(); // each part is freed once it is copied
        }
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        const Layout &l = layout[i];
        const bool offset64 = l.offset >= max32;
        const quint64 storedSize =
            i + 1 < m_entries.size() ? layout[i + 1].offset - l.offset : centralOffset - l.offset;
        const quint64 compressedSize = storedSize - 30 - quint64(e.name.size()) - (l.zip64 ? 20 : 0);
        const quint16 extra = (l.zip64 || offset64) ? quint16(4 + (l.zip64 ? 16 : 0) + (offset64 ? 8 : 0)) : 0;
        put32(p, 0x02014b50);
        put16(p, 45); // made by: version 4.5, MS-DOS attributes
        put16(p, (l.zip64 || offset64) ? 45 : 20);
        put16(p, utf8Flag);
        put16(p, e.deflated ? methodDeflate : methodStore);
        put16(p, dosTime);
        put16(p, dosDate);
        put32(p, e.crc);
        put32(p, l.zip64 ? max32 : quint32(compressedSize));
        put32(p, l.zip64 ? max32 : quint32(e.size));
        put16(p, quint16(e.name.size()));
        put16(p, extra);
        put16(p, 0); // comment
        put16(p, 0); // disk
        put16(p, 0); // internal attributes
        put32(p, 0); // external attributes
        put32(p, offset64 ? max32 : quint32(l.offset));
        putBytes(p, e.name);
        if (extra) {
            put16(p, 0x0001);
            put16(p, quint16(extra - 4));
            if (l.zip64) {
                put64(p, e.size);
                put64(p, compressedSize);
            }
            if (offset64)
                put64(p, l.offset);
        }
    }
    const quint64 count = m_entries.size();
    if (zip64End) {
        const quint64 endOffset = centralOffset + centralSize;
        put32(p, 0x06064b50);
        put64(p, 44);
        put16(p, 45);
        put16(p, 45);
        put32(p, 0);
        put32(p, 0);
        put64(p, count);
        put64(p, count);
        put64(p, centralSize);
        put64(p, centralOffset);
        put32(p, 0x07064b50);
        put32(p, 0);
        put64(p, endOffset);
        put32(p, 1);
    }
    put32(p, 0x06054b50);
    put16(p, 0);
    put16(p, 0);
    put16(p, quint16(std::min<quint64>(count, 0xFFFF)));
    put16(p, quint16(std::min<quint64>(count, 0xFFFF)));
    put32(p, quint32(std::min<quint64>(centralSize, max32)));
    put32(p, quint32(std::min<quint64>(centralOffset, max32)));
    put16(p, 0);
    m_entries.clear();
    m_names.clear();
    if (p != out.constData() + out.size())
        return fail(QStringLiteral("无法写入压缩包"), ErrorKind::Internal);
    return out;
}

} // namespace tolvane
