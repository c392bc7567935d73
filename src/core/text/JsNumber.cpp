/*
 * Writes a double in JavaScript's number-to-string form. Special values and whole numbers below
 * 2^53 are written directly. Every other value takes its shortest round-trip digits from to_chars
 * in scientific form, which are split into a digit run and an exponent and laid out in one of four
 * forms.
 */
#include "core/text/JsNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvane {

namespace {

// Appends a literal and gives the position after it.
char *put(char *out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

qsizetype writeJsNumber(double value, char *out)
{
    char *const start = out;
    if (std::isnan(value))
        return put(out, "NaN") - start;
    if (std::isinf(value))
        return put(out, value > 0 ? std::string_view("Infinity") : std::string_view("-Infinity")) - start;
    if (value == 0)
        return put(out, "0") - start;
    // Whole numbers that a 64-bit integer holds exactly print as that integer.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value))
        return std::to_chars(out, out + jsNumberMaxLength, std::int64_t(value)).ptr - start;

    // Shortest round-trip digits in scientific form: "-d.ddde±x".
    char sci[48];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const std::string_view text(sci, size_t(res.ptr - sci));
    const bool negative = text.front() == '-';
    const size_t ePos = text.find('e');
    char digits[24];
    int k = 0;
    // Sign, point and exponent are dropped: "-1.25e-07" gives digits "125", k=3.
    for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
        if (c != '.')
            digits[k++] = c;
    }
    int exponent = 0;
    // from_chars rejects a leading '+', so it is skipped; a '-' is kept and makes the exponent
    // negative.
    std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const int n = exponent + 1; // the decimal point sits after n digits
    const std::string_view all(digits, size_t(k));

    if (negative)
        *out++ = '-';
    // Whole number: all digits, then n-k zeros.
    if (k <= n && n <= 21) {
        out = put(out, all);
        std::memset(out, '0', size_t(n - k));
        out += n - k;
    } else if (0 < n && n <= 21) {
        out = put(out, all.substr(0, size_t(n)));
        *out++ = '.';
        out = put(out, all.substr(size_t(n)));
    } else if (-6 < n && n <= 0) {
        out = put(out, "0.");
        std::memset(out, '0', size_t(-n));
        out += -n;
        out = put(out, all);
    } else {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            out = put(out, all.substr(1));
        }
        *out++ = 'e';
        *out++ = n - 1 >= 0 ? '+' : '-';
        out = std::to_chars(out, start + jsNumberMaxLength, std::abs(n - 1)).ptr;
    }
    return out - start;
}

QString formatJsNumber(double value)
{
    char buffer[jsNumberMaxLength];
    // The text is ASCII, so Latin-1 reads it unchanged.
    return QString::fromLatin1(buffer, writeJsNumber(value, buffer));
}

} // namespace tolvane
