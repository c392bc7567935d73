#include "core/xlsx/model/FormulaText.h"

#include "core/xlsx/model/CellAddress.h"

namespace tolvane {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}
} // namespace

QString translateFormula(const QString &formula, int rows, int columns)
{
    if (rows == 0 && columns == 0)
        return formula;
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = formula[i];
        if (c == u'"') {
            qsizetype end = i + 1;
            while (end < n) {
                if (formula[end] == u'"') {
                    if (end + 1 < n && formula[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += QStringView(formula).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        if (c == u'\'') {
            qsizetype end = formula.indexOf(u'\'', i + 1);
            while (end >= 0 && end + 1 < n && formula[end + 1] == u'\'')
                end = formula.indexOf(u'\'', end + 2);
            if (end < 0)
                end = n - 1;
            out += QStringView(formula).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        bool boundary = i == 0 || !isNameChar(formula[i - 1]);
        if (boundary && (c == u'$' || c.isLetter())) {
            qsizetype j = i;
            bool colAbs = false, rowAbs = false;
            if (formula[j] == u'$') {
                colAbs = true;
                ++j;
            }
            qsizetype letterStart = j;
            while (j < n && j - letterStart < 4 && ((formula[j] >= u'A' && formula[j] <= u'Z') || (formula[j] >= u'a' && formula[j] <= u'z')))
                ++j;
            qsizetype letters = j - letterStart;
            if (j < n && formula[j] == u'$') {
                rowAbs = true;
                ++j;
            }
            qsizetype digitStart = j;
            while (j < n && formula[j].isDigit())
                ++j;
            qsizetype digits = j - digitStart;
            bool endOk = j >= n || (!isNameChar(formula[j]) && formula[j] != u'(' && formula[j] != u'!');
            if (letters >= 1 && letters <= 3 && digits >= 1 && endOk) {
                int column = CellAddress::columnNumber(QStringView(formula).mid(letterStart, letters));
                bool ok = false;
                int row = QStringView(formula).mid(digitStart, digits).toInt(&ok);
                if (column > 0 && ok) {
                    int newColumn = colAbs ? column : column + columns;
                    int newRow = rowAbs ? row : row + rows;
                    if (newColumn < 1 || newColumn > CellAddress::maxColumn || newRow < 1 || newRow > CellAddress::maxRow) {
                        out += QStringLiteral("#REF!");
                    } else {
                        out += (colAbs ? QStringLiteral("$") : QString()) + CellAddress::columnName(newColumn)
                            + (rowAbs ? QStringLiteral("$") : QString()) + QString::number(newRow);
                    }
                    i = j;
                    continue;
                }
            }
            // Not a reference: copy the whole name.
            qsizetype k = i;
            while (k < n && (isNameChar(formula[k]) || formula[k] == u'$'))
                ++k;
            out += QStringView(formula).mid(i, std::max<qsizetype>(k - i, 1));
            i = std::max(k, i + 1);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace tolvane
