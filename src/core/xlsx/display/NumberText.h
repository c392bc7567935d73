#pragma once

#include <QString>

namespace tolvane {

// The shortest decimal text that reads back as the same number, written the way spreadsheet
// scripts print numbers: plain digits from 1e-6 up to below 1e21 (1000000, 0.000001),
// exponent form outside (1e+21, 1.5e-7); "NaN", "Infinity" and "-Infinity" for the others.
QString shortestNumberText(double value);

} // namespace tolvane
