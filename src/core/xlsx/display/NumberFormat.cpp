#include "core/xlsx/display/NumberFormat.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <cmath>
#include <cstdio>

namespace tolvane {

namespace {

const QHash<int, QString> &builtinCodes()
{
    static const QHash<int, QString> codes = {
        {0, u"General"_qs},
        {1, u"0"_qs},
        {2, u"0.00"_qs},
        {3, u"#,##0"_qs},
        {4, u"#,##0.00"_qs},
        {5, u"¥#,##0;¥-#,##0"_qs},
        {6, u"¥#,##0;[Red]¥-#,##0"_qs},
        {7, u"¥#,##0.00;¥-#,##0.00"_qs},
        {8, u"¥#,##0.00;[Red]¥-#,##0.00"_qs},
        {9, u"0%"_qs},
        {10, u"0.00%"_qs},
        {11, u"0.00E+00"_qs},
        {12, u"# ?/?"_qs},
        {13, u"# ??/??"_qs},
        {14, u"yyyy/m/d"_qs},
        {15, u"d-mmm-yy"_qs},
        {16, u"d-mmm"_qs},
        {17, u"mmm-yy"_qs},
        {18, u"h:mm AM/PM"_qs},
        {19, u"h:mm:ss AM/PM"_qs},
        {20, u"h:mm"_qs},
        {21, u"h:mm:ss"_qs},
        {22, u"yyyy/m/d h:mm"_qs},
        {27, u"yyyy\"年\"m\"月\""_qs},
        {28, u"m\"月\"d\"日\""_qs},
        {29, u"m\"月\"d\"日\""_qs},
        {30, u"m-d-yy"_qs},
        {31, u"yyyy\"年\"m\"月\"d\"日\""_qs},
        {32, u"h\"时\"mm\"分\""_qs},
        {33, u"h\"时\"mm\"分\"ss\"秒\""_qs},
        {34, u"上午/下午h\"时\"mm\"分\""_qs},
        {35, u"上午/下午h\"时\"mm\"分\"ss\"秒\""_qs},
        {36, u"yyyy\"年\"m\"月\""_qs},
        {37, u"#,##0 ;(#,##0)"_qs},
        {38, u"#,##0 ;[Red](#,##0)"_qs},
        {39, u"#,##0.00;(#,##0.00)"_qs},
        {40, u"#,##0.00;[Red](#,##0.00)"_qs},
        {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "_qs},
        {42, u"_ ¥* #,##0_ ;_ ¥* \\-#,##0_ ;_ ¥* \"-\"_ ;_ @_ "_qs},
        {43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "_qs},
        {44, u"_ ¥* #,##0.00_ ;_ ¥* \\-#,##0.00_ ;_ ¥* \"-\"??_ ;_ @_ "_qs},
        {45, u"mm:ss"_qs},
        {46, u"[h]:mm:ss"_qs},
        {47, u"mm:ss.0"_qs},
        {48, u"##0.0E+0"_qs},
        {49, u"@"_qs},
        {50, u"yyyy\"年\"m\"月\""_qs},
        {51, u"m\"月\"d\"日\""_qs},
        {52, u"yyyy\"年\"m\"月\""_qs},
        {53, u"m\"月\"d\"日\""_qs},
        {54, u"m\"月\"d\"日\""_qs},
        {55, u"上午/下午h\"时\"mm\"分\""_qs},
        {56, u"上午/下午h\"时\"mm\"分\"ss\"秒\""_qs},
        {57, u"yyyy\"年\"m\"月\""_qs},
        {58, u"m\"月\"d\"日\""_qs},
    };
    return codes;
}

// Splits a code into its sections at ';' outside quotes, brackets and escapes.
QStringList splitSections(const QString &code)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        QChar c = code[i];
        if (quoted) {
            current += c;
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            current += c;
            if (i + 1 < code.size())
                current += code[++i];
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'[')
            bracket = true;
        else if (c == u']')
            bracket = false;
        else if (c == u';' && !bracket) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

// One piece of a parsed section.
struct Token {
    enum Kind { Literal, Comma, Digit, Point, Percent, Exponent, Slash, Text, General, Date, AmPm, Elapsed } kind;
    QString text; // literal text, the digit placeholder char, the date token, ...
};

struct Section {
    QList<Token> tokens;
    bool hasCondition = false;
    QString op;
    double operand = 0;
    bool isDate = false;
    bool hasText = false;
    bool hasDigits = false;
    bool hasAmPm = false;
    int chineseDigits = 0; // [DBNum1], [DBNum2] or [DBNum3]; 0 for none
};

bool isDateLetter(QChar c)
{
    char16_t ch = c.toLower().unicode();
    return ch == u'y' || ch == u'm' || ch == u'd' || ch == u'h' || ch == u's' || ch == u'e' || ch == u'a' || ch == u'g'
        || ch == u'b';
}

Section parseSection(const QString &src)
{
    Section s;
    qsizetype i = 0;
    const qsizetype n = src.size();
    auto literal = [&](const QString &t) {
        if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal)
            s.tokens.last().text += t;
        else
            s.tokens.append({Token::Literal, t});
    };
    while (i < n) {
        QChar c = src[i];
        if (c == u'"') {
            qsizetype end = src.indexOf(u'"', i + 1);
            if (end < 0)
                end = n;
            literal(src.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == u'\\') {
            if (i + 1 < n)
                literal(QString(src[i + 1]));
            i += 2;
        } else if (c == u'_') {
            literal(QStringLiteral(" "));
            i += 2;
        } else if (c == u'*') {
            i += 2;
        } else if (c == u'[') {
            qsizetype end = src.indexOf(u']', i);
            if (end < 0)
                end = n;
            QString inner = src.mid(i + 1, end - i - 1);
            i = end + 1;
            QString lower = inner.toLower();
            if (!inner.isEmpty() && (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=')) {
                qsizetype k = 0;
                while (k < inner.size() && (inner[k] == u'<' || inner[k] == u'>' || inner[k] == u'='))
                    ++k;
                s.hasCondition = true;
                s.op = inner.left(k);
                s.operand = inner.mid(k).toDouble();
            } else if (lower.size() == 6 && lower.startsWith(u"dbnum") && lower[5] >= u'1' && lower[5] <= u'3') {
                s.chineseDigits = lower[5].unicode() - u'0';
            } else if (inner.startsWith(u'$')) {
                qsizetype dash = inner.indexOf(u'-');
                literal(inner.mid(1, dash < 0 ? -1 : dash - 1));
            } else if (!lower.isEmpty() && (lower[0] == u'h' || lower[0] == u'm' || lower[0] == u's')
                       && lower.count(lower[0]) == lower.size()) {
                s.tokens.append({Token::Elapsed, lower});
                s.isDate = true;
            }
            // colours ([Red], [Color10]) and other bracket codes show nothing
        } else if (c == u'0' || c == u'#' || c == u'?') {
            s.tokens.append({Token::Digit, QString(c)});
            s.hasDigits = true;
            ++i;
        } else if (c == u'.') {
            // fractional seconds follow a seconds token
            if (s.isDate && i + 1 < n && src[i + 1] == u'0') {
                qsizetype k = i + 1;
                while (k < n && src[k] == u'0')
                    ++k;
                s.tokens.append({Token::Date, src.mid(i, k - i)});
                i = k;
            } else {
                s.tokens.append({Token::Point, QStringLiteral(".")});
                ++i;
            }
        } else if (c == u',') {
            s.tokens.append({Token::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == u'%') {
            s.tokens.append({Token::Percent, QStringLiteral("%")});
            ++i;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && (src[i + 1] == u'+' || src[i + 1] == u'-') && s.hasDigits) {
            s.tokens.append({Token::Exponent, src.mid(i, 2)});
            i += 2;
        } else if (c == u'/' && s.hasDigits) {
            s.tokens.append({Token::Slash, QStringLiteral("/")});
            ++i;
        } else if (c == u'@') {
            s.tokens.append({Token::Text, QStringLiteral("@")});
            s.hasText = true;
            ++i;
        } else if (src.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            s.tokens.append({Token::General, QString()});
            i += 7;
        } else if (src.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            s.tokens.append({Token::AmPm, QStringLiteral("AM/PM")});
            s.hasAmPm = true;
            s.isDate = true;
            i += 5;
        } else if (src.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            s.tokens.append({Token::AmPm, src.mid(i, 3)});
            s.hasAmPm = true;
            s.isDate = true;
            i += 3;
        } else if (src.mid(i, 5) == u"上午/下午") {
            s.tokens.append({Token::AmPm, QStringLiteral("上午/下午")});
            s.hasAmPm = true;
            s.isDate = true;
            i += 5;
        } else if (isDateLetter(c)) {
            QChar lower = c.toLower();
            qsizetype k = i;
            while (k < n && src[k].toLower() == lower)
                ++k;
            QString run = src.mid(i, k - i).toLower();
            if (lower == u'a' && run.size() < 3) {
                literal(src.mid(i, k - i));
            } else if (lower == u'g' || lower == u'b') {
                // era tokens: shown as nothing
            } else {
                s.tokens.append({Token::Date, run});
                s.isDate = true;
            }
            i = k;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return s;
}

QString formatGeneral(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    double a = std::fabs(v);
    char buf[64];
    if (a >= 1e11 || a < 1e-9) {
        std::snprintf(buf, sizeof buf, "%.5E", v);
        QString s = QString::fromLatin1(buf);
        qsizetype e = s.indexOf(u'E');
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        int expValue = exp.toInt();
        return mant + u'E' + (expValue < 0 ? u'-' : u'+')
            + QStringLiteral("%1").arg(std::abs(expValue), 2, 10, QChar(u'0'));
    }
    for (int precision = 11; precision >= 1; --precision) {
        std::snprintf(buf, sizeof buf, "%.*G", precision, v);
        QString s = QString::fromLatin1(buf);
        if (s.contains(u'E'))
            continue;
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        if (s.size() - (v < 0 ? 1 : 0) <= 11)
            return s;
    }
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return QString::fromLatin1(buf);
}

QString groupThousands(const QString &digits)
{
    QString out;
    int count = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        out.prepend(digits[i]);
        if (++count % 3 == 0 && i > 0)
            out.prepend(u',');
    }
    return out;
}

// Formats the digits part of a section (no exponent, no fraction).
QString formatNumberTokens(const Section &s, double value)
{
    // Scale: percents multiply, commas after the last digit placeholder divide.
    int percents = 0;
    int lastDigit = -1;
    int pointIndex = -1;
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token &t = s.tokens[k];
        if (t.kind == Token::Percent)
            ++percents;
        if (t.kind == Token::Digit)
            lastDigit = k;
        if (t.kind == Token::Point && pointIndex < 0)
            pointIndex = k;
    }
    bool grouping = false;
    int scaleCommas = 0;
    int firstDigit = -1;
    for (int k = 0; k < s.tokens.size(); ++k) {
        if (s.tokens[k].kind == Token::Digit && firstDigit < 0)
            firstDigit = k;
    }
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token &t = s.tokens[k];
        if (t.kind != Token::Comma)
            continue;
        bool digitBefore = firstDigit >= 0 && k > firstDigit;
        bool digitAfter = k < lastDigit && (pointIndex < 0 || k < pointIndex);
        if (digitBefore && digitAfter)
            grouping = true;
        else if (k > lastDigit && lastDigit >= 0 && (pointIndex < 0 || k > pointIndex || pointIndex > lastDigit))
            ++scaleCommas;
        else if (digitBefore && pointIndex >= 0 && k == pointIndex - 1)
            ++scaleCommas;
    }
    for (int p = 0; p < percents; ++p)
        value *= 100;
    for (int p = 0; p < scaleCommas; ++p)
        value /= 1000;

    // Placeholders before and after the point.
    QList<QChar> intPlaces, decPlaces;
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token &t = s.tokens[k];
        if (t.kind != Token::Digit)
            continue;
        if (pointIndex >= 0 && k > pointIndex)
            decPlaces.append(t.text[0]);
        else
            intPlaces.append(t.text[0]);
    }
    // Halves round away from zero, as spreadsheets do.
    double scale = std::pow(10.0, double(decPlaces.size()));
    double rounded = std::fabs(value) < 1e15 ? std::round(std::fabs(value) * scale) / scale : std::fabs(value);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", int(decPlaces.size()), rounded);
    QString fixed = QString::fromLatin1(buf);
    qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString decDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    if (intDigits == u"0")
        intDigits.clear();
    // Trailing optional decimals are dropped.
    for (qsizetype k = decPlaces.size() - 1; k >= 0; --k) {
        if (decDigits.size() > k && decDigits[k] == u'0' && decPlaces[k] != u'0') {
            decDigits[k] = decPlaces[k] == u'?' ? QChar(u' ') : QChar(u'\0');
        } else {
            break;
        }
    }
    int minInt = 0;
    for (QChar c : intPlaces) {
        if (c == u'0' || c == u'?')
            ++minInt;
    }
    // Integer digits filled right to left; extra digits go before the first placeholder.
    QStringList intOut(intPlaces.size());
    qsizetype d = intDigits.size() - 1;
    for (qsizetype k = intPlaces.size() - 1; k >= 0; --k) {
        if (d >= 0) {
            intOut[k] = QString(intDigits[d--]);
        } else if (intPlaces[k] == u'0') {
            intOut[k] = QStringLiteral("0");
        } else if (intPlaces[k] == u'?') {
            intOut[k] = QStringLiteral(" ");
        }
    }
    if (d >= 0 && !intOut.isEmpty())
        intOut[0] = intDigits.left(d + 1) + intOut[0];
    if (grouping) {
        QString all = intOut.join(QString());
        QString digitsOnly;
        for (QChar c : all) {
            if (c.isDigit())
                digitsOnly += c;
        }
        QString grouped = groupThousands(digitsOnly);
        for (qsizetype k = 0; k < intOut.size(); ++k)
            intOut[k].clear();
        if (!intOut.isEmpty())
            intOut[intOut.size() - 1] = grouped;
    }
    Q_UNUSED(minInt);

    QString out;
    int intIndex = 0;
    int decIndex = 0;
    bool pastPoint = false;
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token &t = s.tokens[k];
        switch (t.kind) {
        case Token::Digit:
            if (!pastPoint) {
                out += intOut.value(intIndex++);
            } else {
                QChar ch = decIndex < decDigits.size() ? decDigits[decIndex] : QChar(u'0');
                ++decIndex;
                if (ch != u'\0')
                    out += ch;
            }
            break;
        case Token::Point:
            if (!pastPoint) {
                pastPoint = true;
                out += u'.';
            }
            break;
        case Token::Percent: out += u'%'; break;
        case Token::Literal: out += t.text; break;
        case Token::Text:
        case Token::General: break;
        default: break;
        }
    }
    return out;
}

QString formatScientific(const Section &s, double value)
{
    int intPlaces = 0, decPlaces = 0, expPlaces = 0;
    bool pastPoint = false, pastExp = false;
    QString expSign;
    for (const Token &t : s.tokens) {
        if (t.kind == Token::Exponent) {
            pastExp = true;
            expSign = t.text.mid(1);
        } else if (t.kind == Token::Point && !pastExp) {
            pastPoint = true;
        } else if (t.kind == Token::Digit) {
            if (pastExp)
                ++expPlaces;
            else if (pastPoint)
                ++decPlaces;
            else
                ++intPlaces;
        }
    }
    double a = std::fabs(value);
    int exponent = a == 0 ? 0 : int(std::floor(std::log10(a)));
    // Engineering style (##0.0E+0): exponent a multiple of the integer placeholders.
    if (intPlaces > 1)
        exponent = int(std::floor(double(exponent) / intPlaces)) * intPlaces;
    double mantissa = a == 0 ? 0 : a / std::pow(10.0, exponent);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decPlaces, mantissa);
    if (intPlaces <= 1 && QString::fromLatin1(buf).startsWith(u"10")) {
        exponent += 1;
        mantissa /= 10;
        std::snprintf(buf, sizeof buf, "%.*f", decPlaces, mantissa);
    }
    QString out = QString::fromLatin1(buf);
    QString expText = QString::number(std::abs(exponent)).rightJustified(std::max(expPlaces, 1), u'0');
    if (exponent < 0)
        expText.prepend(u'-');
    else if (expSign == u"+")
        expText.prepend(u'+');
    QString prefix, suffix;
    bool seenDigit = false;
    for (const Token &t : s.tokens) {
        if (t.kind == Token::Literal) {
            (seenDigit ? suffix : prefix) += t.text;
        } else if (t.kind == Token::Digit || t.kind == Token::Exponent) {
            seenDigit = true;
        }
    }
    return prefix + out + u'E' + expText + suffix;
}

QString formatFraction(const Section &s, double value)
{
    // Placeholders: [integer] numerator / denominator (digits or a fixed number).
    int slash = -1;
    for (int k = 0; k < s.tokens.size(); ++k) {
        if (s.tokens[k].kind == Token::Slash) {
            slash = k;
            break;
        }
    }
    int denomDigits = 0;
    QString fixedDenominator;
    for (int k = slash + 1; k < s.tokens.size(); ++k) {
        const Token &t = s.tokens[k];
        if (t.kind == Token::Digit)
            ++denomDigits;
        else if (t.kind == Token::Literal && !t.text.isEmpty() && t.text[0].isDigit() && denomDigits == 0)
            fixedDenominator += t.text.trimmed();
        else
            break;
    }
    // An integer part exists when digit placeholders are separated from the numerator by a literal.
    bool hasIntegerPart = false;
    int digitsBefore = 0;
    bool literalBetween = false;
    for (int k = 0; k < slash; ++k) {
        const Token &t = s.tokens[k];
        if (t.kind == Token::Digit) {
            if (literalBetween && digitsBefore > 0)
                hasIntegerPart = true;
            ++digitsBefore;
        } else if (t.kind == Token::Literal && digitsBefore > 0) {
            literalBetween = true;
        }
    }
    double a = std::fabs(value);
    qint64 whole = hasIntegerPart ? qint64(std::floor(a)) : 0;
    double frac = a - double(whole);
    qint64 bestNum = 0, bestDen = 1;
    if (!fixedDenominator.isEmpty()) {
        bestDen = std::max<qint64>(1, fixedDenominator.toLongLong());
        bestNum = qint64(std::llround(frac * double(bestDen)));
    } else {
        qint64 maxDen = 1;
        for (int k = 0; k < std::max(denomDigits, 1); ++k)
            maxDen *= 10;
        maxDen -= 1;
        double bestErr = 2;
        for (qint64 den = 1; den <= maxDen; ++den) {
            qint64 num = qint64(std::llround(frac * double(den)));
            double err = std::fabs(frac - double(num) / double(den));
            if (err < bestErr - 1e-12) {
                bestErr = err;
                bestNum = num;
                bestDen = den;
            }
        }
    }
    if (hasIntegerPart && bestNum == bestDen) {
        whole += 1;
        bestNum = 0;
    }
    // The placeholders of the numerator (after the integer part's separator) and of the
    // denominator: '?' pads with blanks and '0' with zeros, so fractions line up.
    QString separator, numeratorPlaces, denominatorPlaces;
    {
        bool inNumerator = !hasIntegerPart;
        int seenDigits = 0;
        for (int k = 0; k < slash; ++k) {
            const Token &t = s.tokens[k];
            if (t.kind == Token::Digit) {
                if (inNumerator)
                    numeratorPlaces += t.text;
                ++seenDigits;
            } else if (t.kind == Token::Literal && hasIntegerPart && seenDigits > 0 && !inNumerator) {
                separator += t.text;
                inNumerator = true;
            }
        }
        for (int k = slash + 1; k < s.tokens.size() && s.tokens[k].kind == Token::Digit; ++k)
            denominatorPlaces += s.tokens[k].text;
    }
    auto padded = [](QString digits, const QString &places, bool left) {
        for (qsizetype k = digits.size(); k < places.size(); ++k) {
            const QChar p = left ? places[places.size() - 1 - k] : places[k];
            const QChar fill = p == u'0' ? u'0' : p == u'?' ? u' ' : QChar();
            if (fill.isNull())
                continue;
            if (left)
                digits.prepend(fill);
            else
                digits.append(fill);
        }
        return digits;
    };
    const QString numerator = padded(QString::number(bestNum), numeratorPlaces, true);
    const QString denominator = fixedDenominator.isEmpty() ? padded(QString::number(bestDen), denominatorPlaces, false)
                                                           : QString::number(bestDen);
    QString out;
    if (hasIntegerPart) {
        // A missing whole part leaves its place blank: 0.5 under "# ?/?" shows " 1/2".
        if (bestNum == 0)
            return QString::number(whole);
        if (whole != 0)
            out += QString::number(whole);
        out += separator + numerator + u'/' + denominator;
    } else {
        out = numerator + u'/' + denominator;
    }
    return out;
}

// ---- Chinese numerals ([DBNum1] 一二三, [DBNum2] 壹贰叁, [DBNum3] full-width digits)

struct ChineseDigits {
    const char16_t *digits; // 0-9 read one by one (years, decimals)
    const char16_t *units;  // 十, 百, 千 (or their financial forms)
    QChar zero;             // the zero that fills a gap inside a number (一万零五)
};

const ChineseDigits &chineseDigits(int kind)
{
    static const ChineseDigits lower{u"〇一二三四五六七八九", u"十百千", u'零'};
    static const ChineseDigits upper{u"零壹贰叁肆伍陆柒捌玖", u"拾佰仟", u'零'};
    static const ChineseDigits fullWidth{u"０１２３４５６７８９", u"十百千", u'０'};
    return kind == 2 ? upper : kind == 3 ? fullWidth : lower;
}

// An integer written with units: 12323 → 一万二千三百二十三, 10005 → 一万零五. Groups of four
// digits take 万, 亿, 万亿; a run of zeros between digits reads as one zero, and zeros at the
// end read as nothing. `dropLeadingOne` writes 10-19 as 十, 十一 … (the general form of [DBNum1]).
QString chineseInteger(QStringView digits, const ChineseDigits &d, bool dropLeadingOne)
{
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.isEmpty())
        return QString();
    if (digits == u"0")
        return QString(QChar(d.digits[0]));
    static const char16_t *const groupUnits[] = {u"", u"万", u"亿", u"万亿"};
    QString out;
    bool pendingZero = false;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int digit = digits[i].unicode() - u'0';
        const qsizetype fromRight = n - 1 - i;
        const int place = int(fromRight % 4);
        const int group = int(fromRight / 4);
        if (digit == 0) {
            if (!out.isEmpty())
                pendingZero = true;
        } else {
            if (pendingZero)
                out += d.zero;
            pendingZero = false;
            const bool leadingTen = dropLeadingOne && out.isEmpty() && digit == 1 && place == 1;
            if (!leadingTen)
                out += QChar(d.digits[digit]);
            if (place > 0)
                out += QChar(d.units[place - 1]);
        }
        if (place == 0 && group > 0) {
            // The group's unit, when the group holds a digit.
            const qsizetype start = std::max<qsizetype>(0, i - 3);
            bool any = false;
            for (qsizetype k = start; k <= i; ++k)
                any = any || digits[k] != u'0';
            if (any) {
                out += QString::fromUtf16(groupUnits[std::min(group, 3)]);
                pendingZero = false;
            }
        }
    }
    return out;
}

// The displayed text with its digits in Chinese: the integer part with units, digits after
// a decimal point one by one, grouping commas dropped. `general` marks the General format.
QString withChineseDigits(const QString &text, int kind, bool general)
{
    const ChineseDigits &d = chineseDigits(kind);
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (!c.isDigit() || c.unicode() > 0x7F) {
            out += c;
            ++i;
            continue;
        }
        const bool afterPoint = i > 0 && text[i - 1] == u'.';
        qsizetype j = i;
        QString digits;
        while (j < n
               && ((text[j] >= u'0' && text[j] <= u'9')
                   || (text[j] == u',' && !afterPoint && j + 1 < n && text[j + 1].isDigit()))) {
            if (text[j] != u',')
                digits += text[j];
            ++j;
        }
        if (afterPoint) {
            for (QChar digit : digits)
                out += QChar(d.digits[digit.unicode() - u'0']);
        } else {
            out += chineseInteger(digits, d, general && kind == 1);
        }
        i = j;
    }
    return out;
}

// The fields of a date-time serial, rounded to the fraction of a second the format shows.
struct DateTimeParts {
    int year = 1900;
    int month = 1;
    int day = 0;
    int weekday = 0; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    double subSecond = 0;
};

DateTimeParts dateTimeParts(const Section &s, double serial, bool date1904)
{
    bool showsFraction = false;
    int fractionDigits = 0;
    for (const Token &t : s.tokens) {
        if (t.kind == Token::Date && t.text.startsWith(u'.')) {
            showsFraction = true;
            fractionDigits = std::max(fractionDigits, int(t.text.size() - 1));
        }
    }
    double unit = showsFraction ? std::pow(10.0, fractionDigits) * 86400.0 : 86400.0;
    double rounded = std::round(serial * unit) / unit;
    qint64 days = qint64(std::floor(rounded));
    double dayFraction = rounded - double(days);
    qint64 totalUnits = qint64(std::llround(dayFraction * unit));
    double secondsOfDay = double(totalUnits) / (unit / 86400.0);
    DateTimeParts p;
    p.hour = int(secondsOfDay / 3600);
    p.minute = int(std::fmod(secondsOfDay, 3600) / 60);
    p.second = int(std::fmod(secondsOfDay, 60));
    p.subSecond = secondsOfDay - std::floor(secondsOfDay);

    if (!date1904 && days == 60) {
        p.year = 1900;
        p.month = 2;
        p.day = 29;
        p.weekday = 3;
    } else if (!date1904 && days == 0) {
        p.year = 1900;
        p.month = 1;
        p.day = 0;
        p.weekday = 6;
    } else {
        QDate base = date1904 ? QDate(1904, 1, 1) : (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
        QDate date = base.addDays(days);
        p.year = date.year();
        p.month = date.month();
        p.day = date.day();
        p.weekday = date.dayOfWeek() % 7;
    }
    return p;
}

// The tokens with each run of m that means minutes (it follows an hour or precedes seconds)
// written as M or MM.
QList<Token> withMinuteTokens(QList<Token> tokens)
{
    for (int k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Token::Date || !tokens[k].text.startsWith(u'm') || tokens[k].text.size() > 2)
            continue;
        bool minute = false;
        for (int b = k - 1; b >= 0; --b) {
            if (tokens[b].kind == Token::Date || tokens[b].kind == Token::Elapsed) {
                minute = tokens[b].text.startsWith(u'h')
                    || (tokens[b].kind == Token::Elapsed && tokens[b].text.startsWith(u'h'));
                break;
            }
        }
        if (!minute) {
            for (int f = k + 1; f < tokens.size(); ++f) {
                if (tokens[f].kind == Token::Date || tokens[f].kind == Token::Elapsed) {
                    minute = tokens[f].text.startsWith(u's');
                    break;
                }
            }
        }
        if (minute)
            tokens[k].text = tokens[k].text.size() == 1 ? QStringLiteral("M") : QStringLiteral("MM");
    }
    return tokens;
}

// One date or time field `x` ("yyyy", "mm", "M" for minutes, "ddd", "aaaa", "h", "ss", ".00", …).
QString dateField(const QString &x, const DateTimeParts &p, bool hasAmPm)
{
    static const char *const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    static const char *const dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    static const char16_t *const cnDays[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    if (x.startsWith(u'.')) {
        QString frac = QString::number(p.subSecond, 'f', int(x.size() - 1));
        return frac.mid(frac.indexOf(u'.'));
    }
    if (x[0] == u'y' || x[0] == u'e')
        return x.size() <= 2 && x[0] == u'y' ? two(p.year % 100) : QString::number(p.year);
    if (x == u"M")
        return QString::number(p.minute);
    if (x == u"MM")
        return two(p.minute);
    if (x[0] == u'm') {
        if (x.size() == 1)
            return QString::number(p.month);
        if (x.size() == 2)
            return two(p.month);
        if (x.size() == 3)
            return QString::fromLatin1(monthNames[p.month - 1]).left(3);
        if (x.size() == 5)
            return QString::fromLatin1(monthNames[p.month - 1]).left(1);
        return QString::fromLatin1(monthNames[p.month - 1]);
    }
    if (x[0] == u'd') {
        if (x.size() == 1)
            return QString::number(p.day);
        if (x.size() == 2)
            return two(p.day);
        if (x.size() == 3)
            return QString::fromLatin1(dayNames[p.weekday]).left(3);
        return QString::fromLatin1(dayNames[p.weekday]);
    }
    if (x[0] == u'a')
        return x.size() == 3 ? QString::fromUtf16(cnDays[p.weekday])
                             : u"星期"_qs + QString::fromUtf16(cnDays[p.weekday]);
    if (x[0] == u'h') {
        const int h = hasAmPm ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        return x.size() == 1 ? QString::number(h) : two(h);
    }
    if (x[0] == u's')
        return x.size() == 1 ? QString::number(p.second) : two(p.second);
    return QString();
}

// A date field `field` of the kind `x` in Chinese digits of `kind`: years digit by digit
// (二〇二四), the other fields with units (十二); fractions of a second and names stay.
QString chineseDateField(const QString &x, const QString &field, int kind)
{
    if (x.startsWith(u'.') || field.isEmpty() || !field[0].isDigit() || field[0].unicode() > 0x7F)
        return field;
    const ChineseDigits &cd = chineseDigits(kind);
    if (x[0] == u'y' || x[0] == u'e') {
        QString text;
        for (QChar c : field)
            text += c.isDigit() ? QChar(cd.digits[c.unicode() - u'0']) : c;
        return text;
    }
    return chineseInteger(field, cd, kind == 1);
}

QString formatDate(const Section &s, double serial, bool date1904)
{
    const DateTimeParts parts = dateTimeParts(s, serial, date1904);
    QString out;
    for (const Token &t : withMinuteTokens(s.tokens)) {
        switch (t.kind) {
        case Token::Literal: out += t.text; break;
        case Token::Comma: out += u','; break;
        case Token::AmPm:
            if (t.text == u"上午/下午")
                out += parts.hour < 12 ? u"上午"_qs : u"下午"_qs;
            else if (t.text.size() == 3)
                out += parts.hour < 12 ? t.text.left(1) : t.text.right(1);
            else
                out += parts.hour < 12 ? u"AM"_qs : u"PM"_qs;
            break;
        case Token::Elapsed: {
            double totalSeconds = std::round(serial * 86400.0);
            qint64 value = t.text[0] == u'h' ? qint64(totalSeconds / 3600)
                : t.text[0] == u'm'          ? qint64(totalSeconds / 60)
                                             : qint64(totalSeconds);
            out += QString::number(value).rightJustified(t.text.size(), u'0');
            break;
        }
        case Token::Date: {
            const QString field = dateField(t.text, parts, s.hasAmPm);
            out += s.chineseDigits ? chineseDateField(t.text, field, s.chineseDigits) : field;
            break;
        }
        default: break;
        }
    }
    return out;
}

bool conditionHolds(const Section &s, double v)
{
    if (s.op == u"<")
        return v < s.operand;
    if (s.op == u"<=" || s.op == u"=<")
        return v <= s.operand;
    if (s.op == u">")
        return v > s.operand;
    if (s.op == u">=" || s.op == u"=>")
        return v >= s.operand;
    if (s.op == u"=")
        return v == s.operand;
    if (s.op == u"<>")
        return v != s.operand;
    return false;
}

QString formatSection(const Section &s, double value, bool dropSign, bool date1904);

QString formatNumber(double value, const QString &code, bool date1904)
{
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return formatGeneral(value);
    QStringList raw = splitSections(code);
    QList<Section> sections;
    for (const QString &r : raw)
        sections.append(parseSection(r));
    // Pick the section.
    const Section *chosen = &sections[0];
    bool dropSign = false;
    bool anyCondition = std::any_of(sections.begin(), sections.end(), [](const Section &s) { return s.hasCondition; });
    if (anyCondition) {
        int found = -1;
        for (int k = 0; k < std::min<int>(sections.size(), 3); ++k) {
            if (sections[k].hasCondition && conditionHolds(sections[k], value)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            for (int k = 0; k < std::min<int>(sections.size(), 3); ++k) {
                if (!sections[k].hasCondition) {
                    found = k;
                    break;
                }
            }
        }
        if (found < 0)
            return QString(11, u'#');
        chosen = &sections[found];
        dropSign = found > 0 && value < 0;
    } else if (value < 0 && sections.size() >= 2 && !sections[1].tokens.isEmpty()) {
        chosen = &sections[1];
        dropSign = true;
    } else if (value < 0 && sections.size() >= 2) {
        return QString();
    } else if (value == 0 && sections.size() >= 3) {
        chosen = &sections[2];
    }
    const Section &s = *chosen;
    if (s.chineseDigits && !s.isDate) {
        // A section of nothing but the codes ([DBNum1][$-804]) reads as General.
        const bool bare = !s.hasDigits && !s.hasText
            && std::none_of(s.tokens.begin(), s.tokens.end(),
                            [](const Token &t) { return t.kind != Token::Literal || !t.text.isEmpty(); });
        const bool general = bare
            || std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &t) { return t.kind == Token::General; });
        Section plain = s;
        plain.chineseDigits = 0;
        if (!s.hasDigits && !general)
            return formatSection(plain, value, dropSign, date1904);
        if (bare)
            plain.tokens.append({Token::General, QString()});
        return withChineseDigits(formatSection(plain, value, dropSign, date1904), s.chineseDigits, general);
    }
    return formatSection(s, value, dropSign, date1904);
}

QString formatSection(const Section &s, double value, bool dropSign, bool date1904)
{
    if (s.isDate) {
        if (value < 0 || value > 2958465.999999)
            return QString(11, u'#');
        return formatDate(s, value, date1904);
    }
    double v = dropSign ? std::fabs(value) : value;
    bool general =
        std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &t) { return t.kind == Token::General; });
    QString body;
    if (general) {
        QString prefix, suffix;
        bool seen = false;
        for (const Token &t : s.tokens) {
            if (t.kind == Token::General)
                seen = true;
            else if (t.kind == Token::Literal)
                (seen ? suffix : prefix) += t.text;
        }
        return prefix + formatGeneral(v) + suffix;
    }
    if (!s.hasDigits) {
        QString out;
        for (const Token &t : s.tokens) {
            if (t.kind == Token::Literal)
                out += t.text;
            else if (t.kind == Token::Comma)
                out += u',';
            else if (t.kind == Token::Percent)
                out += u'%';
        }
        return (v < 0 ? u"-"_qs : QString()) + out;
    }
    bool exponent =
        std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &t) { return t.kind == Token::Exponent; });
    bool fraction =
        std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &t) { return t.kind == Token::Slash; });
    if (exponent)
        body = formatScientific(s, v);
    else if (fraction)
        body = formatFraction(s, v);
    else
        body = formatNumberTokens(s, v);
    // The sign: shown for negatives in the first section, unless the rounded result is zero.
    if (v < 0) {
        bool allZero = true;
        for (QChar c : body) {
            if (c.isDigit() && c != u'0')
                allZero = false;
        }
        if (!allZero)
            body.prepend(u'-');
    }
    return body;
}

QString formatText(const QString &text, const QString &code)
{
    QStringList raw = splitSections(code);
    const QString *sectionText = nullptr;
    if (raw.size() >= 4)
        sectionText = &raw[3];
    else {
        for (const QString &r : raw) {
            if (parseSection(r).hasText) {
                sectionText = &r;
                break;
            }
        }
    }
    if (!sectionText)
        return text;
    Section s = parseSection(*sectionText);
    QString out;
    for (const Token &t : s.tokens) {
        if (t.kind == Token::Text)
            out += text;
        else if (t.kind == Token::Literal)
            out += t.text;
        else if (t.kind == Token::Comma)
            out += u',';
    }
    return out;
}

} // namespace

QString NumberFormat::builtinCode(int id)
{
    return builtinCodes().value(id);
}

int NumberFormat::builtinId(const QString &code)
{
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> map;
        for (auto it = builtinCodes().begin(); it != builtinCodes().end(); ++it) {
            if (!map.contains(it.value()) || map.value(it.value()) > it.key())
                map.insert(it.value(), it.key());
        }
        return map;
    }();
    return ids.value(code, -1);
}

bool NumberFormat::isDateCode(const QString &code)
{
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return false;
    const QStringList sections = splitSections(code);
    Section first = parseSection(sections[0]);
    return first.isDate;
}

double NumberFormat::toSerial(const QDateTime &dateTime, bool date1904)
{
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    qint64 days = base.daysTo(dateTime.date());
    double fraction = double(dateTime.time().msecsSinceStartOfDay()) / 86400000.0;
    if (!date1904 && days < 61 && days > 0)
        days -= 1; // serials before 1900-03-01 count from 1899-12-31
    return double(days) + fraction;
}

QDateTime NumberFormat::fromSerial(double serial, bool date1904)
{
    qint64 days = qint64(std::floor(serial));
    qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    return QDateTime(base.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatCellText(const CellValue &value, const QString &code, bool date1904)
{
    CellValue v = value.resolved();
    switch (v.kind()) {
    case CellValue::Kind::Empty: return QString();
    case CellValue::Kind::Boolean: return v.booleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellValue::Kind::Error: return v.plainText();
    case CellValue::Kind::Text:
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link: return formatText(v.plainText(), code);
    case CellValue::Kind::Number:
    case CellValue::Kind::Date: return formatNumber(v.numberValue(), code, date1904);
    case CellValue::Kind::Formula: break;
    }
    return QString();
}

} // namespace tolvane
