#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace tolvane {

// A file's bytes mapped read-only into memory: pages are read from the file as they are first
// touched, and pages that a reader has passed can be given back (releaseRead), so that a
// part streamed from a large archive costs memory for what is kept, not for the file. The
// file must not be truncated while it is mapped (the system then stops the process at the
// next touch of a page that is gone).
class MappedFile {
public:
    // Maps the file at `path`; null when it cannot be mapped (an empty file, a pipe), with
    // `error` set when it cannot be opened at all.
    static std::unique_ptr<MappedFile> open(const QString &path, QString *error);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // The bytes (not copied; valid while this lives).
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, m_size); }

    // Gives back the memory of the whole pages inside [begin, end) when they lie in a mapped
    // file (they are read again from it if touched); does nothing for any other memory.
    static void releaseRead(const void *begin, const void *end);

private:
    MappedFile() = default;
    QFile m_file;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace tolvane
