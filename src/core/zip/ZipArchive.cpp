#include "core/zip/ZipArchive.h"

#include "core/zip/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <utility>
#include <memory>

namespace tolvane {

namespace {

QString libzipText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

struct ArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

struct FileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

} // namespace

Result<ZipArchive> ZipArchive::read(const QByteArray &bytes, const ZipLimits &limits)
{
    if (bytes.size() < 22)
        return fail(QStringLiteral("不是有效的 zip 压缩包（文件太短）"));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        QString text = libzipText(&error);
        zip_error_fini(&error);
        return fail(QStringLiteral("无法读取压缩包：%1").arg(text));
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOZIP)
            return fail(QStringLiteral("不是有效的 zip 压缩包"));
        return fail(QStringLiteral("压缩包已损坏，无法打开"));
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return fail(QStringLiteral("压缩包已损坏，无法打开"));
    if (count > limits.maxEntries)
        return fail(QStringLiteral("压缩包内文件过多（%1 个，上限 %2 个）").arg(count).arg(limits.maxEntries));

    // Check the declared sizes first, so that nothing is inflated from an archive that is
    // refused anyway.
    qint64 total = 0;
    QList<zip_stat_t> stats;
    stats.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0)
            return fail(QStringLiteral("压缩包已损坏，无法读取第 %1 个文件的信息").arg(i + 1));
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            return fail(QStringLiteral("压缩包已损坏，文件大小未知"));
        if (st.size > zip_uint64_t(limits.maxTotalSize))
            return fail(QStringLiteral("压缩包解压后过大（超过 %1 MB），已拒绝读取").arg(limits.maxTotalSize >> 20));
        total += qint64(st.size);
        if (total > limits.maxTotalSize)
            return fail(QStringLiteral("压缩包解压后过大（超过 %1 MB），已拒绝读取").arg(limits.maxTotalSize >> 20));
        if (qint64(st.size) > limits.ratioFloor
            && double(st.size) > limits.maxRatio * double(std::max<zip_uint64_t>(st.comp_size, 1)))
            return fail(QStringLiteral("压缩包内文件的压缩比异常（疑似压缩炸弹），已拒绝读取"));
        stats.append(st);
    }

    ZipArchive result;
    result.m_entries.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_stat_t &st = stats[qsizetype(i)];
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return fail(QStringLiteral("压缩包已损坏，文件名无法读取"));
        QString name = QString::fromUtf8(rawName);
        if (name.endsWith(u'/'))
            continue;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            int code = zip_error_code_zip(zip_get_error(archive.get()));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                return fail(QStringLiteral("压缩包内的文件已加密，无法读取：%1").arg(name));
            if (code == ZIP_ER_COMPNOTSUPP)
                return fail(QStringLiteral("压缩包使用了不支持的压缩方式：%1").arg(name));
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(name));
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        qint64 done = 0;
        while (done < qint64(st.size)) {
            zip_int64_t n = zip_fread(file.get(), data.data() + done, zip_uint64_t(qint64(st.size) - done));
            if (n < 0)
                return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(name));
            if (n == 0)
                break;
            done += n;
        }
        if (done != qint64(st.size))
            return fail(QStringLiteral("压缩包已损坏（文件不完整）：%1").arg(name));
        // An entry whose data runs on past its declared size is refused: its header lies.
        char extra;
        zip_int64_t more = zip_fread(file.get(), &extra, 1);
        if (more != 0)
            return fail(QStringLiteral("压缩包已损坏，无法读取：%1").arg(name));
        result.add(ZipEntry{name, std::move(data), st.comp_method != ZIP_CM_STORE});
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
