#include "core/zip/ZipArchive.h"

#include <QRandomGenerator>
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
    ASSERT_NE(read->find(QStringLiteral("DIR/表格数据.XLSX")), nullptr); // found ignoring case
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
    QByteArray bomb(64 << 20, '\0'); // 64 MiB of zeros deflate to about 64 KiB
    QByteArray bombZip = mustWrite({{QStringLiteral("zeros.bin"), bomb, true}}, 9);
    QByteArray fewEntries = mustWrite(
        {{QStringLiteral("a"), "1", true}, {QStringLiteral("b"), "2", true}, {QStringLiteral("c"), "3", true}});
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
        EXPECT_TRUE(read.error().message.contains(QString::fromUtf8(c.errorPart)))
            << c.what << ": " << read.error().message.toStdString();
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

namespace {

// Writes `size` as the uncompressed size of the first entry, in its local header and in its
// central directory record, as a crafted archive would declare it.
void declareSize(QByteArray &zip, quint32 size)
{
    for (qsizetype at : {qsizetype(22), centralDirectory(zip) + 24}) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char(size >> (8 * i));
    }
}

} // namespace

// Declared sizes only bound the real output: an entry whose data stops short of its declared
// size, or runs on past it, is refused, also when the claim is far larger than the data.
TEST(ZipArchive, DeclaredSizesAreCheckedAgainstTheRealOutput)
{
    // 3 MB that hardly deflate, so that the 900 MB claim passes the ratio check.
    QByteArray data(3 << 20, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    const QByteArray zip = mustWrite({{QStringLiteral("xl/worksheets/sheet1.xml"), data, true}}, 1);
    struct Case {
        const char *what;
        quint32 declared;
        const char *errorPart;
    };
    const QList<Case> cases = {
        {"claims 900 MB", 900u << 20, "不完整"},
        {"claims one byte more", quint32(data.size() + 1), "不完整"},
        {"claims one byte less", quint32(data.size() - 1), "无法读取"},
        {"claims nothing", 0u, "无法读取"},
    };
    for (const Case &c : cases) {
        QByteArray lying = zip;
        declareSize(lying, c.declared);
        auto read = ZipArchive::read(lying);
        ASSERT_FALSE(read.has_value()) << c.what;
        EXPECT_TRUE(read.error().message.contains(QString::fromUtf8(c.errorPart)))
            << c.what << ": " << read.error().message.toStdString();
    }
    // Stored entries are checked the same way.
    QByteArray stored = mustWrite({{QStringLiteral("a.txt"), QByteArray("abc"), false}});
    declareSize(stored, 4);
    EXPECT_FALSE(ZipArchive::read(stored).has_value());
}

// An entry larger than the first inflate step is read whole through the growing buffer.
TEST(ZipArchive, LargeEntriesInflateInSteps)
{
    QByteArray data(70 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = "<c r=\"A1\"><v>0123456789</v></c>\n"[(i * 7 + i / 4099) % 31];
    const QByteArray zip =
        mustWrite({{QStringLiteral("big.txt"), data, true}, {QStringLiteral("small.txt"), "x", true}}, 1);
    auto read = ZipArchive::read(zip);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    EXPECT_EQ(read->find(QStringLiteral("big.txt"))->data, data);
    EXPECT_EQ(read->find(QStringLiteral("small.txt"))->data, QByteArray("x"));
}

// Archives that other programs write: ZIP64 extra fields, an archive comment, entries that are
// folders, encryption and methods this reader does not take.
TEST(ZipArchive, ReadsRecordsOfOtherWriters)
{
    QByteArray zip =
        mustWrite({{QStringLiteral("dir/"), QByteArray(), false}, {QStringLiteral("dir/a.txt"), "hello", true}});
    // An archive comment after the end record.
    QByteArray commented = zip;
    const qsizetype end = commented.lastIndexOf(QByteArray("PK\x05\x06", 4));
    commented[end + 20] = char(7);
    commented.append("comment");
    auto read = ZipArchive::read(commented);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    ASSERT_EQ(read->entries().size(), 1); // the folder entry gives no file
    EXPECT_EQ(read->entries()[0].data, QByteArray("hello"));

    // The encryption flag and an unknown method on the second entry.
    const qsizetype second = zip.indexOf(QByteArray("PK\x01\x02", 4), centralDirectory(zip) + 4);
    QByteArray encrypted = zip;
    encrypted[second + 8] = char(encrypted[second + 8] | 1);
    QByteArray bzip2 = zip;
    bzip2[second + 10] = char(12);
    auto e = ZipArchive::read(encrypted);
    ASSERT_FALSE(e.has_value());
    EXPECT_TRUE(e.error().message.contains(u"已加密")) << e.error().message.toStdString();
    auto m = ZipArchive::read(bzip2);
    ASSERT_FALSE(m.has_value());
    EXPECT_TRUE(m.error().message.contains(u"不支持的压缩方式")) << m.error().message.toStdString();
}

namespace {

// Changes the checksum that the central directory gives for the entry named `name`.
void breakChecksum(QByteArray &zip, const QByteArray &name)
{
    for (qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        const int nameLength = quint8(zip[at + 28]) | quint8(zip[at + 29]) << 8;
        if (zip.mid(at + 46, nameLength) == name) {
            zip[at + 16] = char(zip[at + 16] ^ 0x01);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << name.constData();
}

// Text that deflates a little, so that it takes many pieces of output to inflate.
QByteArray numberText(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i * 7919 % 100003) + ',';
    return text;
}

// Everything a stream gives, read in pieces of at most `piece` bytes; the error when it fails.
Result<QByteArray> readStream(ZipEntryStream &stream, qsizetype piece)
{
    QByteArray all;
    for (;;) {
        auto got = stream.read(all, piece);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            return all;
        EXPECT_LE(*got, piece);
    }
}

} // namespace

// Entries each small enough to pass the ratio check on their own can still be a bomb
// together: the whole archive's ratio is checked too.
TEST(ZipArchive, RatioIsCheckedForTheWholeArchiveToo)
{
    QList<ZipEntry> zeros;
    for (int i = 0; i < 40; ++i)
        zeros.append({QStringLiteral("unused/%1.bin").arg(i), QByteArray(64 << 10, '\0'), true});
    zeros.append({QStringLiteral("used.txt"), QByteArray("text"), true});
    const QByteArray bomb = mustWrite(zeros, 9);
    ZipLimits floor1M; // each entry (64 KiB) is under the floor, the total (2.5 MiB) above it
    for (auto open : {&ZipArchive::read, &ZipArchive::open}) {
        auto refused = open(bomb, floor1M);
        ASSERT_FALSE(refused.has_value());
        EXPECT_TRUE(refused.error().message.contains(QStringLiteral("压缩比")))
            << refused.error().message.toStdString();
    }
    ZipLimits generous;
    generous.maxRatio = 5000;
    EXPECT_TRUE(ZipArchive::open(bomb, generous).has_value());
    // A whole archive under the floor is not refused for its ratio.
    zeros.resize(10);
    EXPECT_TRUE(ZipArchive::open(mustWrite(zeros, 9)).has_value());
}

// An opened archive inflates an entry when it is loaded or streamed: damage in an entry that
// is never read does not matter, damage in one that is read is an error, found either way.
TEST(ZipArchive, OpenedArchiveInflatesOnlyWhatIsRead)
{
    const QByteArray text = numberText(40000);
    QByteArray zip = mustWrite({{QStringLiteral("good.txt"), text, true},
                                {QStringLiteral("damaged.txt"), text, true},
                                {QStringLiteral("stored.txt"), text.left(5000), false}});
    breakChecksum(zip, "damaged.txt");
    EXPECT_FALSE(ZipArchive::read(zip).has_value()) << "read whole, every entry is checked";

    auto opened = ZipArchive::open(zip);
    ASSERT_TRUE(opened.has_value()) << opened.error().message.toStdString();
    const ZipEntry *damaged = opened->find(QStringLiteral("damaged.txt"));
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(opened->isLoaded(*damaged));
    EXPECT_TRUE(damaged->data.isEmpty());

    auto good = opened->load(QStringLiteral("GOOD.txt"));
    ASSERT_TRUE(good.has_value()) << good.error().message.toStdString();
    ASSERT_NE(*good, nullptr);
    EXPECT_EQ((*good)->data, text);
    EXPECT_TRUE(opened->isLoaded(**good));
    auto missing = opened->load(QStringLiteral("missing.txt"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, nullptr);

    auto bad = opened->load(QStringLiteral("damaged.txt"));
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().message.contains(QStringLiteral("校验和"))) << bad.error().message.toStdString();
    EXPECT_FALSE(opened->loadAll().has_value());
    EXPECT_FALSE(opened->dataOf(QStringLiteral("damaged.txt")).has_value());
    EXPECT_EQ(*opened->dataOf(QStringLiteral("stored.txt")), text.left(5000));
}

// Streams give an entry's data in pieces of the size asked for, deflated or stored, loaded
// or not; damage is an error when the last piece is read, and the archive then knows it.
TEST(ZipArchive, StreamsGiveTheDataInPiecesAndCheckItAtTheEnd)
{
    const QByteArray text = numberText(60000);
    QByteArray zip = mustWrite({{QStringLiteral("deflated.txt"), text, true},
                                {QStringLiteral("stored.txt"), text, false},
                                {QStringLiteral("empty.txt"), QByteArray(), true},
                                {QStringLiteral("damaged.txt"), text, true}});
    breakChecksum(zip, "damaged.txt");
    auto opened = ZipArchive::open(zip);
    ASSERT_TRUE(opened.has_value()) << opened.error().message.toStdString();
    ASSERT_TRUE(opened->load(QStringLiteral("stored.txt")).has_value());
    struct Case {
        const char *name;
        qsizetype piece;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"deflated.txt", 1000, text},
        {"deflated.txt", 1 << 20, text},
        {"stored.txt", 777, text},
        {"empty.txt", 64, QByteArray()},
    };
    for (const Case &c : cases) {
        auto stream = opened->stream(QString::fromUtf8(c.name));
        ASSERT_TRUE(stream.has_value() && *stream) << c.name;
        EXPECT_EQ((*stream)->size(), c.expected.size()) << c.name;
        auto all = readStream(**stream, c.piece);
        ASSERT_TRUE(all.has_value()) << c.name << ": " << all.error().message.toStdString();
        EXPECT_EQ(*all, c.expected) << c.name;
    }
    // A byte at a time.
    auto bytewise = opened->stream(QStringLiteral("deflated.txt"));
    QByteArray some;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(*(*bytewise)->read(some, 1), 1);
    EXPECT_EQ(some, text.left(1000));
    EXPECT_FALSE(opened->isLoaded(*opened->find(QStringLiteral("deflated.txt")))) << "streams keep nothing";
    auto missing = opened->stream(QStringLiteral("missing.txt"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, nullptr);

    auto damaged = opened->stream(QStringLiteral("damaged.txt"));
    ASSERT_TRUE(damaged.has_value() && *damaged);
    auto read = readStream(**damaged, 4096);
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().message.contains(QStringLiteral("校验和"))) << read.error().message.toStdString();
    auto again = opened->stream(QStringLiteral("damaged.txt"));
    EXPECT_FALSE(again.has_value()) << "the damage found is remembered";
    EXPECT_FALSE(opened->load(QStringLiteral("damaged.txt")).has_value());
}

// Deflated data that stops short of or runs past its declared size, or does not inflate, is
// an error of the stream as of loading.
TEST(ZipArchive, StreamsRefuseDataThatDoesNotFitItsSize)
{
    const QByteArray text = numberText(20000);
    const QByteArray zip = mustWrite({{QStringLiteral("a.txt"), text, true}});
    const qsizetype cd = centralDirectory(zip);
    auto withSize = [&](quint32 size) {
        QByteArray z = zip;
        for (int i = 0; i < 4; ++i)
            z[cd + 24 + i] = char((size >> (8 * i)) & 0xFF);
        return z;
    };
    QByteArray scrambled = zip;
    for (qsizetype i = 60; i < 120; ++i)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"declared larger", withSize(quint32(text.size() + 10))},
        {"declared smaller", withSize(quint32(text.size() - 10))},
        {"scrambled", scrambled},
    };
    for (const auto &[what, bytes] : cases) {
        auto opened = ZipArchive::open(bytes);
        ASSERT_TRUE(opened.has_value()) << what;
        auto stream = opened->stream(QStringLiteral("a.txt"));
        ASSERT_TRUE(stream.has_value() && *stream) << what;
        EXPECT_FALSE(readStream(**stream, 3000).has_value()) << what;
        auto fresh = ZipArchive::open(bytes);
        EXPECT_FALSE(fresh->load(QStringLiteral("a.txt")).has_value()) << what;
    }
}
