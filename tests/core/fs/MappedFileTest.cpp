// Mapped files: bytes that a reader has passed are given back and read again from the file
// when touched; memory that is not a mapped file is never given back.
#include "core/fs/MappedFile.h"
#include "core/zip/ZipArchive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;

namespace {

// Bytes that deflate poorly and differ from page to page.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

TEST(MappedFile, ReleasedPagesAreReadAgainAndOtherMemoryIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data.bin"_s);
    const QByteArray content = noise(3 << 20);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(content), content.size());
    }
    QString error;
    auto mapped = MappedFile::open(path, &error);
    ASSERT_TRUE(mapped) << error.toStdString();
    const QByteArray bytes = mapped->bytes();
    ASSERT_EQ(bytes, content);
    MappedFile::releaseRead(bytes.constData(), bytes.constData() + bytes.size());
    EXPECT_EQ(bytes, content);

    // A heap copy is not a mapped file: its pages keep their bytes.
    QByteArray copy = content;
    copy.detach();
    MappedFile::releaseRead(copy.constData(), copy.constData() + copy.size());
    EXPECT_EQ(copy, content);
}

TEST(MappedFile, OpenTellsWhatCannotBeMapped)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(MappedFile::open(dir.filePath(u"missing.bin"_s), &error));
    EXPECT_FALSE(error.isEmpty());

    // An empty file opens but is not mapped: the caller reads it instead.
    const QString empty = dir.filePath(u"empty.bin"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    error.clear();
    EXPECT_FALSE(MappedFile::open(empty, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(MappedFile, EntriesStreamedFromAMappedArchiveReadTheSameAgain)
{
    // The stream gives back the input it has inflated; inflating the entry once more reads it
    // from the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"archive.zip"_s);
    const QByteArray part = noise(4 << 20);
    {
        auto zip = ZipArchive::write({{u"stored.bin"_s, part, false}, {u"deflated.bin"_s, part, true}});
        ASSERT_TRUE(zip);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*zip);
    }
    auto mapped = MappedFile::open(path, nullptr);
    ASSERT_TRUE(mapped);
    for (const QString name : {u"stored.bin"_s, u"deflated.bin"_s}) {
        auto archive = ZipArchive::open(mapped->bytes());
        ASSERT_TRUE(archive);
        auto stream = archive->stream(name);
        ASSERT_TRUE(stream && *stream);
        QByteArray streamed;
        for (;;) {
            auto got = (*stream)->read(streamed, 1 << 20);
            ASSERT_TRUE(got) << got.error().message.toStdString();
            if (*got == 0)
                break;
        }
        EXPECT_EQ(streamed, part) << name.toStdString();
        auto again = archive->dataOf(name);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, part) << name.toStdString();
    }
}
