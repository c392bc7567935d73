#pragma once

#include "cli/CliCommand.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <optional>

namespace tolvane::cli {

// The whole content of a file named on the command line; prints the reason and gives nothing
// when it cannot be read.
inline std::optional<QByteArray> readArgumentFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        failWith(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
        return std::nullopt;
    }
    return in.readAll();
}

// Writes a result file whole (through a temporary file); prints the reason and gives false
// when it cannot be written.
inline bool writeResultFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        failWith(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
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
