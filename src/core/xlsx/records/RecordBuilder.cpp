#include "core/xlsx/records/RecordBuilder.h"

#include <QHash>
#include <QSet>

namespace tolvane {

namespace {

// Titles made unique: the k-th repeat of a title t becomes t_k, skipping taken candidates.
class TitleSet {
public:
    QString add(const QString &text)
    {
        QString title = text;
        if (m_taken.contains(title)) {
            int k = m_nextSuffix.value(text, 1);
            do {
                title = text + u'_' + QString::number(k++);
            } while (m_taken.contains(title));
            m_nextSuffix.insert(text, k);
        }
        m_taken.insert(title);
        return title;
    }

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_nextSuffix;
};

} // namespace

RecordBuilder::RecordBuilder(int top, int bottom, int left, int right)
    : m_top(top), m_bottom(bottom), m_left(left > 0 ? left : 1), m_right(right), m_leftKnown(left > 0),
      m_topKnown(left > 0), m_emptyText(CellValue::text(QString()))
{
}

bool RecordBuilder::beginRow(int row)
{
    m_row = row;
    m_rowHasValue = false;
    m_current = RowValues();
    if (row < m_top || row > m_bottom)
        return false;
    m_inTitleRow = row == m_top;
    return true;
}

void RecordBuilder::cell(int column, int style, CellValue value, bool formula)
{
    if (column < m_left || column > m_right)
        return;
    if (!m_topKnown) {
        // Without a dimension the range starts at the first row that holds a cell.
        m_topKnown = true;
        m_top = m_row;
        m_inTitleRow = true;
    }
    if (m_smallestColumn == 0 || column < m_smallestColumn)
        m_smallestColumn = column;
    if (value.isEmpty() && !formula)
        return;
    m_lastValued = std::max(m_lastValued, column);
    if (m_inTitleRow) {
        m_titleCells.push_back({column, style, std::move(value)});
        return;
    }
    // The raw value: numbers (dates as their serial number), booleans and non-empty texts;
    // #NULL! is the empty value; anything else stays the empty text.
    bool keep = true;
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Boolean:
        break;
    case CellValue::Kind::Date:
    case CellValue::Kind::Text:
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link:
        keep = value.kind() == CellValue::Kind::Date || !value.plainText().isEmpty();
        break;
    case CellValue::Kind::Error:
        keep = value.plainText() == u"#NULL!";
        break;
    default:
        keep = false;  // a formula without a cached result
        break;
    }
    if (!keep)
        return;
    const qsizetype index = column - m_left;
    RowValues &row = m_current;
    // A long run of missing cells: keep only the values given from here on.
    constexpr qsizetype longGap = 64;
    if (!row.sparse && index - row.values.size() > longGap)
        makeSparse(row);
    CellValue *target;
    if (row.sparse) {
        row.positions.append(int(index));
        target = &row.values.emplace_back();
    } else {
        if (row.values.isEmpty())
            row.values.reserve(std::max(m_widthHint, index + 1));
        while (row.values.size() < index)
            row.values.append(m_emptyText);
        target = row.values.size() == index ? &row.values.emplace_back() : &row.values[index];
    }
    ++row.given;
    CellValue &slot = *target;
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Text:
        slot = std::move(value);
        m_rowHasValue = true;
        break;
    case CellValue::Kind::Date:
        slot = CellValue::number(value.numberValue());
        m_rowHasValue = true;
        break;
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link:
        slot = CellValue::text(value.plainText());
        m_rowHasValue = true;
        break;
    default:
        slot = CellValue();  // #NULL!
        break;
    }
}

void RecordBuilder::makeSparse(RowValues &row) const
{
    if (row.sparse)
        return;
    QList<CellValue> kept;
    QList<int> positions;
    kept.reserve(row.given + 1);
    positions.reserve(row.given + 1);
    for (qsizetype i = 0; i < row.values.size(); ++i) {
        // The filled-in empty texts are left out; a given empty text never reaches the row.
        const CellValue &v = row.values[i];
        if (v.kind() == CellValue::Kind::Text && v.plainText().isEmpty())
            continue;
        positions.append(int(i));
        kept.append(std::move(row.values[i]));
    }
    row.values = std::move(kept);
    row.positions = std::move(positions);
    row.sparse = true;
}

void RecordBuilder::endRow()
{
    if (!m_current.sparse)
        m_widthHint = std::max(m_widthHint, m_current.values.size());
    if (m_rowHasValue && !m_inTitleRow)
        m_rows.push_back(std::move(m_current));
    m_current = RowValues();
}

QList<TableRecord> RecordBuilder::finish(const Display &display)
{
    const int left = m_leftKnown ? m_left : m_smallestColumn;
    // Some producers declare the whole grid (A1:XFD1048576) and write formatted empty cells
    // out to the last column: columns after the last one that holds a value are left out,
    // so that such a sheet reads like its data.
    const int right = m_lastValued;
    if (left <= 0 || right < left)
        return {};
    const int width = right - left + 1;

    QStringList titles;
    titles.reserve(width);
    TitleSet unique;
    auto titleCell = m_titleCells.cbegin();
    for (int column = left; column <= right; ++column) {
        QString text;
        if (titleCell != m_titleCells.cend() && titleCell->column == column) {
            text = display(titleCell->value, titleCell->style);
            ++titleCell;
        }
        titles.append(unique.add(text.isEmpty() ? QStringLiteral("__EMPTY") : text));
    }

    QList<TableRecord> records;
    records.reserve(qsizetype(m_rows.size()));
    const qsizetype skip = left - m_left;  // leading columns of a range found without dimension
    for (RowValues &row : m_rows) {
        // A row keeps one value per title unless fewer than half of them were given.
        if (!row.sparse && row.given * 2 >= width) {
            QList<CellValue> &values = row.values;
            if (skip > 0)
                values.remove(0, std::min(skip, values.size()));
            if (values.size() < width)
                values.resize(width, m_emptyText);
            else if (values.size() > width)
                values.resize(width);
            records.append(TableRecord(titles, std::move(values)));
            continue;
        }
        makeSparse(row);
        QList<int> positions;
        QList<CellValue> values;
        positions.reserve(row.positions.size());
        values.reserve(row.values.size());
        for (qsizetype i = 0; i < row.positions.size(); ++i) {
            const qsizetype at = row.positions[i] - skip;
            if (at < 0 || at >= width)
                continue;
            positions.append(int(at));
            values.append(std::move(row.values[i]));
        }
        records.append(TableRecord(titles, std::move(positions), std::move(values)));
    }
    m_rows.clear();
    return records;
}

} // namespace tolvane
