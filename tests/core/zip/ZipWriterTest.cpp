/*
 * Tests ZipWriter by reading its output back with ZipArchive::read: entries added whole, or
 * opened, written in pieces and closed, deflated or stored, must come back with the same bytes,
 * names, order and compression flag. A writer keeps one open entry at a time; add or finish while
 * an entry is open, and write or close with none open, fail. prepend puts an entry first, and
 * adding a name again drops the earlier entry and places the new one where it is added. Output
 * must not depend on how the bytes were split into writes, and entries deflated ahead with
 * ZipWriter::deflate can be added to several writers.
 */
#include "core/zip/ZipArchive.h"
#include "core/zip/ZipWriter.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Bytes that deflate poorly, so that piece boundaries fall inside deflate blocks.
QByteArray noise(qsizetype size, quint32 seed)
{
    // Seeded by the caller, so each call with one seed gives the same bytes.
    QRandomGenerator rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char("<row r=\"1\"><c>0123456789</c></row>"[rng.bounded(33)]);
    return out;
}

} // namespace

TEST(ZipWriter, EntriesWrittenInPiecesReadBackWhole)
{
    const QByteArray big = noise(3 << 20, 1);
    const QByteArray small = "<Types/>";
    ZipWriter writer(1);
    // Deflated and stored entries, written whole and in pieces of several sizes.
    ASSERT_TRUE(writer.add(QStringLiteral("a/whole.xml"), big, true));
    for (const bool compressed : {true, false}) {
        const QString name = compressed ? QStringLiteral("a/pieces.xml") : QStringLiteral("a/stored.xml");
        ASSERT_TRUE(writer.open(name, compressed));
        qsizetype at = 0;
        // The writes include an empty one and end with the rest: for 3 MiB (3145728 bytes) they
        // are 0, 1, 4095, 1048576 and finally 2093056, clamped by the min below so they cover big
        // exactly.
        for (qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(1 << 20), big.size()}) {
            piece = std::min(piece, big.size() - at);
            ASSERT_TRUE(writer.write(QByteArrayView(big.constData() + at, piece)));
            at += piece;
        }
        ASSERT_TRUE(writer.close());
    }
    // An entry opened and closed with no writes must read back as empty data.
    ASSERT_TRUE(writer.open(QStringLiteral("empty.bin"), true));
    ASSERT_TRUE(writer.close());
    // Added after the others, yet expected first in the name list checked below.
    ASSERT_TRUE(writer.prepend(QStringLiteral("[Content_Types].xml"), small, true));
    // The same name again replaces the earlier entry; the new one stands where it was added.
    ASSERT_TRUE(writer.add(QStringLiteral("a/whole.xml"), small, false));
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes.has_value()) << bytes.error().message.toStdString();

    auto zip = ZipArchive::read(*bytes);
    ASSERT_TRUE(zip.has_value()) << zip.error().message.toStdString();
    QStringList names;
    for (const ZipEntry &e : zip->entries())
        names.append(e.name);
    // a/whole.xml comes last because its second add dropped the first copy and put the new one at
    // the end.
    EXPECT_EQ(
        names,
        QStringList({QStringLiteral("[Content_Types].xml"), QStringLiteral("a/pieces.xml"),
                     QStringLiteral("a/stored.xml"), QStringLiteral("empty.bin"), QStringLiteral("a/whole.xml")}));
    EXPECT_EQ(zip->find(QStringLiteral("a/pieces.xml"))->data, big);
    EXPECT_TRUE(zip->find(QStringLiteral("a/pieces.xml"))->compressed);
    EXPECT_EQ(zip->find(QStringLiteral("a/stored.xml"))->data, big);
    EXPECT_FALSE(zip->find(QStringLiteral("a/stored.xml"))->compressed);
    // A 1000-byte run of the input appears in the archive only if the stored entry was written
    // unchanged.
    EXPECT_GE(bytes->indexOf(big.left(1000)), 0) << "the stored entry is not verbatim";
    EXPECT_EQ(zip->find(QStringLiteral("empty.bin"))->data, QByteArray());
    EXPECT_EQ(zip->find(QStringLiteral("a/whole.xml"))->data, small);
    EXPECT_EQ(zip->find(QStringLiteral("[Content_Types].xml"))->data, small);
    // The stored copy is there whole; the deflated one takes clearly less than its data.
    EXPECT_LT(bytes->size(), big.size() + big.size() * 3 / 4);
}

// Equal bytes give equal archives however they were handed in: whole, or written in pieces of
// any size (a large entry is compressed in pieces cut at fixed offsets).
TEST(ZipWriter, EqualInputsGiveEqualArchives)
{
    const QByteArray small = noise(100000, 7);
    // Two and a half pieces plus 17 bytes, so the entry ends in a partial piece and no single
    // write size lines up with every cut.
    const QByteArray large = noise(ZipWriter::pieceSize * 5 / 2 + 17, 8);
    // A writeSize of 0 means add whole; any other value writes the entry in slices of that size,
    // the last one shorter.
    auto archive = [&](qsizetype writeSize) {
        ZipWriter writer(6);
        EXPECT_TRUE(writer.add(QStringLiteral("x.xml"), small, true));
        if (writeSize == 0) {
            EXPECT_TRUE(writer.add(QStringLiteral("y.xml"), large, true));
        } else {
            EXPECT_TRUE(writer.open(QStringLiteral("y.xml"), true));
            for (qsizetype at = 0; at < large.size(); at += writeSize)
                EXPECT_TRUE(writer.write(QByteArrayView(large).sliced(at, std::min(writeSize, large.size() - at))));
            EXPECT_TRUE(writer.close());
        }
        return *writer.finish();
    };
    const QByteArray whole = archive(0);
    // A second whole build must match too, so the output holds nothing that changes from one build
    // to the next.
    EXPECT_EQ(archive(0), whole);
    // Sizes below, at and one past pieceSize put write boundaries before, on and after the
    // writer's fixed cuts.
    for (const qsizetype writeSize :
         {qsizetype(1000), qsizetype(65536), ZipWriter::pieceSize, ZipWriter::pieceSize + 1})
        EXPECT_EQ(archive(writeSize), whole) << "writes of " << writeSize;
    auto zip = ZipArchive::read(whole);
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(zip->find(QStringLiteral("y.xml"))->data, large);
}

TEST(ZipWriter, MisuseIsAnError)
{
    ZipWriter writer;
    EXPECT_FALSE(writer.write("x").has_value()) << "write without an open entry";
    EXPECT_FALSE(writer.close().has_value()) << "close without an open entry";
    EXPECT_FALSE(writer.add(QString(), "x", true).has_value()) << "empty name";
    ASSERT_TRUE(writer.open(QStringLiteral("a.xml"), true));
    // Only one entry may be open, so add is refused until close.
    EXPECT_FALSE(writer.add(QStringLiteral("b.xml"), "x", true).has_value()) << "add while an entry is open";
    EXPECT_FALSE(writer.finish().has_value()) << "finish while an entry is open";
    ASSERT_TRUE(writer.write("<a/>"));
    ASSERT_TRUE(writer.close());
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes.has_value());
    auto zip = ZipArchive::read(*bytes);
    ASSERT_TRUE(zip.has_value());
    // The refused calls added nothing: only a.xml, written after open, reaches the archive.
    EXPECT_EQ(zip->entries().size(), 1);
}

TEST(ZipWriter, EntriesDeflatedAheadGoIntoSeveralArchives)
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    // Deflated once, apart from any writer; its data holds the compressed bytes, smaller than the
    // text.
    auto deflated = ZipWriter::deflate(QStringLiteral("shared.txt"), text);
    ASSERT_TRUE(deflated.has_value());
    EXPECT_LT(deflated->data.size(), text.size());
    for (const QByteArray &other : {QByteArray("a"), QByteArray("b")}) {
        ZipWriter writer;
        ASSERT_TRUE(writer.add(QStringLiteral("own.txt"), other, true));
        // The same deflated entry goes into both writers, next to an entry of each writer's own.
        ASSERT_TRUE(writer.addDeflated(*deflated));
        auto bytes = writer.finish();
        ASSERT_TRUE(bytes.has_value());
        auto zip = ZipArchive::read(*bytes);
        ASSERT_TRUE(zip.has_value()) << zip.error().message.toStdString();
        ASSERT_EQ(zip->entries().size(), 2);
        EXPECT_EQ(zip->find(QStringLiteral("own.txt"))->data, other);
        EXPECT_EQ(zip->find(QStringLiteral("shared.txt"))->data, text); // crc and size checked on reading
    }
    // A later entry of the same name replaces it in its place.
    ZipWriter writer;
    ASSERT_TRUE(writer.addDeflated(*deflated));
    // Same name as the deflated entry, so it takes its place and the archive keeps one entry with
    // the new bytes.
    ASSERT_TRUE(writer.add(QStringLiteral("shared.txt"), QByteArray("new"), true));
    auto zip = ZipArchive::read(*writer.finish());
    ASSERT_TRUE(zip.has_value());
    ASSERT_EQ(zip->entries().size(), 1);
    EXPECT_EQ(zip->entries()[0].data, QByteArray("new"));
}
