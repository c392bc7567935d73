#include "core/table/SearchKey.h"

#include "core/pinyin/PinyinConverter.h"

namespace tolvane {

void appendSearchKey(QStringView value, QString &out, QString &full, QString &initials)
{
    if (value.isEmpty())
        return;
    full.resize(0);
    initials.resize(0);
    const qsizetype dot = value.indexOf(QChar(0x00B7));
    if (dot < 0) {
        PinyinConverter::appendReadings(value, full, initials);
    } else {
        // The reading text is the value without its first middle dot; both halves are read
        // as one text so that a word across the dot still counts.
        QString reading;
        reading.reserve(value.size() - 1);
        reading.append(value.left(dot));
        reading.append(value.mid(dot + 1));
        PinyinConverter::appendReadings(reading, full, initials);
    }
    out.reserve(out.size() + value.size() + full.size() + initials.size() + 2);
    out.append(value);
    out.append(u'|');
    out.append(full);
    out.append(u'|');
    out.append(initials);
}

QString buildSearchKey(QStringView value)
{
    QString out, full, initials;
    appendSearchKey(value, out, full, initials);
    return out;
}

QString applyKeyColumn(PastedTable &table, QStringView typedTitle)
{
    const QString keyColumn = typedTitle.isEmpty() ? kDefaultKeyColumn.toString() : typedTitle.toString();
    table.rebuildKeys(keyColumn);
    return keyColumn;
}

std::vector<qsizetype> filterRowsByKey(const PastedTable &table, QStringView query)
{
    std::vector<qsizetype> out;
    const qsizetype rowCount = qsizetype(table.rows.size());
    if (query.isEmpty()) {
        out.reserve(size_t(rowCount));
        for (qsizetype i = 0; i < rowCount; ++i)
            out.push_back(i);
        return out;
    }
    // One scan over all keys at once: find the query's first character (a vectorised search),
    // then compare the rest. A match that runs past the end of its row's key is no match, and
    // neither is any later one in that row, so the scan goes on at the next row.
    const QStringView all(table.keyText());
    const qsizetype keyed = std::min(rowCount, table.keyedRowCount());
    const QChar first = query.front();
    const QStringView rest = query.mid(1);
    qsizetype row = 0;
    qsizetype from = 0;
    while (row < keyed) {
        const qsizetype hit = all.indexOf(first, from);
        if (hit < 0)
            break;
        if (!all.mid(hit + 1).startsWith(rest)) {
            from = hit + 1;
            continue;
        }
        while (row < keyed && table.keyEnd(row) <= hit)
            ++row;
        if (row >= keyed)
            break;
        if (hit + query.size() <= table.keyEnd(row))
            out.push_back(row);
        ++row;
        if (row >= keyed)
            break;
        from = table.keyStart(row);
    }
    return out;
}

QList<KeySuggestion> keySuggestions(const PastedTable &table, QStringView keyColumn, QStringView typed)
{
    if (typed.isEmpty())
        return {};
    return keySuggestions(table, keyColumn, filterRowsByKey(table, typed));
}

QList<KeySuggestion> keySuggestions(const PastedTable &table, QStringView keyColumn,
                                    const std::vector<qsizetype> &matchingRows)
{
    QList<KeySuggestion> out;
    out.reserve(qsizetype(matchingRows.size()));
    const qsizetype column = table.columnIndex(keyColumn);
    for (qsizetype row : matchingRows) {
        if (row < 0 || row >= qsizetype(table.rows.size()))
            continue;
        const QString value = table.rows[size_t(row)].cellOrEmpty(column).toString();
        out.append({value, value});
    }
    return out;
}

} // namespace tolvane
