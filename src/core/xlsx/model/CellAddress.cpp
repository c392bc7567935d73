/*
 * Converts between A1-style text and 1-based row and column numbers, reading letters as base 26
 * with no zero digit: A = 1, Z = 26, AA = 27.
 */
#include "core/xlsx/model/CellAddress.h"

namespace tolvane {

std::optional<CellAddress> CellAddress::parse(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'$')
        ++i;
    int column = 0;
    qsizetype letters = 0;
    while (i < n) {
        char16_t ch = text[i].unicode();
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - 32);
        if (ch < u'A' || ch > u'Z')
            break;
        // "$ab$12" reads a = 1, then 1·26 + 2 = 28, and row 12; a fourth letter is rejected at
        // once.
        column = column * 26 + (ch - u'A' + 1);
        ++letters;
        ++i;
        if (letters > 3)
            return std::nullopt;
    }
    if (letters == 0 || column > maxColumn)
        return std::nullopt;
    if (i < n && text[i] == u'$')
        ++i;
    qint64 row = 0;
    qsizetype digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        row = row * 10 + (text[i].unicode() - u'0');
        ++digits;
        ++i;
        // Checked per digit, so a long run of digits stops before the row can overflow.
        if (row > maxRow)
            return std::nullopt;
    }
    if (digits == 0 || i != n || row < 1)
        return std::nullopt;
    return CellAddress{int(row), column};
}

QString CellAddress::columnName(int column)
{
    QString name;
    while (column > 0) {
        // Subtracting 1 first gives the no-zero base: 28 gives rem 1 ("B"), then column 1 gives
        // rem 0 ("A"), so "AB"; 0 or less gives "".
        int rem = (column - 1) % 26;
        name.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

int CellAddress::columnNumber(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (QChar c : letters) {
        char16_t ch = c.unicode();
        if (ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - 32);
        if (ch < u'A' || ch > u'Z')
            return 0;
        column = column * 26 + (ch - u'A' + 1);
    }
    return column <= maxColumn ? column : 0;
}

QString CellAddress::toString() const
{
    return columnName(column) + QString::number(row);
}

} // namespace tolvane
