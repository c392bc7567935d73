/*
 * Turns rows of cells into tab-separated text, quoting only the cells whose content would
 * otherwise read back differently.
 */
#include "core/table/TabSeparatedText.h"

namespace tolvane {

namespace {

QString quotedIfNeeded(const QString &cell)
{
    const bool needsQuotes =
        cell.startsWith(u'"') || cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r');
    if (!needsQuotes)
        return cell;
    QString out = cell;
    // Example: the cell "x (leading quote) becomes ""x, then """x" once wrapped.
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

} // namespace

QString writeTabSeparated(const QList<QStringList> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells.append(quotedIfNeeded(cell));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

} // namespace tolvane
