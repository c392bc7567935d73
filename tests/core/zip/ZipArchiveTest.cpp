#include "core/zip/ZipArchive.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QByteArray mustWrite(const QList<ZipEntry> &entries, int level = 6)
{
    auto bytes = ZipArchive::write(entries, level);
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message.toStdString());
    return bytes ? *bytes : QByteArray();
}

// Offset of the central directory record of the first entry.
qsizetype centralDirectory(const QByteArray &zip)
{
    return zip.indexOf(QByteArray("PK\x01\x02", 4));
}

} // namespace

TEST(ZipArchive, RoundTripKeepsOrderBytesAndCompressionChoice)
{
    QByteArray repetitive(200000, 'a');
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    QList<ZipEntry> entries = {
        {QStringLiteral("z-last-name-first.txt"), repetitive, true},
        {QStringLiteral("dir/表格数据.xlsx"), binary, false},
        {QStringLiteral("empty.txt"), QByteArray(), true},
    };
    QByteArray zip = mustWrite(entries);
    ASSERT_FALSE(zip.isEmpty());
    // The deflated entry is much smaller than its data; the stored one is present verbatim.
    EXPECT_LT(zip.size(), 10000);
    EXPECT_GE(zip.indexOf(binary), 0);

    auto read = ZipArchive::read(zip);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    ASSERT_EQ(read->entries().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read->entries()[i].name, entries[i].name);
        EXPECT_EQ(read->entries()[i].data, entries[i].data);
        EXPECT_EQ(read->entries()[i].compressed, entries[i].compressed) << i;
    }
    ASSERT_NE(read->find(QStringLiteral("DIR/表格数据.XLSX")), nullptr);  // found ignoring case
    EXPECT_EQ(read->find(QStringLiteral("missing")), nullptr);
}

TEST(ZipArchive, NonAsciiNamesCarryTheUtf8Flag)
{
    QByteArray zip = mustWrite({{QStringLiteral("一班.xlsx"), QByteArray("x"), false}});
    qsizetype cd = centralDirectory(zip);
    ASSERT_GE(cd, 0);
    const quint16 flags = quint8(zip[cd + 8]) | quint16(quint8(zip[cd + 9])) << 8;
    EXPECT_TRUE(flags & 0x0800) << "general purpose bit 11 (UTF-8) not set";
    EXPECT_GE(zip.indexOf(QStringLiteral("一班.xlsx").toUtf8()), 0);
}

TEST(ZipArchive, ManyEntriesUseZip64AndReadBack)
{
    QList<ZipEntry> entries;
    for (int i = 0; i < 70000; ++i)
        entries.append({QStringLiteral("f%1").arg(i), QByteArray::number(i), false});
    QByteArray zip = mustWrite(entries);
    EXPECT_GE(zip.indexOf(QByteArray("PK\x06\x06", 4)), 0) << "no ZIP64 end of central directory";
    ZipLimits limits;
    limits.maxEntries = 100000;
    auto read = ZipArchive::read(zip, limits);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    ASSERT_EQ(read->entries().size(), 70000);
    EXPECT_EQ(read->entries()[69999].data, QByteArray("69999"));
}

TEST(ZipArchive, RefusesInputOutsideTheLimits)
{
    QByteArray bomb(64 << 20, '\0');  // 64 MiB of zeros deflate to about 64 KiB
    QByteArray bombZip = mustWrite({{QStringLiteral("zeros.bin"), bomb, true}}, 9);
    QByteArray fewEntries = mustWrite({{QStringLiteral("a"), "1", true}, {QStringLiteral("b"), "2", true},
                                       {QStringLiteral("c"), "3", true}});
    QByteArray plain = mustWrite({{QStringLiteral("a"), QByteArray(3000, 'x'), true}});

    struct Case {
        const char *what;
        QByteArray bytes;
        ZipLimits limits;
        const char *errorPart;
    };
    ZipLimits tinyTotal;
    tinyTotal.maxTotalSize = 2000;
    ZipLimits twoEntries;
    twoEntries.maxEntries = 2;
    const QList<Case> cases = {
        {"zip bomb by ratio", bombZip, ZipLimits(), "压缩比"},
        {"total size", plain, tinyTotal, "过大"},
        {"entry count", fewEntries, twoEntries, "过多"},
        {"not a zip", QByteArray("this is plain text, not an archive at all"), ZipLimits(), "不是有效的 zip"},
        {"empty", QByteArray(), ZipLimits(), "不是有效的 zip"},
        {"truncated", plain.left(plain.size() - 30), ZipLimits(), ""},
        {"cut in half", bombZip.left(bombZip.size() / 2), ZipLimits(), ""},
    };
    for (const Case &c : cases) {
        auto read = ZipArchive::read(c.bytes, c.limits);
        ASSERT_FALSE(read.has_value()) << c.what;
        EXPECT_TRUE(read.error().message.contains(QString::fromUtf8(c.errorPart))) << c.what << ": "
                                                                                  << read.error().message.toStdString();
    }
    // The same bomb passes when the caller allows it.
    ZipLimits generous;
    generous.maxRatio = 5000;
    EXPECT_TRUE(ZipArchive::read(bombZip, generous).has_value());
}

TEST(ZipArchive, CorruptedDataIsAnError)
{
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i * 7919);
    QByteArray zip = mustWrite({{QStringLiteral("numbers.txt"), data, true}});
    // Flip bytes inside the deflated stream: inflating fails or the CRC check does.
    qsizetype start = zip.indexOf("numbers.txt") + 11;
    for (qsizetype i = start + 20; i < start + 60; ++i)
        zip[i] = char(zip[i] ^ 0x5A);
    auto read = ZipArchive::read(zip);
    EXPECT_FALSE(read.has_value());
}
