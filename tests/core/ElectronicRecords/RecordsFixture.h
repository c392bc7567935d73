#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Shows QStrings as text in GoogleTest's failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tolvane::testing {

// A resource folder in a temporary directory, with helpers to lay out files in it.
class ResourceFolder {
public:
    ResourceFolder() { EXPECT_TRUE(dir_.isValid()); }

    QString path() const { return dir_.path(); }
    QString at(const QString &relative) const { return dir_.filePath(relative); }

    // Creates the file (and its folders) with `bytes`; a path ending in "/" makes a folder.
    void put(const QString &relative, const QByteArray &bytes = "page") const
    {
        if (relative.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(at(relative)));
            return;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at(relative)).path()));
        QFile f(at(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The whole content of a file, or a null array when it cannot be read.
    QByteArray read(const QString &relative) const
    {
        QFile f(at(relative));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    bool exists(const QString &relative) const { return QFileInfo::exists(at(relative)); }

    // Every file and folder below the resource folder, relative, sorted ("a/", "a/b.jpg").
    QStringList everything() const
    {
        QStringList all;
        QDirIterator it(path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QString rel = QDir(path()).relativeFilePath(it.filePath());
            if (it.fileInfo().isDir())
                rel += u'/';
            all.append(rel);
        }
        all.sort();
        return all;
    }

private:
    QTemporaryDir dir_;
};

} // namespace tolvane::testing
