#pragma once

#include <QString>

namespace tolvane {

// Formats a number the way a JavaScript engine turns a Number into a String: the shortest digits
// that read back exactly, plain notation from 1e-6 up to below 1e21 and exponent form outside it
// (0.3333333333333333, 1e+21, 1e-7); "NaN", "Infinity", "-Infinity"; negative zero gives "0".
QString formatJsNumber(double value);

} // namespace tolvane
