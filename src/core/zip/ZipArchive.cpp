#include "core/zip/ZipArchive.h"

#include "core/fs/MappedFile.h"
#include "core/fs/Prefault.h"
#include "core/zip/ZipWriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tolvane {

namespace {

constexpr quint32 max32 = 0xFFFFFFFFu;
// Deflated entries are inflated into a buffer that starts at this size (or the declared size
// when smaller) and doubles while the real output needs more, up to the declared size.
constexpr qint64 firstInflateStep = qint64(64) << 20;

quint16 get16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 get32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint64 get64(const uchar *p)
{
    return quint64(get32(p)) | (quint64(get32(p + 4)) << 32);
}

// What the central directory says of one entry.
struct CentralEntry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localOffset = 0;
};

struct InflaterFree {
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

QString damaged()
{
    return QStringLiteral("压缩包已损坏，无法打开");
}

QString tooLarge(const ZipLimits &limits)
{
    return QStringLiteral("压缩包解压后过大（超过 %1 MB），已拒绝读取").arg(limits.maxTotalSize >> 20);
}

// Finds the end of central directory record; -1 when there is none.
qint64 findEndRecord(const uchar *data, qint64 size)
{
    const qint64 lowest = std::max<qint64>(0, size - 22 - 0xFFFF);
    for (qint64 at = size - 22; at >= lowest; --at) {
        if (data[at] == 'P' && get32(data + at) == 0x06054b50 && at + 22 + get16(data + at + 20) <= size)
            return at;
    }
    return -1;
}

// Inflates one deflated entry from `input` into exactly `declared` bytes. The output buffer
// grows only as the real output proves it necessary, so a size that a crafted header declares
// costs nothing until the data is really there; data that runs past or stops short of the
// declared size is refused. Of the buffer, what the input is likely to fill (text parts
// deflate to a sixth or so) is backed with memory up front, which is much cheaper than page
// by page as the output is written; that bounds what a crafted header can make us commit
// before the data fails by the size of the data itself.
Result<QByteArray> inflateEntry(libdeflate_decompressor *inflater, const uchar *input, qint64 inputSize,
                                qint64 declared, const QString &name)
{
    qint64 capacity = std::min(declared, firstInflateStep);
    for (;;) {
        // One byte more than the declared size shows data that runs on past it.
        const qint64 room = capacity == declared ? capacity + 1 : capacity;
        QByteArray out(qsizetype(room), Qt::Uninitialized);
        prefaultForWriting(out.data(), qsizetype(std::min(room, inputSize * 8)));
        size_t inUsed = 0, outUsed = 0;
        const libdeflate_result result = libdeflate_deflate_decompress_ex(inflater, input, size_t(inputSize),
                                                                          out.data(), size_t(room), &inUsed, &outUsed);
        if (result == LIBDEFLATE_SUCCESS) {
            if (qint64(outUsed) != declared)
                return fail(qint64(outUsed) < declared ? QStringLiteral("压缩包已损坏（文件不完整）：%1").arg(name)
                                                       : QStringLiteral("压缩包已损坏，无法读取：%1").arg(name));
            out.truncate(qsizetype(outUsed));
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity == declared)
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(name));
        capacity = std::min(declared, capacity * 2);
    }
}

} // namespace

Result<ZipArchive> ZipArchive::scan(const QByteArray &bytes, const ZipLimits &limits)
{
    if (bytes.size() < 22)
        return fail(QStringLiteral("不是有效的 zip 压缩包（文件太短）"));
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    const qint64 end = findEndRecord(data, size);
    if (end < 0)
        return fail(QStringLiteral("不是有效的 zip 压缩包"));

    // The central directory: where it is and how many entries it lists (ZIP64 when the
    // classic fields are saturated).
    quint64 count = get16(data + end + 10);
    quint64 directorySize = get32(data + end + 12);
    quint64 directoryOffset = get32(data + end + 16);
    qint64 directoryEnd = end;
    if (get16(data + end + 4) != 0 || get16(data + end + 6) != 0)
        return fail(QStringLiteral("不支持分卷压缩包"));
    if (count == 0xFFFF || directorySize == max32 || directoryOffset == max32) {
        if (end >= 20 && get32(data + end - 20) == 0x07064b50) {
            const quint64 record = get64(data + end - 20 + 8);
            if (record > quint64(end - 20) || quint64(end - 20) - record < 56 || get32(data + record) != 0x06064b50)
                return fail(damaged());
            count = get64(data + record + 32);
            directorySize = get64(data + record + 40);
            directoryOffset = get64(data + record + 48);
            directoryEnd = qint64(record);
        }
    }
    if (directoryOffset > quint64(directoryEnd) || directorySize > quint64(directoryEnd) - directoryOffset)
        return fail(damaged());
    if (count > quint64(limits.maxEntries))
        return fail(QStringLiteral("压缩包内文件过多（%1 个，上限 %2 个）").arg(count).arg(limits.maxEntries));
    if (count > directorySize / 46)
        return fail(damaged());

    // Every entry's record; the declared sizes are checked against the limits before anything
    // is inflated, and after that they only bound the real output.
    std::vector<CentralEntry> central;
    central.reserve(size_t(count));
    qint64 total = 0;
    quint64 compressedTotal = 0;
    const uchar *p = data + directoryOffset;
    const uchar *directoryLimit = p + directorySize;
    for (quint64 i = 0; i < count; ++i) {
        if (directoryLimit - p < 46 || get32(p) != 0x02014b50)
            return fail(QStringLiteral("压缩包已损坏，无法读取第 %1 个文件的信息").arg(i + 1));
        CentralEntry e;
        e.flags = get16(p + 8);
        e.method = get16(p + 10);
        e.crc = get32(p + 16);
        e.compressedSize = get32(p + 20);
        e.size = get32(p + 24);
        const quint16 nameLength = get16(p + 28), extraLength = get16(p + 30), commentLength = get16(p + 32);
        e.localOffset = get32(p + 42);
        if (directoryLimit - p < 46 + qint64(nameLength) + extraLength + commentLength)
            return fail(QStringLiteral("压缩包已损坏，无法读取第 %1 个文件的信息").arg(i + 1));
        e.name = QString::fromUtf8(reinterpret_cast<const char *>(p + 46), nameLength);
        // ZIP64 extra field: the saturated sizes and offset, in this order.
        const uchar *extra = p + 46 + nameLength;
        const uchar *extraEnd = extra + extraLength;
        while (extraEnd - extra >= 4) {
            const quint16 id = get16(extra), length = get16(extra + 2);
            const uchar *field = extra + 4;
            if (extraEnd - field < length)
                break;
            if (id == 0x0001) {
                const uchar *q = field;
                auto take = [&](quint64 &value) {
                    if (value == max32 && field + length - q >= 8) {
                        value = get64(q);
                        q += 8;
                    }
                };
                take(e.size);
                take(e.compressedSize);
                take(e.localOffset);
            }
            extra = field + length;
        }
        p += 46 + nameLength + extraLength + commentLength;
        compressedTotal += e.compressedSize;
        if (e.size > quint64(limits.maxTotalSize) || (total += qint64(e.size)) > limits.maxTotalSize)
            return fail(tooLarge(limits));
        if (qint64(e.size) > limits.ratioFloor
            && double(e.size) > limits.maxRatio * double(std::max<quint64>(e.compressedSize, 1)))
            return fail(QStringLiteral("压缩包内文件的压缩比异常（疑似压缩炸弹），已拒绝读取"));
        central.push_back(std::move(e));
    }

    // The ratio is checked for the whole archive too: many entries, each small enough to be
    // let through on its own, can together inflate to far more than the archive's size.
    if (total > limits.ratioFloor && double(total) > limits.maxRatio * double(std::max<quint64>(compressedTotal, 1)))
        return fail(QStringLiteral("压缩包内文件的压缩比异常（疑似压缩炸弹），已拒绝读取"));

    ZipArchive result;
    result.m_source = bytes;
    result.m_entries.reserve(qsizetype(count));
    result.m_stored.reserve(size_t(count));
    for (const CentralEntry &e : central) {
        if (e.name.endsWith(u'/'))
            continue;
        if (e.flags & 0x0041)
            return fail(QStringLiteral("压缩包内的文件已加密，无法读取：%1").arg(e.name));
        if (e.method != 0 && e.method != 8)
            return fail(QStringLiteral("压缩包使用了不支持的压缩方式：%1").arg(e.name));
        // The local header only tells where the data starts; its sizes are not used.
        if (e.localOffset > quint64(size) || quint64(size) - e.localOffset < 30
            || get32(data + e.localOffset) != 0x04034b50)
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(e.name));
        const quint64 start = e.localOffset + 30 + get16(data + e.localOffset + 26) + get16(data + e.localOffset + 28);
        if (start > quint64(size) || e.compressedSize > quint64(size) - start)
            return fail(QStringLiteral("压缩包已损坏（文件不完整）：%1").arg(e.name));
        if (e.method == 0 && e.compressedSize != e.size)
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(e.name));
        const Stored stored{qint64(start), qint64(e.compressedSize), qint64(e.size), e.crc, e.method != 0, true};
        if (result.m_repeatedName.isEmpty() && result.m_byFoldedName.contains(e.name.toLower()))
            result.m_repeatedName = e.name;
        result.add(ZipEntry{e.name, QByteArray(), e.method != 0});
        // A later entry of the same name replaces an earlier one, as when read whole.
        const qsizetype index = result.m_byName.value(e.name);
        if (size_t(index) < result.m_stored.size())
            result.m_stored[size_t(index)] = stored;
        else
            result.m_stored.push_back(stored);
    }
    return result;
}

Result<ZipArchive> ZipArchive::open(const QByteArray &bytes, const ZipLimits &limits)
{
    return scan(bytes, limits);
}

Result<ZipArchive> ZipArchive::read(const QByteArray &bytes, const ZipLimits &limits)
{
    auto archive = scan(bytes, limits);
    if (!archive)
        return archive;
    if (auto ok = archive->loadAll(); !ok)
        return std::unexpected(ok.error());
    // Nothing more is inflated from the bytes.
    archive->m_source = QByteArray();
    return archive;
}

Result<QByteArray> ZipArchive::inflate(qsizetype index) const
{
    const Stored &s = m_stored[size_t(index)];
    if (!s.damage.isEmpty())
        return fail(s.damage);
    const QString &name = m_entries[index].name;
    const uchar *input = reinterpret_cast<const uchar *>(m_source.constData()) + s.start;
    QByteArray content;
    if (!s.deflated) {
        content = QByteArray(reinterpret_cast<const char *>(input), qsizetype(s.size));
    } else {
        std::unique_ptr<libdeflate_decompressor, InflaterFree> inflater(libdeflate_alloc_decompressor());
        if (!inflater)
            throw std::bad_alloc();
        auto inflated = inflateEntry(inflater.get(), input, s.compressedSize, s.size, name);
        if (!inflated)
            return std::unexpected(inflated.error());
        content = std::move(*inflated);
    }
    // The input is read: where it is a file's mapped bytes, their memory is given back.
    MappedFile::releaseRead(input, input + s.compressedSize);
    if (quint32(libdeflate_crc32(0, content.constData(), size_t(content.size()))) != s.crc)
        return fail(QStringLiteral("压缩包已损坏（校验和不符）：%1").arg(name));
    return content;
}

Result<QByteArray> ZipArchive::inflateRemembering(qsizetype index)
{
    auto content = inflate(index);
    if (!content)
        m_stored[size_t(index)].damage = content.error().message;
    return content;
}

Result<const ZipEntry *> ZipArchive::load(const QString &name)
{
    const ZipEntry *found = find(name);
    if (!found)
        return nullptr;
    const qsizetype index = found - m_entries.constData();
    if (size_t(index) < m_stored.size() && m_stored[size_t(index)].pending) {
        auto content = inflateRemembering(index);
        if (!content)
            return std::unexpected(content.error());
        ZipEntry &e = m_entries[index];
        e.data = std::move(*content);
        m_stored[size_t(index)].pending = false;
        if (m_transform)
            m_transform(e);
    }
    return found;
}

Result<void> ZipArchive::loadAll()
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (size_t(i) < m_stored.size() && m_stored[size_t(i)].pending) {
            if (auto ok = load(m_entries[i].name); !ok)
                return std::unexpected(ok.error());
        }
    }
    return {};
}

bool ZipArchive::isLoaded(const ZipEntry &entry) const
{
    const qsizetype index = &entry - m_entries.constData();
    return size_t(index) >= m_stored.size() || !m_stored[size_t(index)].pending;
}

void ZipArchive::setLoadedTransform(std::function<void(ZipEntry &)> transform)
{
    m_transform = std::move(transform);
    for (ZipEntry &e : m_entries) {
        if (isLoaded(e))
            m_transform(e);
    }
}

Result<QByteArray> ZipArchive::dataOf(const QString &name)
{
    const ZipEntry *found = find(name);
    if (!found)
        return QByteArray();
    const qsizetype index = found - m_entries.constData();
    if (size_t(index) >= m_stored.size() || !m_stored[size_t(index)].pending)
        return found->data;
    auto content = inflateRemembering(index);
    if (!content)
        return std::unexpected(content.error());
    ZipEntry copy{found->name, std::move(*content), found->compressed};
    if (m_transform)
        m_transform(copy);
    return std::move(copy.data);
}

Result<QByteArray> ZipArchive::loadAndTake(const QString &name)
{
    const ZipEntry *found = find(name);
    if (!found)
        return QByteArray();
    const qsizetype index = found - m_entries.constData();
    if (size_t(index) < m_stored.size() && m_stored[size_t(index)].pending) {
        auto content = inflateRemembering(index);
        if (!content)
            return std::unexpected(content.error());
        m_stored[size_t(index)].pending = false;
        ZipEntry taken{found->name, std::move(*content), found->compressed};
        if (m_transform)
            m_transform(taken);
        return std::move(taken.data);
    }
    return take(name);
}

namespace {

// Gives data held whole, piece by piece.
class WholeStream final : public ZipEntryStream {
public:
    explicit WholeStream(QByteArray data) : m_data(std::move(data)) {}
    Result<qsizetype> read(QByteArray &out, qsizetype max) override
    {
        const qsizetype n = std::min(max, m_data.size() - m_given);
        out.append(m_data.constData() + m_given, n);
        m_given += n;
        return n;
    }
    qint64 size() const override { return m_size; }

private:
    QByteArray m_data;
    const qint64 m_size = m_data.size();
    qsizetype m_given = 0; // bytes given so far
};

} // namespace

// Inflates (or copies, for a stored entry) the data of an entry piece by piece, with its
// checksum kept up to date; the size and checksum are checked when the input ends. What it
// finds damaged it tells the archive.
class InflatingStream final : public ZipEntryStream {
public:
    InflatingStream(ZipArchive &archive, qsizetype index)
        : m_archive(archive), m_index(index), m_input(reinterpret_cast<const uchar *>(archive.m_source.constData())
                                                      + archive.m_stored[size_t(index)].start),
          m_stored(archive.m_stored[size_t(index)]), m_name(archive.m_entries[index].name)
    {
        if (m_stored.deflated && inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~InflatingStream() override
    {
        if (m_stored.deflated)
            inflateEnd(&m_z);
    }

    Result<qsizetype> read(QByteArray &out, qsizetype max) override
    {
        auto got = readPiece(out, max);
        if (!got && m_archive.m_stored[size_t(m_index)].damage.isEmpty())
            m_archive.m_stored[size_t(m_index)].damage = got.error().message;
        return got;
    }
    qint64 size() const override { return m_stored.size; }

private:
    Result<qsizetype> readPiece(QByteArray &out, qsizetype max)
    {
        if (m_failed)
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(m_name));
        if (m_done)
            return 0;
        // One byte past the declared size would show data that runs on.
        const qint64 room = std::min<qint64>(max, m_stored.size - m_produced + 1);
        const qsizetype before = out.size();
        out.resize(before + qsizetype(room));
        char *const at = out.data() + before;
        qint64 made = 0;
        if (!m_stored.deflated) {
            made = std::min<qint64>(room, m_stored.size - m_produced);
            std::memcpy(at, m_input + m_produced, size_t(made));
            releaseRead(m_produced + made);
        } else {
            m_z.next_out = reinterpret_cast<Bytef *>(at);
            m_z.avail_out = uInt(std::min<qint64>(room, std::numeric_limits<uInt>::max()));
            const uInt outStart = m_z.avail_out;
            int status = Z_OK;
            while (m_z.avail_out > 0 && status == Z_OK) {
                if (m_z.avail_in == 0 && m_consumed < m_stored.compressedSize) {
                    const qint64 piece = std::min<qint64>(m_stored.compressedSize - m_consumed, qint64(1) << 20);
                    m_z.next_in = const_cast<Bytef *>(m_input + m_consumed);
                    m_z.avail_in = uInt(piece);
                    m_consumed += piece;
                }
                const uInt inBefore = m_z.avail_in, outBefore = m_z.avail_out;
                status = inflate(&m_z, Z_NO_FLUSH);
                if (status == Z_BUF_ERROR && inBefore == m_z.avail_in && outBefore == m_z.avail_out)
                    break; // no progress: the input ended before the stream did
            }
            made = qint64(outStart - m_z.avail_out);
            releaseRead(m_consumed - qint64(m_z.avail_in));
            if (status == Z_STREAM_END) {
                m_streamEnded = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                m_failed = true;
            } else if (m_z.avail_out > 0 && m_consumed >= m_stored.compressedSize && m_z.avail_in == 0) {
                m_failed = true; // the input ended inside the stream
            }
        }
        out.resize(before + qsizetype(made));
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(at), size_t(made));
        m_produced += made;
        if (m_failed || m_produced > m_stored.size) {
            m_failed = true;
            out.resize(before);
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(m_name));
        }
        const bool inputEnded = !m_stored.deflated ? m_produced == m_stored.size : m_streamEnded;
        if (inputEnded) {
            m_done = true;
            if (m_produced < m_stored.size) {
                m_failed = true;
                return fail(QStringLiteral("压缩包已损坏（文件不完整）：%1").arg(m_name));
            }
            if (quint32(m_crc) != m_stored.crc) {
                m_failed = true;
                return fail(QStringLiteral("压缩包已损坏（校验和不符）：%1").arg(m_name));
            }
            if (made == 0)
                return 0;
        }
        return qsizetype(made);
    }

    // The input before `upTo` is read: where it is a file's mapped bytes, their memory is given
    // back a megabyte at a time.
    void releaseRead(qint64 upTo)
    {
        if (upTo - m_released < (qint64(1) << 20))
            return;
        MappedFile::releaseRead(m_input + m_released, m_input + upTo);
        m_released = upTo;
    }

    ZipArchive &m_archive;
    const qsizetype m_index;
    const uchar *m_input;
    qint64 m_released = 0;
    ZipArchive::Stored m_stored;
    QString m_name;
    z_stream m_z{};
    qint64 m_consumed = 0, m_produced = 0;
    uLong m_crc = crc32(0, nullptr, 0);
    bool m_streamEnded = false, m_done = false, m_failed = false;
};

Result<std::unique_ptr<ZipEntryStream>> ZipArchive::stream(const QString &name)
{
    const ZipEntry *found = find(name);
    if (!found)
        return std::unique_ptr<ZipEntryStream>();
    const qsizetype index = found - m_entries.constData();
    if (size_t(index) >= m_stored.size() || !m_stored[size_t(index)].pending)
        return std::unique_ptr<ZipEntryStream>(std::make_unique<WholeStream>(found->data));
    if (m_transform) {
        // What a transform does is done to the data whole.
        auto content = inflate(index);
        if (!content)
            return std::unexpected(content.error());
        ZipEntry transformed{found->name, std::move(*content), found->compressed};
        m_transform(transformed);
        return std::unique_ptr<ZipEntryStream>(std::make_unique<WholeStream>(std::move(transformed.data)));
    }
    if (!m_stored[size_t(index)].damage.isEmpty())
        return fail(m_stored[size_t(index)].damage);
    return std::unique_ptr<ZipEntryStream>(std::make_unique<InflatingStream>(*this, index));
}

Result<QByteArray> ZipArchive::write(const QList<ZipEntry> &entries, int level)
{
    ZipWriter writer(level);
    for (const ZipEntry &entry : entries) {
        if (auto ok = writer.add(entry.name, entry.data, entry.compressed); !ok)
            return std::unexpected(ok.error());
    }
    return writer.finish();
}

const ZipEntry *ZipArchive::find(const QString &name) const
{
    auto it = m_byName.constFind(name);
    if (it != m_byName.constEnd())
        return &m_entries[*it];
    auto folded = m_byFoldedName.constFind(name.toLower());
    if (folded != m_byFoldedName.constEnd())
        return &m_entries[*folded];
    return nullptr;
}

QByteArray ZipArchive::take(const QString &name)
{
    const ZipEntry *entry = find(name);
    if (!entry)
        return QByteArray();
    const qsizetype index = entry - m_entries.constData();
    if (size_t(index) < m_stored.size())
        m_stored[size_t(index)].pending = false;
    return std::exchange(m_entries[index].data, QByteArray());
}

void ZipArchive::add(ZipEntry entry)
{
    auto it = m_byName.constFind(entry.name);
    if (it != m_byName.constEnd()) {
        m_entries[*it] = std::move(entry);
        if (size_t(*it) < m_stored.size())
            m_stored[size_t(*it)].pending = false;
        return;
    }
    qsizetype index = m_entries.size();
    m_byName.insert(entry.name, index);
    m_byFoldedName.insert(entry.name.toLower(), index);
    m_entries.append(std::move(entry));
}

} // namespace tolvane
