#include "core/zip/ZipArchive.h"

#include "core/fs/Prefault.h"
#include "core/zip/ZipWriter.h"

#include <libdeflate.h>

#include <algorithm>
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

QString damaged() { return QStringLiteral("压缩包已损坏，无法打开"); }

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
        const libdeflate_result result = libdeflate_deflate_decompress_ex(
            inflater, input, size_t(inputSize), out.data(), size_t(room), &inUsed, &outUsed);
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

Result<ZipArchive> ZipArchive::read(const QByteArray &bytes, const ZipLimits &limits)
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
        if (e.size > quint64(limits.maxTotalSize) || (total += qint64(e.size)) > limits.maxTotalSize)
            return fail(tooLarge(limits));
        if (qint64(e.size) > limits.ratioFloor
            && double(e.size) > limits.maxRatio * double(std::max<quint64>(e.compressedSize, 1)))
            return fail(QStringLiteral("压缩包内文件的压缩比异常（疑似压缩炸弹），已拒绝读取"));
        central.push_back(std::move(e));
    }

    std::unique_ptr<libdeflate_decompressor, InflaterFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        throw std::bad_alloc();
    ZipArchive result;
    result.m_entries.reserve(qsizetype(count));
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
        const uchar *input = data + start;
        QByteArray content;
        if (e.method == 0) {
            if (e.compressedSize != e.size)
                return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(e.name));
            content = QByteArray(reinterpret_cast<const char *>(input), qsizetype(e.size));
        } else {
            auto inflated = inflateEntry(inflater.get(), input, qint64(e.compressedSize), qint64(e.size), e.name);
            if (!inflated)
                return std::unexpected(inflated.error());
            content = std::move(*inflated);
        }
        if (quint32(libdeflate_crc32(0, content.constData(), size_t(content.size()))) != e.crc)
            return fail(QStringLiteral("压缩包已损坏（校验和不符）：%1").arg(e.name));
        result.add(ZipEntry{e.name, std::move(content), e.method != 0});
    }
    return result;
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
    ZipEntry &e = m_entries[entry - m_entries.constData()];
    return std::exchange(e.data, QByteArray());
}

void ZipArchive::add(ZipEntry entry)
{
    auto it = m_byName.constFind(entry.name);
    if (it != m_byName.constEnd()) {
        m_entries[*it] = std::move(entry);
        return;
    }
    qsizetype index = m_entries.size();
    m_byName.insert(entry.name, index);
    m_byFoldedName.insert(entry.name.toLower(), index);
    m_entries.append(std::move(entry));
}

} // namespace tolvane
