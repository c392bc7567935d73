#include "ElectronicRecords/OcrPage.h"

#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tolvane {

namespace {

constexpr qreal a4LongSideInches = 11.69;

// Chinese characters and the signs set with them take no spaces around them.
bool isWide(QChar c)
{
    const char16_t u = c.unicode();
    return c.script() == QChar::Script_Han || (u >= 0x3000 && u <= 0x303F) // CJK signs
        || (u >= 0xFF00 && u <= 0xFFEF)                                    // full-width forms
        || (u >= 0x2E80 && u <= 0x2FDF)                                    // radicals
        || c.isSurrogate(); // characters beyond the basic plane here are Chinese ones
}

// The grey level between ink and paper (Otsu's threshold): levels up to it are ink.
int inkThreshold(const QImage &grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    const qint64 total = qint64(grey.width()) * grey.height();
    double sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += double(v) * histogram[v];
    double sumBelow = 0, best = -1;
    qint64 below = 0;
    int threshold = 128;
    for (int v = 0; v < 256; ++v) {
        below += histogram[v];
        sumBelow += double(v) * histogram[v];
        if (below == 0 || below == total)
            continue;
        const double meanBelow = sumBelow / below;
        const double meanAbove = (sumAll - sumBelow) / (total - below);
        const double between = double(below) * (total - below) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = v;
        }
    }
    return threshold;
}

} // namespace

qreal ocrSourceDpi(const QImage &image)
{
    const qreal stated = image.dotsPerMeterX() * 0.0254;
    if (stated >= 100 && stated <= 1200)
        return stated;
    const int longSide = std::max(image.width(), image.height());
    return longSide > 0 ? longSide / a4LongSideInches : ocrWorkingDpi;
}

qreal ocrWorkingScale(QSize size, qreal sourceDpi, qint64 maxPixels)
{
    if (size.isEmpty() || sourceDpi <= 0)
        return 1;
    qreal scale = ocrWorkingDpi / sourceDpi;
    // Resampling blurs: a scan near the working resolution is read as it is.
    if (scale > 0.83 && scale < 1.2)
        scale = 1;
    scale = std::clamp<qreal>(scale, 1.0 / 3, 2.5);
    const qreal pixels = qreal(size.width()) * size.height() * scale * scale;
    if (pixels > qreal(maxPixels))
        scale *= std::sqrt(qreal(maxPixels) / pixels);
    return scale;
}

QImage ocrWorkingImage(const QImage &image, qreal scale)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (scale == 1 || grey.isNull())
        return grey;
    const QSize size(std::max(1, int(std::lround(grey.width() * scale))),
                     std::max(1, int(std::lround(grey.height() * scale))));
    if (scale < 1)
        return grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Enlarging: bilinear, straight on the grey levels (the general path goes through colour).
    QImage out(size, QImage::Format_Grayscale8);
    const int sw = grey.width();
    const int sh = grey.height();
    std::vector<int> x0(size.width());
    std::vector<int> xw(size.width()); // weight of the right neighbour, out of 256
    for (int x = 0; x < size.width(); ++x) {
        const qreal sx = std::clamp<qreal>((x + 0.5) / scale - 0.5, 0, sw - 1);
        x0[x] = std::min(int(sx), sw - 1);
        xw[x] = x0[x] + 1 < sw ? int((sx - x0[x]) * 256) : 0;
    }
    for (int y = 0; y < size.height(); ++y) {
        const qreal sy = std::clamp<qreal>((y + 0.5) / scale - 0.5, 0, sh - 1);
        const int y0 = std::min(int(sy), sh - 1);
        const int yw = y0 + 1 < sh ? int((sy - y0) * 256) : 0;
        const uchar *top = grey.constScanLine(y0);
        const uchar *bottom = grey.constScanLine(std::min(y0 + 1, sh - 1));
        uchar *line = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int a = x0[x];
            const int b = std::min(a + 1, sw - 1);
            const int upper = top[a] * (256 - xw[x]) + top[b] * xw[x];
            const int lower = bottom[a] * (256 - xw[x]) + bottom[b] * xw[x];
            line[x] = uchar((upper * (256 - yw) + lower * yw + (1 << 15)) >> 16);
        }
    }
    return out;
}

qreal ocrSkewDegrees(const QImage &grey, qreal limit)
{
    if (grey.isNull())
        return 0;
    // A small copy is enough: lines of text stay lines at a quarter of 300 dpi.
    const qreal shrink = std::min<qreal>(1, 800.0 / std::max(grey.width(), grey.height()));
    const QImage small =
        shrink < 1 ? grey.scaled(grey.size() * shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : grey;
    const qint64 total = qint64(small.width()) * small.height();
    const int threshold = inkThreshold(small);
    QList<QPoint> dark;
    for (int y = 0; y < small.height(); ++y) {
        const uchar *line = small.constScanLine(y);
        for (int x = 0; x < small.width(); ++x)
            if (line[x] <= threshold)
                dark.append(QPoint(x, y));
    }
    // Ink covering most of the page is no text.
    if (dark.size() < 50 || dark.size() > total / 2)
        return 0;
    // The slope at which the dark pixels gather in the fewest, fullest rows.
    const int rows = small.height() + small.width();
    QList<int> counts(rows * 2 + 2);
    const auto sharpness = [&](qreal degrees) {
        std::fill(counts.begin(), counts.end(), 0);
        const qreal slope = std::tan(qDegreesToRadians(degrees));
        for (const QPoint &p : dark)
            ++counts[int(std::lround(p.y() - p.x() * slope)) + rows];
        double sum = 0;
        for (int c : counts)
            sum += double(c) * c;
        return sum;
    };
    qreal bestDegrees = 0;
    double bestSharpness = sharpness(0);
    const auto search = [&](qreal from, qreal to, qreal step) {
        for (qreal d = from; d <= to + 1e-9; d += step) {
            const double s = sharpness(d);
            if (s > bestSharpness) {
                bestSharpness = s;
                bestDegrees = d;
            }
        }
    };
    search(-limit, limit, 0.25);
    const qreal coarse = bestDegrees;
    search(std::max(-limit, coarse - 0.25), std::min(limit, coarse + 0.25), 0.05);
    return bestDegrees;
}

QImage ocrRotated(const QImage &grey, qreal degrees)
{
    if (degrees == 0 || grey.isNull())
        return grey;
    const int w = grey.width();
    const int h = grey.height();
    QImage out(grey.size(), QImage::Format_Grayscale8);
    // Each pixel of the result takes the bilinear mix of the point it came from: the result
    // turned back by `degrees` about the middle. Points from outside the page are white.
    const qreal radians = qDegreesToRadians(degrees);
    const qreal c = std::cos(radians);
    const qreal s = std::sin(radians);
    const qreal cx = w / 2.0;
    const qreal cy = h / 2.0;
    const auto level = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= w || y >= h ? 255 : grey.constScanLine(y)[x];
    };
    const qsizetype stride = grey.bytesPerLine();
    const uchar *bits = grey.constBits();
    // Positions in 1/65536 of a pixel, stepped along each row.
    constexpr qint64 one = 1 << 16;
    const qint64 stepX = qint64(std::llround(c * one));
    const qint64 stepY = qint64(std::llround(-s * one));
    for (int y = 0; y < h; ++y) {
        uchar *line = out.scanLine(y);
        const qreal dy = y + 0.5 - cy;
        const qreal dx = 0.5 - cx;
        qint64 sx = std::llround((cx + c * dx + s * dy - 0.5) * one);
        qint64 sy = std::llround((cy - s * dx + c * dy - 0.5) * one);
        for (int x = 0; x < w; ++x, sx += stepX, sy += stepY) {
            const int x0 = int(sx >> 16); // floor, also below zero
            const int y0 = int(sy >> 16);
            const int fx = int((sx & (one - 1)) >> 8);
            const int fy = int((sy & (one - 1)) >> 8);
            int a, b, d, e;
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h) {
                const uchar *p = bits + y0 * stride + x0;
                a = p[0];
                b = p[1];
                d = p[stride];
                e = p[stride + 1];
            } else {
                a = level(x0, y0);
                b = level(x0 + 1, y0);
                d = level(x0, y0 + 1);
                e = level(x0 + 1, y0 + 1);
            }
            const int upper = a * (256 - fx) + b * fx;
            const int lower = d * (256 - fx) + e * fx;
            line[x] = uchar((upper * (256 - fy) + lower * fy + (1 << 15)) >> 16);
        }
    }
    return out;
}

QRectF OcrPageGeometry::toScan(const QRectF &found) const
{
    // The picture before it was levelled has the size of the turned working picture.
    const bool sideways = ((quarterTurns % 4) + 4) % 4 % 2 == 1;
    const QSizeF turnedSize = sideways ? QSizeF(workingSize.height(), workingSize.width()) : QSizeF(workingSize);
    const QPointF middle(turnedSize.width() / 2, turnedSize.height() / 2);
    QTransform unlevel;
    unlevel.translate(middle.x(), middle.y());
    unlevel.rotate(skewDegrees);
    unlevel.translate(-middle.x(), -middle.y());
    const QRectF turned = skewDegrees == 0 ? found : unlevel.mapRect(found);

    const qreal w = workingSize.width();
    const qreal h = workingSize.height();
    // Undoes the turn of a point of the turned picture.
    const auto unturn = [&](QPointF p) {
        switch (((quarterTurns % 4) + 4) % 4) {
        case 1: return QPointF(p.y(), h - p.x());
        case 2: return QPointF(w - p.x(), h - p.y());
        case 3: return QPointF(w - p.y(), p.x());
        default: return p;
        }
    };
    const QRectF back = QRectF(unturn(turned.topLeft()), unturn(turned.bottomRight())).normalized();
    if (scale <= 0)
        return back;
    return QRectF(back.topLeft() / scale, back.size() / scale);
}

QString tidyOcrText(const QString &text)
{
    // First the spaces: none next to a wide character, one between other words.
    QString spaced;
    spaced.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!text[i].isSpace()) {
            spaced += text[i++];
            continue;
        }
        qsizetype next = i;
        while (next < n && text[next].isSpace())
            ++next;
        const bool atEdge = spaced.isEmpty() || next == n;
        if (!atEdge && !isWide(spaced.back()) && !isWide(text[next]))
            spaced += u' ';
        i = next;
    }

    // Then the signs: the engine often reads a full-width sign of Chinese text as its narrow
    // twin, and a speck of the scan beside a character as a dot.
    const auto wideForm = [](QChar c) -> QChar {
        switch (c.unicode()) {
        case u',': return u'，';
        case u':': return u'：';
        case u';': return u'；';
        case u'!': return u'！';
        case u'?': return u'？';
        case u'(': return u'（';
        case u')': return u'）';
        default: return {};
        }
    };
    const auto isSpeck = [](QChar c) { return c == u'.' || c == u'·' || c == u'\'' || c == u'`'; };
    const auto isLatinOrDigit = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    QString out;
    out.reserve(spaced.size());
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        const QChar c = spaced[i];
        const QChar before = out.isEmpty() ? QChar() : out.back();
        const QChar after = i + 1 < spaced.size() ? spaced[i + 1] : QChar();
        const bool besideWide = (!before.isNull() && isWide(before)) || (!after.isNull() && isWide(after));
        if (isSpeck(c) && besideWide && !isLatinOrDigit(before) && !isLatinOrDigit(after))
            continue;
        // A bar is the rule of a form between its fields.
        if (c == u'|' || c == u'｜')
            continue;
        // Chinese text does not start with a comma or a full stop.
        if (out.isEmpty() && (c == u'，' || c == u'、' || c == u'。' || c == u','))
            continue;
        if (const QChar wide = wideForm(c); !wide.isNull() && besideWide) {
            out += wide;
            continue;
        }
        out += c;
    }
    // Spaces left beside signs that became wide go too.
    if (out.contains(u' ') && out != spaced)
        return tidyOcrText(out);
    return out;
}

QList<OcrTextBox> ocrReadingOrder(QList<OcrPiece> pieces, qreal skew)
{
    pieces.removeIf([](const OcrPiece &p) { return p.text.isEmpty(); });
    // The height of a piece's middle on a page whose lines run level.
    const auto level = [skew](const OcrPiece &p) { return p.rect.center().y() - skew * p.rect.center().x(); };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const OcrPiece &a, const OcrPiece &b) { return level(a) < level(b); });
    QList<QList<OcrPiece>> rows;
    qreal rowLevel = 0;
    for (const OcrPiece &piece : pieces) {
        if (!rows.isEmpty()) {
            const OcrPiece &first = rows.back().front();
            const qreal tolerance = 0.5 * std::min(first.rect.height(), piece.rect.height());
            if (level(piece) - rowLevel <= tolerance) {
                rows.back().append(piece);
                continue;
            }
        }
        rows.append({piece});
        rowLevel = level(piece);
    }
    QList<OcrTextBox> boxes;
    boxes.reserve(pieces.size());
    for (QList<OcrPiece> &row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const OcrPiece &a, const OcrPiece &b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = 0; i < row.size(); ++i) {
            OcrTextBox box;
            box.topLeft = row[i].rect.topLeft();
            box.bottomRight = row[i].rect.bottomRight();
            box.text = row[i].text;
            box.end = i + 1 == row.size() ? QStringLiteral("\n") : QStringLiteral(" ");
            box.score = row[i].score;
            boxes.append(box);
        }
    }
    return boxes;
}

} // namespace tolvane
