/*
 * Maps files read-only and keeps one process-wide list of the address ranges mapped now, guarded
 * by a single mutex. open adds a range only after the mapping succeeds. The destructor removes it
 * before unmapping. releaseRead checks that list so it drops pages only inside a mapped file.
 */
#include "core/fs/MappedFile.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tolvane {

namespace {

// The address ranges of the files mapped now.
std::mutex mappedMutex;
// A function-local static is built on first use, so it exists before any MappedFile touches it.
std::vector<std::pair<const char *, const char *>> &mappedRanges()
{
    static std::vector<std::pair<const char *, const char *>> ranges;
    return ranges;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::open(const QString &path, QString *error)
{
    std::unique_ptr<MappedFile> mapped(new MappedFile);
    mapped->m_file.setFileName(path);
    if (!mapped->m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = mapped->m_file.errorString();
        return nullptr;
    }
    const qint64 size = mapped->m_file.size();
    // An empty file or a sequential device gives null without setting `error`, unlike a failed
    // open.
    if (size <= 0 || mapped->m_file.isSequential())
        return nullptr;
    uchar *data = mapped->m_file.map(0, size);
    if (!data)
        return nullptr;
    mapped->m_data = reinterpret_cast<const char *>(data);
    mapped->m_size = qsizetype(size);
    const std::lock_guard lock(mappedMutex);
    mappedRanges().emplace_back(mapped->m_data, mapped->m_data + mapped->m_size);
    return mapped;
}

MappedFile::~MappedFile()
{
    if (!m_data)
        return;
    {
        const std::lock_guard lock(mappedMutex);
        auto &ranges = mappedRanges();
        // The range leaves the list under the lock before unmap, so releaseRead cannot advise
        // pages that are no longer mapped.
        ranges.erase(std::remove(ranges.begin(), ranges.end(), std::pair(m_data, m_data + m_size)), ranges.end());
    }
    m_file.unmap(reinterpret_cast<uchar *>(const_cast<char *>(m_data)));
}

void MappedFile::releaseRead(const void *begin, const void *end)
{
#if defined(Q_OS_UNIX)
    const auto from = reinterpret_cast<quintptr>(begin);
    const auto to = reinterpret_cast<quintptr>(end);
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    // Rounds inward to whole pages: with 4096-byte pages, [5000, 13000) gives first 8192 and last
    // 12288, one page; a span holding no whole page returns here.
    const quintptr first = (from + page - 1) / page * page;
    const quintptr last = to / page * page;
    if (last <= first)
        return;
    const std::lock_guard lock(mappedMutex);
    for (const auto &[b, e] : mappedRanges()) {
        // The whole span [from, to) must lie inside one mapped range; memory that is not a mapped
        // file is left untouched.
        if (reinterpret_cast<quintptr>(b) <= from && to <= reinterpret_cast<quintptr>(e)) {
            // Pages of a private read-only file mapping: dropped, and read from the file again
            // if touched.
            madvise(reinterpret_cast<void *>(first), size_t(last - first), MADV_DONTNEED);
            return;
        }
    }
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace tolvane
