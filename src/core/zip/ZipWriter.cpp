#include "core/zip/ZipWriter.h"

#include <zlib.h>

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
// zlib takes lengths as 32-bit counts: larger pieces go in slices.
constexpr qsizetype maxSlice = qsizetype(1) << 30;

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

struct ZipWriter::Entry {
    QByteArray name;   // UTF-8
    QByteArray data;   // as stored in the archive
    quint32 crc = 0;
    quint64 size = 0;  // uncompressed
    bool deflated = false;
};

// The entry being written and, for a deflated one, its zlib stream.
struct ZipWriter::Stream {
    Entry entry;
    z_stream z{};
    bool zlibReady = false;
    qsizetype used = 0;  // bytes of entry.data filled

    ~Stream()
    {
        if (zlibReady)
            deflateEnd(&z);
    }

    // Runs deflate over `input` (all of it) with `flush`; false on a zlib failure.
    bool deflatePiece(const char *input, qsizetype length, int flush)
    {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
        z.avail_in = uInt(length);
        for (;;) {
            if (entry.data.size() - used < 4096)
                entry.data.resize(std::max<qsizetype>(entry.data.size() + 65536, entry.data.size() * 3 / 2));
            z.next_out = reinterpret_cast<Bytef *>(entry.data.data() + used);
            z.avail_out = uInt(std::min<qsizetype>(entry.data.size() - used, maxSlice));
            const uInt room = z.avail_out;
            const int result = deflate(&z, flush);
            used += qsizetype(room - z.avail_out);
            if (result == Z_STREAM_END)
                return true;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            if (z.avail_in == 0 && z.avail_out > 0)
                return flush == Z_NO_FLUSH;  // all input taken; Z_FINISH goes on until Z_STREAM_END
        }
    }
};

ZipWriter::ZipWriter(int level) : m_level(std::clamp(level, 1, 9)) {}

ZipWriter::~ZipWriter() = default;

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
    stream->entry.crc = quint32(crc32(0, nullptr, 0));
    if (compressed) {
        if (deflateInit2(&stream->z, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return fail(QStringLiteral("无法写入压缩包：%1").arg(name));
        stream->zlibReady = true;
    }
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
    Stream &s = *m_open;
    for (qsizetype at = 0; at < data.size(); at += maxSlice) {
        const qsizetype length = std::min(maxSlice, data.size() - at);
        s.entry.crc = quint32(crc32(s.entry.crc, reinterpret_cast<const Bytef *>(data.data() + at), uInt(length)));
        s.entry.size += quint64(length);
        if (s.entry.deflated) {
            if (!s.deflatePiece(data.data() + at, length, Z_NO_FLUSH))
                return fail(QStringLiteral("无法写入压缩包：%1").arg(QString::fromUtf8(s.entry.name)));
        } else {
            s.entry.data.append(data.data() + at, length);
            s.used = s.entry.data.size();
        }
    }
    return {};
}

Result<void> ZipWriter::close()
{
    if (!m_open)
        return fail(QStringLiteral("无法写入压缩包：没有打开的文件"));
    std::unique_ptr<Stream> s = std::move(m_open);
    if (s->entry.deflated && !s->deflatePiece(nullptr, 0, Z_FINISH))
        return fail(QStringLiteral("无法写入压缩包：%1").arg(QString::fromUtf8(s->entry.name)));
    s->entry.data.resize(s->used);
    s->entry.data.squeeze();
    // A later entry of the same name replaces the earlier one.
    if (m_names.contains(s->entry.name))
        std::erase_if(m_entries, [&](const Entry &e) { return e.name == s->entry.name; });
    else
        m_names.insert(s->entry.name);
    if (m_openAtFront)
        m_entries.insert(m_entries.begin(), std::move(s->entry));
    else
        m_entries.push_back(std::move(s->entry));
    return {};
}

Result<void> ZipWriter::add(const QString &name, QByteArrayView data, bool compressed)
{
    if (auto ok = start(name, compressed, false); !ok)
        return ok;
    if (compressed)
        m_open->entry.data.reserve(qsizetype(deflateBound(&m_open->z, uLong(std::min(data.size(), maxSlice)))) + 64);
    if (auto ok = write(data); !ok) {
        m_open.reset();
        return ok;
    }
    return close();
}

Result<void> ZipWriter::prepend(const QString &name, QByteArrayView data, bool compressed)
{
    if (auto ok = start(name, compressed, true); !ok)
        return ok;
    if (auto ok = write(data); !ok) {
        m_open.reset();
        return ok;
    }
    return close();
}

Result<QByteArray> ZipWriter::finish()
{
    if (m_open)
        return fail(QStringLiteral("无法写入压缩包：最后一个文件尚未写完"));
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
