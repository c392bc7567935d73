/*
 * Turns list numbers and bullet labels into the text a list shows. docxNumberText picks a
 * converter by the numbering-format string: letters, roman and chinese for the counting systems,
 * and fixed character sequences or code-point offsets for the ideograph, enclosed and full-width
 * forms. A value a format cannot express falls back to plain decimals, and so does any format it
 * does not recognise. docxBulletText stands apart and only swaps characters of the private-use
 * range through a fixed table.
 */
#include "core/docx/DocxListLabel.h"

#include <QHash>

namespace tolvane {

namespace {

// The letter repeats (value − 1) / 26 + 1 times, at most 50. For example, 28 gives count 2 and
// letter index 27 % 26 = 1, so "bb". Zero and negative values come back as decimals.
QString letters(int value, bool upper)
{
    if (value <= 0)
        return QString::number(value);
    // a … z, then aa … zz, then aaa …: the letter repeats once more every 26 numbers.
    const int count = (value - 1) / 26 + 1;
    const QChar letter = QChar((upper ? 'A' : 'a') + (value - 1) % 26);
    return QString(std::min(count, 50), letter);
}

QString roman(int value, bool upper)
{
    // Only 1 … 3999 is written in roman numerals; other values come back as decimals.
    if (value <= 0 || value >= 4000)
        return QString::number(value);
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    // Greedy subtraction from the largest part down, with the subtractive pairs listed as parts of
    // their own. For example, 1994 takes m, cm, xc and iv, giving "mcmxciv".
    for (const auto &[n, s] : parts) {
        while (value >= n) {
            out += QLatin1StringView(s);
            value -= n;
        }
    }
    return upper ? out.toUpper() : out;
}

// Chinese counting: 一 … 十, 十一, 二十, 一百零五, 一千二百 (up to 9999, decimals beyond).
QString chinese(int value, bool thousandForm)
{
    // Indexed by digit value, so position 0 holds the zero sign.
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    // Negative values and values above 9999 come back as decimals; 0 … 9 are a single digit sign.
    if (value < 0 || value > 9999)
        return QString::number(value);
    if (value < 10)
        return QString(digits[value]);
    static const QString units = QStringLiteral("千百十");
    QString out;
    // Thousands, hundreds, tens and ones. For example, 105 gives {0, 1, 0, 5}.
    const int parts[] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
    bool zero = false;
    bool started = false;
    // In the thousand form a leading tens digit of one stays written: 12 gives 一十二 there and 十二
    // otherwise.
    for (int i = 0; i < 4; ++i) {
        const int d = parts[i];
        // A zero seen after the first written digit leaves one pending zero sign. A run of zeros
        // adds only one, and trailing zeros add none: 105 gives 一百零五 and 1200 gives 一千二百.
        if (d == 0) {
            zero = started;
            continue;
        }
        if (zero)
            out += digits[0];
        zero = false;
        // 十一 rather than 一十一 when the number starts with its tens.
        if (!(i == 2 && d == 1 && !started && !thousandForm))
            out += digits[d];
        // Every written digit except the ones digit takes its unit: thousand, hundred or ten.
        if (i < 3)
            out += units[i];
        started = true;
    }
    return out;
}

} // namespace

QString docxNumberText(int value, const QString &format)
{
    if (format == u"none")
        return {};
    if (format == u"lowerLetter")
        return letters(value, false);
    if (format == u"upperLetter")
        return letters(value, true);
    if (format == u"lowerRoman")
        return roman(value, false);
    if (format == u"upperRoman")
        return roman(value, true);
    // Only 0 … 9 are padded to two digits, for example 7 → "07"; other values are plain decimals.
    if (format == u"decimalZero")
        return value >= 0 && value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
    if (format == u"chineseCounting" || format == u"japaneseCounting" || format == u"ideographDigital"
        || format == u"taiwaneseCounting")
        return chinese(value, false);
    if (format == u"chineseCountingThousand" || format == u"taiwaneseCountingThousand"
        || format == u"japaneseDigitalTenThousand")
        return chinese(value, true);
    // Builds the thousand form first, then swaps each digit sign and each unit for its counterpart
    // in the tables here.
    if (format == u"chineseLegalSimplified") {
        static const QString upper = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
        QString out = chinese(value, true);
        for (QChar &c : out) {
            // The position in the ordinary digit string is the digit's value, which indexes the
            // replacement string.
            const qsizetype i = QStringLiteral("〇一二三四五六七八九").indexOf(c);
            if (i >= 0)
                c = upper[i];
            else if (c == u'十')
                c = u'拾';
            else if (c == u'百')
                c = u'佰';
            else if (c == u'千')
                c = u'仟';
        }
        return out;
    }
    // Fixed sequences cover only 1 … 10 and 1 … 12; values outside those ranges fall through to
    // the decimal at the end.
    if (format == u"ideographTraditional" && value >= 1 && value <= 10)
        return QString(QStringLiteral("甲乙丙丁戊己庚辛壬癸")[value - 1]);
    if (format == u"ideographZodiac" && value >= 1 && value <= 12)
        return QString(QStringLiteral("子丑寅卯辰巳午未申酉戌亥")[value - 1]);
    // The enclosed forms are consecutive code points from a fixed start, so value 1 maps to the
    // start itself. Only 1 … 20 are covered; higher values give decimals.
    if ((format == u"decimalEnclosedCircle" || format == u"decimalEnclosedCircleChinese") && value >= 1 && value <= 20)
        return QString(QChar(0x2460 + value - 1));
    if (format == u"decimalEnclosedParen" && value >= 1 && value <= 20)
        return QString(QChar(0x2474 + value - 1));
    if (format == u"decimalEnclosedFullstop" && value >= 1 && value <= 20)
        return QString(QChar(0x2488 + value - 1));
    // Each character is shifted by its distance from '0' into the full-width digit block.
    if (format == u"decimalFullWidth" || format == u"decimalFullWidth2") {
        QString out = QString::number(value);
        for (QChar &c : out)
            c = QChar(c.unicode() - u'0' + 0xff10);
        return out;
    }
    return QString::number(value);
}

// Only code points 0xf000 … 0xf0ff change. Those in the table take their mapped value, and any
// other in that range takes the lookup's default. Characters outside the range are kept.
QString docxBulletText(const QString &text)
{
    static const QHash<ushort, ushort> symbols{{0xf0b7, 0x2022}, {0xf0a7, 0x25aa}, {0xf06c, 0x25cf}, {0xf06e, 0x25a0},
                                               {0xf075, 0x25c6}, {0xf076, 0x2756}, {0xf0d8, 0x27a2}, {0xf0fc, 0x2714},
                                               {0xf0a8, 0x25c6}, {0xf071, 0x2751}, {0xf0b2, 0x25c7}, {0xf06f, 0x25a1},
                                               {0xf0e8, 0x2794}, {0xf0de, 0x27a2}, {0xf0a1, 0x25cb}, {0xf09f, 0x2022},
                                               {0xf0d5, 0x27a2}, {0xf0f0, 0x21e8}, {0xf0b8, 0x25c6}};
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 0xf000 && c.unicode() <= 0xf0ff)
            c = QChar(symbols.value(c.unicode(), 0x2022));
    }
    return out;
}

} // namespace tolvane
