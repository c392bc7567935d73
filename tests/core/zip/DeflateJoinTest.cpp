/*
 * Checks makeDeflateJoinable against raw deflate streams built and inflated with libdeflate.
 * Pieces compressed apart, made joinable except the last, and concatenated must inflate as one
 * stream to the concatenated input. Anything that is not exactly one complete stream must be
 * refused and left untouched. The helpers compress at a given level, inflate while demanding that
 * the whole input is consumed and the exact expected size produced, and build seeded noise or
 * spreadsheet-row XML so each run sees the same bytes.
 */
#include "core/zip/DeflateJoin.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <memory>

using namespace tolvane;

namespace {

QByteArray compress(const QByteArray &raw, int level)
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    // Sizes the buffer by libdeflate's worst-case bound for this input, then truncates it to the
    // bytes actually written.
    QByteArray out(qsizetype(libdeflate_deflate_compress_bound(c, size_t(raw.size()))), Qt::Uninitialized);
    out.truncate(
        qsizetype(libdeflate_deflate_compress(c, raw.constData(), size_t(raw.size()), out.data(), size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

// Inflates a whole raw deflate stream that must give exactly `expectedSize` bytes.
std::optional<QByteArray> inflate(const QByteArray &stream, qsizetype expectedSize)
{
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    QByteArray out(expectedSize, Qt::Uninitialized);
    size_t in = 0;
    size_t produced = 0;
    // The _ex variant reports how many input bytes were consumed and how many output bytes were
    // produced, which the check below needs.
    const auto result = libdeflate_deflate_decompress_ex(d, stream.constData(), size_t(stream.size()), out.data(),
                                                         size_t(out.size()), &in, &produced);
    libdeflate_free_decompressor(d);
    // Consuming less than the whole stream means bytes follow the final block, and producing other
    // than expectedSize means short or long output; both count as failure, so neither a bare
    // prefix nor an over-long join can pass.
    if (result != LIBDEFLATE_SUCCESS || in != size_t(stream.size()) || produced != size_t(expectedSize))
        return std::nullopt;
    return out;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // Seeded, so every run builds the same bytes and a failure repeats.
    QRandomGenerator rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(rng.bounded(256));
    return out;
}

QByteArray sheetLike(int rows, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out;
    for (int r = 1; r <= rows; ++r) {
        // Each row holds an index under 5000 and a number with up to two decimals (bounded(100000)
        // giving 12345 writes 123.45); the repeated tags make it compress well with its own codes.
        out += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"s\"><v>"
            + QByteArray::number(rng.bounded(5000)) + "</v></c><c r=\"B" + QByteArray::number(r) + "\"><v>"
            + QByteArray::number(rng.bounded(100000) / 100.0) + "</v></c></row>";
    }
    return out;
}

} // namespace

// Pieces of every kind of block (stored for noise, fixed codes for tiny inputs, own codes for
// text, long matches for runs) are compressed apart, made joinable but the last, laid end to
// end, and must inflate as one stream to the joined bytes.
TEST(DeflateJoin, PiecesLaidEndToEndInflateAsOneStream)
{
    const std::vector<std::pair<const char *, QByteArray>> kinds = {
        {"one byte", QByteArray("x")},           {"tiny text", QByteArray("<c r=\"A1\"/>")},
        {"noise", randomBytes(70000, 3)},        {"sheet rows", sheetLike(20000, 4)},
        {"a long run", QByteArray(300000, 'a')}, {"text then noise", sheetLike(500, 5) + randomBytes(5000, 6)},
    };
    // Every kind of piece is tried at each of these levels, up to 12, libdeflate's highest.
    for (const int level : {1, 6, 9, 12}) {
        QByteArray joined;
        QByteArray expected;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const auto &[what, raw] = kinds[i];
            QByteArray piece = compress(raw, level);
            // Kept so the growth caused by making the piece joinable can be bounded below.
            const QByteArray original = piece;
            // All but the last piece are made joinable; the last stays a complete stream, so the
            // joined bytes end in a final block.
            if (i + 1 < kinds.size()) {
                ASSERT_TRUE(makeDeflateJoinable(piece)) << what << " at level " << level;
                // Alone, a joinable piece is no complete stream any more.
                EXPECT_FALSE(inflate(piece, raw.size()).has_value()) << what;
                EXPECT_EQ(piece.right(4), QByteArray("\x00\x00\xff\xff", 4)) << what;
                EXPECT_LE(piece.size(), original.size() + 5) << what;
            }
            joined += piece;
            expected += raw;
            // Every prefix of the pieces, ended by a complete one, is a whole stream.
            if (i + 1 < kinds.size()) {
                // Compressing an empty input gives a complete stream with no output, so appending
                // it closes the pieces laid so far, and that prefix must inflate to all their
                // input.
                const auto prefix = inflate(joined + compress(QByteArray(), level), expected.size());
                ASSERT_TRUE(prefix.has_value()) << "after " << what << " at level " << level;
                EXPECT_EQ(*prefix, expected);
            }
        }
        const auto whole = inflate(joined, expected.size());
        ASSERT_TRUE(whole.has_value()) << "level " << level;
        EXPECT_EQ(*whole, expected) << "level " << level;
    }
}

TEST(DeflateJoin, AnythingButOneCompleteStreamIsRefusedUnchanged)
{
    const QByteArray good = compress(sheetLike(3000, 9), 6);
    // Noise compresses to stored blocks, so cutting its tail ends inside a stored block's raw
    // bytes.
    const QByteArray noiseStream = compress(randomBytes(2000, 1), 6);
    QByteArray flippedHeader = good;
    flippedHeader[0] = char(flippedHeader[0] | 0x06); // block type 3 does not exist
    QByteArray corrupted = good;
    // Every seventh byte from offset 20 is inverted.
    for (qsizetype i = 20; i < corrupted.size(); i += 7)
        corrupted[i] = char(~corrupted[i]);
    const QByteArray farBack = QByteArray("\x03\x02\x00", 3); // fixed codes: a match before any byte
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"cut by one byte", good.left(good.size() - 1)},
        {"a stored block cut short", noiseStream.left(noiseStream.size() - 10)},
        {"two streams", good + good},
        {"bytes after the stream", good + "junk"},
        {"reserved block type", flippedHeader},
        {"corrupted codes", corrupted},
        {"a match reaching before the start", farBack},
    };
    for (const auto &[what, bytes] : cases) {
        // Working on a copy lets the next check prove that a refused input is left byte for byte
        // as it was.
        QByteArray copy = bytes;
        EXPECT_FALSE(makeDeflateJoinable(copy)) << what;
        EXPECT_EQ(copy, bytes) << what;
    }
}
