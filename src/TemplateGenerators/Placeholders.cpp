#include "TemplateGenerators/Placeholders.h"

#include <algorithm>

namespace tolvane {

namespace {

// The characters that end a line for placeholder matching.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits that a number keeps: those between the first non-zero digit and the last non-zero
// digit of the fraction (zeros at the end of the whole part count).
qsizetype significantDigits(QStringView whole, QStringView fraction)
{
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    if (!whole.isEmpty())
        return whole.size() + fraction.size();
    while (!fraction.isEmpty() && fraction.front() == u'0')
        fraction = fraction.mid(1);
    return fraction.size();
}

} // namespace

QList<PlaceholderSpan> findPlaceholders(QStringView text)
{
    QList<PlaceholderSpan> spans;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] != u'{') {
            ++i;
            continue;
        }
        // At least one character that is not a line break, then the first "}" after it.
        qsizetype close = -1;
        for (qsizetype j = i + 1; j < n && !isLineBreak(text[j]); ++j) {
            if (j >= i + 2 && text[j] == u'}') {
                close = j;
                break;
            }
        }
        if (close < 0) {
            ++i;
            continue;
        }
        spans.append({i, close - i + 1, text.mid(i + 1, close - i - 1).toString()});
        i = close + 1;
    }
    return spans;
}

bool hasPlaceholder(QStringView text)
{
    return !findPlaceholders(text).isEmpty();
}

QString fillPlaceholders(QStringView text, const std::function<std::optional<QString>(const QString &)> &valueOf)
{
    const QList<PlaceholderSpan> spans = findPlaceholders(text);
    if (spans.isEmpty())
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const PlaceholderSpan &span : spans) {
        out += text.mid(at, span.start - at);
        out += valueOf(span.name).value_or(QString());
        at = span.start + span.length;
    }
    out += text.mid(at);
    return out;
}

CellValue filledCellValue(const QString &text)
{
    QStringView rest(text);
    if (rest.startsWith(u'-'))
        rest = rest.mid(1);
    const qsizetype dot = rest.indexOf(u'.');
    const QStringView whole = dot < 0 ? rest : rest.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : rest.mid(dot + 1);
    const auto allDigits = [](QStringView s) { return !s.isEmpty() && std::all_of(s.begin(), s.end(), isAsciiDigit); };
    if (!allDigits(whole) || (dot >= 0 && !allDigits(fraction)))
        return CellValue::text(text);
    // An identity-card number and the like: as a number it would lose its last digits.
    if (significantDigits(whole, fraction) > 15)
        return CellValue::text(text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return CellValue::text(text);
    return CellValue::number(value == 0.0 ? 0.0 : value); // no negative zero
}

} // namespace tolvane
