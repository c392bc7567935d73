/*
 * Turns a double into the shortest text that reads back to it. It reads the digits and exponent
 * from to_chars' scientific form, then picks plain, fraction, small-fraction or exponent layout by
 * where the decimal point falls.
 */
#include "core/xlsx/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tolvane {

QString shortestNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the value, and the decimal exponent.
    char buf[64];
    // The digits are taken from the magnitude; the sign is added separately when out is started.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    // atoi accepts the sign, so "e+21" gives 21 and "e-07" gives -7.
    const int exponent = std::atoi(text.c_str() + e + 1);
    const int k = int(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first n digits
    std::string out = value < 0 ? "-" : "";
    // 1e21 has n=22, so it falls through to exponent form, "1e+21".
    if (k <= n && n <= 21) {
        out += digits + std::string(size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // 0.5 has digits "5" and n=0, giving "0." followed by "5".
        out += "0." + std::string(size_t(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.c_str(), qsizetype(out.size()));
}

} // namespace tolvane
