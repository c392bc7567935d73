#pragma once

#include "cli/CliCommand.h"
#include "core/fs/MappedFile.h"
#include "core/fs/Prefault.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <memory>
#include <optional>

namespace tolvane::cli {

// The rest of an open file, as readAll() gives it. What a regular file holds is read into one
// buffer of its size, backed with memory before it is filled; anything that comes after it
// (a file that grows) and whatever a pipe gives are read as readAll() reads them.
inline QByteArray readRest(QFile &file)
{
    const qint64 left = file.isSequential() ? 0 : file.size() - file.pos();
    if (left <= 0)
        return file.readAll();
    QByteArray bytes(qsizetype(left), Qt::Uninitialized);
    prefaultForWriting(bytes.data(), bytes.size());
    const qint64 got = file.read(bytes.data(), left);
    if (got < 0)
        return QByteArray();
    bytes.truncate(qsizetype(got));
    if (got == left)
        bytes += file.readAll();
    return bytes;
}

// The whole content of a file named on the command line; prints the reason and gives nothing
// when it cannot be read.
inline std::optional<QByteArray> readArgumentFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        failWith(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()), ErrorKind::Io);
        return std::nullopt;
    }
    return readRest(in);
}

// The bytes of a file named on the command line that is read once, front to back: mapped
// where it can be (memory then holds what is read, not the file), else read whole.
struct ArgumentBytes {
    std::unique_ptr<MappedFile> mapped;
    QByteArray bytes;
};
// Prints the reason and gives nothing when the file cannot be read.
inline std::optional<ArgumentBytes> mapArgumentFile(const QString &path)
{
    QString error;
    if (auto mapped = MappedFile::open(path, &error)) {
        QByteArray bytes = mapped->bytes();
        return ArgumentBytes{std::move(mapped), std::move(bytes)};
    }
    if (!error.isEmpty()) {
        failWith(QStringLiteral("cannot read %1: %2").arg(path, error), ErrorKind::Io);
        return std::nullopt;
    }
    auto bytes = readArgumentFile(path);
    if (!bytes)
        return std::nullopt;
    return ArgumentBytes{nullptr, std::move(*bytes)};
}

// Writes a result file whole (through a temporary file); prints the reason and gives false
// when it cannot be written.
inline bool writeResultFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        failWith(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()), ErrorKind::Io);
        return false;
    }
    return true;
}

// Prints "tolvane-cli: warning: <message>" on standard error.
inline void warn(const QString &message)
{
    std::fprintf(stderr, "tolvane-cli: warning: %s\n", message.toUtf8().constData());
}

} // namespace tolvane::cli
