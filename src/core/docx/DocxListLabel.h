#pragma once

#include <QString>

namespace tolvane {

// A list number written in a numbering format of WordprocessingML: "decimal" 3 → "3",
// "lowerLetter" 28 → "bb", "upperRoman" 4 → "IV", "chineseCounting" 12 → "十二",
// "decimalEnclosedCircle" 2 → "②", … Unknown formats write decimals; "none" writes nothing.
QString docxNumberText(int value, const QString &format);

// The label text of a bullet level: characters of symbol fonts (private-use code points, as
// written for Symbol and Wingdings) become the Unicode characters they show.
QString docxBulletText(const QString &text);

} // namespace tolvane
