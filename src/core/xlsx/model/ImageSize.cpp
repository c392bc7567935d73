/*
 * Finds an image's pixel size by recognising PNG, JPEG, GIF, BMP and WebP headers from their
 * leading bytes and reading the size fields directly. Any other bytes go to QImageReader, which
 * tries its header and then a full decode. Every result passes through valid.
 */
#include "core/xlsx/model/ImageSize.h"

#include <QBuffer>
#include <QImageReader>

namespace tolvane {

namespace {

quint32 be16(const uchar *p)
{
    return quint32(p[0]) << 8 | p[1];
}
quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint32 le16(const uchar *p)
{
    return quint32(p[1]) << 8 | p[0];
}
quint32 le24(const uchar *p)
{
    return quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
qint32 le32(const uchar *p)
{
    return qint32(quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
}

// Zero, negative, or above one million in either dimension gives none.
std::optional<QSize> valid(qint64 w, qint64 h)
{
    if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000)
        return std::nullopt;
    return QSize(int(w), int(h));
}

std::optional<QSize> jpegSize(const uchar *p, qsizetype n)
{
    // Skips fill bytes and markers that stand alone. Start-of-frame markers give height then
    // width, and any other segment is jumped by its length. A length under 2 stops, because it
    // would not advance.
    qsizetype i = 2;
    while (i + 9 < n) {
        if (p[i] != 0xFF) {
            ++i;
            continue;
        }
        uchar marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        quint32 length = be16(p + i + 2);
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof)
            return valid(be16(p + i + 7), be16(p + i + 5));
        if (length < 2)
            return std::nullopt;
        i += 2 + qsizetype(length);
    }
    return std::nullopt;
}

} // namespace

std::optional<QSize> imagePixelSize(const QByteArray &bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    // PNG width and height are big-endian 32-bit fields at 16 and 20.
    if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return valid(be32(p + 16), be32(p + 20));
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8)
        return jpegSize(p, n);
    if (n >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
        return valid(le16(p + 6), le16(p + 8));
    if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        // A 12-byte header uses 16-bit fields. Other headers use 32-bit ones, where a negative
        // height is read as its absolute value.
        quint32 header = quint32(le32(p + 14));
        if (header == 12)
            return valid(le16(p + 18), le16(p + 20));
        qint32 h = le32(p + 22);
        return valid(le32(p + 18), h < 0 ? -qint64(h) : h);
    }
    if (n >= 30 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        // VP8X stores 24-bit sizes minus one. VP8L packs two 14-bit sizes minus one.
        if (std::memcmp(p + 12, "VP8X", 4) == 0)
            return valid(le24(p + 24) + 1, le24(p + 27) + 1);
        if (std::memcmp(p + 12, "VP8L", 4) == 0 && p[20] == 0x2F) {
            quint32 bits = quint32(le32(p + 21));
            return valid((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
        }
        if (std::memcmp(p + 12, "VP8 ", 4) == 0 && p[23] == 0x9D && p[24] == 0x01 && p[25] == 0x2A)
            return valid(le16(p + 26) & 0x3FFF, le16(p + 28) & 0x3FFF);
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Reading only the header may not give a size, so a full decode is tried next.
    QSize size = reader.size();
    if (!size.isValid()) {
        QImage image = reader.read();
        size = image.size();
    }
    if (!size.isValid())
        return std::nullopt;
    return valid(size.width(), size.height());
}

} // namespace tolvane
