#pragma once

#include <QString>

namespace tolvane {

// Room enough for any text writeJsNumber writes.
inline constexpr qsizetype jsNumberMaxLength = 40;

// Formats a number the way a JavaScript engine turns a Number into a String: the shortest digits
// that read back exactly, plain notation from 1e-6 up to below 1e21 and exponent form outside it
// (0.3333333333333333, 1e+21, 1e-7); "NaN", "Infinity", "-Infinity"; negative zero gives "0".
QString formatJsNumber(double value);
// The same text written as ASCII into `out` (room for jsNumberMaxLength characters); gives its
// length. For writers of large outputs, without a string per number.
qsizetype writeJsNumber(double value, char *out);

} // namespace tolvane
