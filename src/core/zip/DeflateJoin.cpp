#include "core/zip/DeflateJoin.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace tolvane {

namespace {

// Reads a deflate stream least significant bit first, as the format packs it. Past the end it
// reads zeros; overrun() tells when more bits were taken than the stream holds.
class BitReader {
public:
    BitReader(const uchar *data, qsizetype size) : m_data(data), m_size(size) {}

    // Bits taken so far.
    qint64 position() const { return qint64(m_next) * 8 - m_count; }
    // True once more bits were taken than the stream holds; cheap while far from the end.
    bool overrun() const { return m_next > m_size && position() > qint64(m_size) * 8; }

    // Makes at least 56 bits available.
    void refill()
    {
        if (m_count >= 56)
            return;
        if (m_next + 8 <= m_size) {
            m_bits |= qFromLittleEndian<quint64>(m_data + m_next) << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            m_bits |= quint64(m_next < m_size ? m_data[m_next] : 0) << m_count;
            ++m_next;
            m_count += 8;
        }
    }

    quint32 peek(int n) const { return quint32(m_bits & ((quint64(1) << n) - 1)); }
    void consume(int n)
    {
        m_bits >>= n;
        m_count -= n;
    }
    quint32 take(int n)
    {
        const quint32 v = peek(n);
        consume(n);
        return v;
    }

    // Goes on at byte `offset` of the stream.
    void seekByte(qint64 offset)
    {
        m_next = qsizetype(offset);
        m_bits = 0;
        m_count = 0;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_next = 0; // the next byte to load
    quint64 m_bits = 0;
    int m_count = 0; // bits loaded and not yet taken
};

// A canonical Huffman code, decoded through a table for short codes and bit by bit for the
// rare longer ones.
class HuffmanCode {
public:
    // False for lengths that over-subscribe the code space. An incomplete code is accepted:
    // decoding one of its missing codes fails.
    bool build(const quint8 *lengths, int symbols)
    {
        m_count.fill(0);
        for (int s = 0; s < symbols; ++s)
            ++m_count[lengths[s]];
        m_count[0] = 0;
        int left = 1;
        for (int len = 1; len <= maxBits; ++len) {
            left = (left << 1) - m_count[len];
            if (left < 0)
                return false;
        }
        std::array<quint16, maxBits + 2> offset{};
        for (int len = 1; len <= maxBits; ++len)
            offset[len + 1] = quint16(offset[len] + m_count[len]);
        std::array<quint16, maxBits + 1> next{};
        int code = 0;
        for (int len = 1; len <= maxBits; ++len) {
            code = (code + m_count[len - 1]) << 1;
            next[len] = quint16(code);
        }
        m_fast.fill(0);
        for (int s = 0; s < symbols; ++s) {
            const int len = lengths[s];
            if (len == 0)
                continue;
            m_symbol[offset[len]++] = quint16(s);
            const int c = next[len]++;
            if (len > fastBits)
                continue;
            int reversed = 0;
            for (int b = 0; b < len; ++b)
                reversed |= ((c >> b) & 1) << (len - 1 - b);
            for (int i = reversed; i < (1 << fastBits); i += 1 << len)
                m_fast[size_t(i)] = quint16((s << 4) | len);
        }
        return true;
    }

    // The next symbol, or -1 for a code the table lacks. Needs 15 bits available.
    int decode(BitReader &in) const
    {
        if (const quint16 e = m_fast[in.peek(fastBits)]) {
            in.consume(e & 15);
            return e >> 4;
        }
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= maxBits; ++len) {
            code |= int(in.take(1));
            const int count = m_count[size_t(len)];
            if (code - first < count)
                return m_symbol[size_t(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static constexpr int maxBits = 15;
    static constexpr int fastBits = 10;
    std::array<quint16, 1 << fastBits> m_fast{}; // (symbol << 4) | length; 0 for longer codes
    std::array<quint16, maxBits + 1> m_count{};
    std::array<quint16, 288> m_symbol{};
};

constexpr std::array<quint16, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<quint8, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<quint16, 30> distanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                  33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

int distanceExtra(int symbol)
{
    return symbol < 4 ? 0 : symbol / 2 - 1;
}

const HuffmanCode &fixedLiterals()
{
    static const HuffmanCode code = [] {
        std::array<quint8, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, quint8(8));
        std::fill(lengths.begin() + 144, lengths.begin() + 256, quint8(9));
        std::fill(lengths.begin() + 256, lengths.begin() + 280, quint8(7));
        std::fill(lengths.begin() + 280, lengths.end(), quint8(8));
        HuffmanCode c;
        c.build(lengths.data(), 288);
        return c;
    }();
    return code;
}

const HuffmanCode &fixedDistances()
{
    static const HuffmanCode code = [] {
        std::array<quint8, 30> lengths{};
        lengths.fill(5);
        HuffmanCode c;
        c.build(lengths.data(), 30);
        return c;
    }();
    return code;
}

// Walks the symbols of one compressed block up to its end-of-block code; `produced` counts
// the bytes the stream has decompressed to so far, so that a distance reaching back before
// the stream's start is caught.
bool walkSymbols(BitReader &in, const HuffmanCode &literals, const HuffmanCode &distances, qint64 &produced)
{
    for (;;) {
        if (in.overrun())
            return false;
        in.refill();
        const int symbol = literals.decode(in);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            ++produced;
            continue;
        }
        if (symbol == 256)
            return true;
        if (symbol > 285)
            return false;
        const int length = lengthBase[size_t(symbol - 257)] + int(in.take(lengthExtra[size_t(symbol - 257)]));
        const int d = distances.decode(in);
        if (d < 0 || d > 29)
            return false;
        const qint64 distance = distanceBase[size_t(d)] + in.take(distanceExtra(d));
        if (distance > produced)
            return false;
        produced += length;
    }
}

// Reads the code lengths of a block with its own codes.
bool readDynamicCodes(BitReader &in, HuffmanCode &literals, HuffmanCode &distances)
{
    in.refill();
    const int literalCount = int(in.take(5)) + 257;
    const int distanceCount = int(in.take(5)) + 1;
    const int lengthCodeCount = int(in.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    static constexpr std::array<quint8, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<quint8, 19> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i) {
        if (i % 8 == 0)
            in.refill();
        lengthCodeLengths[order[size_t(i)]] = quint8(in.take(3));
    }
    HuffmanCode lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), 19))
        return false;
    std::array<quint8, 286 + 30> lengths{};
    const int total = literalCount + distanceCount;
    int i = 0;
    while (i < total) {
        if (in.overrun())
            return false;
        in.refill();
        const int symbol = lengthCode.decode(in);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[size_t(i++)] = quint8(symbol);
            continue;
        }
        quint8 value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[size_t(i - 1)];
            repeat = 3 + int(in.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
    if (lengths[256] == 0)
        return false;
    return literals.build(lengths.data(), literalCount)
        && distances.build(lengths.data() + literalCount, distanceCount);
}

} // namespace

bool makeDeflateJoinable(QByteArray &stream)
{
    BitReader in(reinterpret_cast<const uchar *>(stream.constData()), stream.size());
    qint64 produced = 0;
    qint64 lastHeader = -1;
    bool last = false;
    HuffmanCode literals;
    HuffmanCode distances;
    while (!last) {
        in.refill();
        lastHeader = in.position();
        last = in.take(1) != 0;
        const quint32 type = in.take(2);
        if (type == 0) {
            // A stored block: LEN and its complement on the next byte boundary, then LEN bytes.
            in.consume(int((8 - in.position() % 8) % 8));
            in.refill();
            const quint32 length = in.take(16);
            const quint32 complement = in.take(16);
            if ((length ^ 0xFFFFu) != complement)
                return false;
            const qint64 next = in.position() / 8 + length;
            if (next > stream.size())
                return false;
            in.seekByte(next);
            produced += length;
        } else if (type == 1) {
            if (!walkSymbols(in, fixedLiterals(), fixedDistances(), produced))
                return false;
        } else if (type == 2) {
            if (!readDynamicCodes(in, literals, distances) || !walkSymbols(in, literals, distances, produced))
                return false;
        } else {
            return false;
        }
        if (in.overrun())
            return false;
    }
    const qint64 end = in.position();
    if ((end + 7) / 8 != stream.size())
        return false; // not exactly one stream

    // The last block becomes an ordinary one, and an empty stored block follows it: three zero
    // bits (not last, stored), zeros up to the byte boundary, LEN 0 and NLEN 0xFFFF.
    stream.resize((end + 3 + 7) / 8, '\0');
    char *d = stream.data();
    d[lastHeader / 8] = char(uchar(d[lastHeader / 8]) & ~(1u << (lastHeader % 8)));
    if (end % 8)
        d[end / 8] = char(uchar(d[end / 8]) & ((1u << (end % 8)) - 1));
    stream.append("\x00\x00\xff\xff", 4);
    return true;
}

} // namespace tolvane
