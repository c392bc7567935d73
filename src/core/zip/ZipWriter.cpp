#include "core/zip/ZipWriter.h"

#include <libdeflate.h>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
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

// One entry: while it is open its bytes gather in `data`; a deflated entry is compressed at
// close, on a worker thread when it is large, and `data` then holds what the archive stores.
struct ZipWriter::Entry {
    QByteArray name;   // UTF-8
    QByteArray data;   // as stored in the archive (once compressed)
    quint32 crc = 0;
    quint64 size = 0;  // uncompressed
    bool deflated = false;
    std::shared_ptr<Deflated> pending;  // a compression still running
};

// The outcome of compressing one entry's bytes.
struct ZipWriter::Deflated {
    QFuture<void> done;
    QByteArray data;
    quint32 crc = 0;
    bool ok = false;
};

// The entry being written.
struct ZipWriter::Stream {
    Entry entry;
};

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// Deflates `raw` at `level` into `out`; false when the compressor cannot be had.
bool deflateWhole(const QByteArray &raw, int level, QByteArray &out)
{
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        return false;
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size_t(raw.size()));
    out = QByteArray(qsizetype(bound), Qt::Uninitialized);
    const size_t written = libdeflate_deflate_compress(compressor.get(), raw.constData(), size_t(raw.size()),
                                                       out.data(), bound);
    if (written == 0)
        return false;
    out.truncate(qsizetype(written));
    out.squeeze();
    return true;
}

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(libdeflate_crc32(0, bytes.constData(), size_t(bytes.size())));
}

} // namespace

ZipWriter::ZipWriter(int level) : m_level(std::clamp(level, 1, 9)) {}

ZipWriter::~ZipWriter()
{
    for (Entry &e : m_entries) {
        if (e.pending)
            e.pending->done.waitForFinished();
    }
}

Result<void> ZipWriter::start(const QString &name, bool compressed, bool atFront)
{
    if (m_open)
        return fail(QStringLiteral("无法写入压缩包：上一个文件尚未写完"));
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

Result<void> ZipWriter::write(QByteArrayView data)
{
    if (!m_open)
        return fail(QStringLiteral("无法写入压缩包：没有打开的文件"));
    m_open->entry.data.append(data);
    return {};
}

Result<void> ZipWriter::close()
{
    if (!m_open)
        return fail(QStringLiteral("无法写入压缩包：没有打开的文件"));
    std::unique_ptr<Stream> s = std::move(m_open);
    Entry &entry = s->entry;
    entry.size = quint64(entry.data.size());
    if (!entry.deflated) {
        entry.crc = crcOf(entry.data);
    } else if (entry.data.size() >= parallelThreshold) {
        // Large parts are compressed on the pool while the caller goes on with the next part.
        auto job = std::make_shared<Deflated>();
        const int level = m_level;
        QByteArray raw = std::exchange(entry.data, QByteArray());
        job->done = QtConcurrent::run([job, raw = std::move(raw), level]() mutable {
            job->crc = crcOf(raw);
            job->ok = deflateWhole(raw, level, job->data);
            raw = QByteArray();
        });
        entry.pending = std::move(job);
    } else {
        entry.crc = crcOf(entry.data);
        QByteArray packed;
        if (!deflateWhole(entry.data, m_level, packed))
            return fail(QStringLiteral("无法写入压缩包：%1").arg(QString::fromUtf8(entry.name)));
        entry.data = std::move(packed);
    }
    place(std::move(entry));
    return {};
}

// Puts a finished entry in the archive; a later entry of the same name replaces the earlier one.
void ZipWriter::place(Entry entry)
{
    if (m_names.contains(entry.name)) {
        for (Entry &e : m_entries) {
            if (e.name == entry.name && e.pending)
                e.pending->done.waitForFinished();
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
    entry.data = deflated.data;
    entry.crc = deflated.crc;
    entry.size = deflated.size;
    place(std::move(entry));
    return {};
}

Result<DeflatedEntry> ZipWriter::deflate(const QString &name, const QByteArray &data, int level)
{
    DeflatedEntry entry{name, {}, crcOf(data), quint64(data.size())};
    if (!deflateWhole(data, std::clamp(level, 1, 9), entry.data))
        return fail(QStringLiteral("无法写入压缩包：%1").arg(name));
    return entry;
}

Result<void> ZipWriter::add(const QString &name, QByteArray data, bool compressed)
{
    if (auto ok = start(name, compressed, false); !ok)
        return ok;
    m_open->entry.data = std::move(data);
    return close();
}

Result<void> ZipWriter::prepend(const QString &name, QByteArray data, bool compressed)
{
    if (auto ok = start(name, compressed, true); !ok)
        return ok;
    m_open->entry.data = std::move(data);
    return close();
}

Result<QByteArray> ZipWriter::finish()
{
    if (m_open)
        return fail(QStringLiteral("无法写入压缩包：最后一个文件尚未写完"));
    for (Entry &e : m_entries) {
        if (!e.pending)
            continue;
        e.pending->done.waitForFinished();
        const bool ok = e.pending->ok;
        e.data = std::move(e.pending->data);
        e.crc = e.pending->crc;
        e.pending.reset();
        if (!ok)
            return fail(QStringLiteral("无法写入压缩包：%1").arg(QString::fromUtf8(e.name)));
    }
    // Sizes first, so that the archive is written into one buffer of the right size.
    struct Layout {
        quint64 offset = 0;
        bool zip64 = false;  // sizes need ZIP64 fields
    };
    std::vector<Layout> layout(m_entries.size());
    quint64 offset = 0;
    quint64 centralSize = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        Layout &l = layout[i];
        l.offset = offset;
        l.zip64 = e.size >= max32 || quint64(e.data.size()) >= max32;
        offset += 30 + quint64(e.name.size()) + (l.zip64 ? 20 : 0) + quint64(e.data.size());
        const bool offset64 = l.offset >= max32;
        centralSize += 46 + quint64(e.name.size()) + ((l.zip64 || offset64) ? 4 + (l.zip64 ? 16 : 0) + (offset64 ? 8 : 0) : 0);
    }
    const quint64 centralOffset = offset;
    const bool zip64End = m_entries.size() >= 0xFFFF || centralOffset >= max32 || centralSize >= max32;
    const quint64 total = centralOffset + centralSize + (zip64End ? 56 + 20 : 0) + 22;
    if (total > quint64(std::numeric_limits<qsizetype>::max() / 2))
        return fail(QStringLiteral("压缩包过大，无法写入"));

    QByteArray out(qsizetype(total), Qt::Uninitialized);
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
        put32(p, l.zip64 ? max32 : quint32(e.data.size()));
        put32(p, l.zip64 ? max32 : quint32(e.size));
        put16(p, quint16(e.name.size()));
        put16(p, l.zip64 ? 20 : 0);
        putBytes(p, e.name);
        if (l.zip64) {
            put16(p, 0x0001);
            put16(p, 16);
            put64(p, e.size);
            put64(p, quint64(e.data.size()));
        }
        putBytes(p, e.data);
        e.data = QByteArray();  // each part is freed once it is copied
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        const Layout &l = layout[i];
        const bool offset64 = l.offset >= max32;
        const quint64 storedSize = i + 1 < m_entries.size() ? layout[i + 1].offset - l.offset : centralOffset - l.offset;
        const quint64 compressedSize = storedSize - 30 - quint64(e.name.size()) - (l.zip64 ? 20 : 0);
        const quint16 extra = (l.zip64 || offset64) ? quint16(4 + (l.zip64 ? 16 : 0) + (offset64 ? 8 : 0)) : 0;
        put32(p, 0x02014b50);
        put16(p, 45);  // made by: version 4.5, MS-DOS attributes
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
        put16(p, 0);  // comment
        put16(p, 0);  // disk
        put16(p, 0);  // internal attributes
        put32(p, 0);  // external attributes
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
        return fail(QStringLiteral("无法写入压缩包"));
    return out;
}

} // namespace tolvane
