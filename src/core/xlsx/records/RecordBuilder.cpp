#include "core/xlsx/records/RecordBuilder.h"

#include "core/text/JsonWriter.h"
#include "core/xlsx/records/RecordsJson.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <limits>
#include <new>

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

// Sets `slot` to what a record keeps for a cell value that it keeps: numbers, booleans and
// texts as they are, a date as its serial number, a rich text or link as its plain text,
// #NULL! as the empty value.
void setRecordValue(CellValue &slot, CellValue &&value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Text: slot = std::move(value); return;
    case CellValue::Kind::Date: slot = CellValue::number(value.numberValue()); return;
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link: slot = CellValue::text(value.plainText()); return;
    default: slot = CellValue(); return;
    }
}

// Writes what setRecordValue keeps as writeRecordValueJson writes it: a date is written as
// its number, a rich text or link as its plain text, so only #NULL! needs a word of its own.
void writeKeptValueJson(JsonWriter &out, const CellValue &value)
{
    if (value.kind() == CellValue::Kind::Error)
        out.raw("null");
    else
        writeRecordValueJson(out, value);
}

quint32 narrow(qsizetype n)
{
    if (n < 0 || n > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::bad_alloc();
    return quint32(n);
}

quint32 load32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// The JSON texts of the kept rows' values, back to back in blocks that are filled in turn and
// never moved, so that memory grows by what the rows hold and nothing is copied twice. Each
// value's text is followed by a zero byte, which JSON text never holds. A row is a word with
// its number of values n (the top bit set when the values are not in the first n columns),
// a word with the length of its texts, for such a row n words with the positions (columns
// from the left one), then the texts.
struct RecordBuilder::JsonRows {
    static constexpr size_t blockSize = size_t(1) << 20;
    static constexpr quint32 sparseRow = quint32(1) << 31;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<size_t> used; // bytes filled in each block
    size_t room = 0;          // bytes left in the last block
    // The row being read.
    std::vector<quint32> positions;
    JsonWriter text;

    void clearRow()
    {
        positions.clear();
        text.clear();
    }

    void add(qsizetype position, const CellValue &value)
    {
        positions.push_back(narrow(position));
        writeKeptValueJson(text, value);
        text.raw('\0');
    }

    void addText(qsizetype position, QStringView value)
    {
        positions.push_back(narrow(position));
        text.string(value);
        text.raw('\0');
    }

    void keepRow()
    {
        const QByteArrayView bytes = text.text();
        const size_t n = positions.size();
        // Values strictly to the right of each other that end in column n - 1 fill the first n.
        const bool dense = n > 0 && positions.back() == n - 1;
        const size_t size = sizeof(quint32) * (2 + (dense ? 0 : n)) + size_t(bytes.size());
        if (n >= sparseRow)
            throw std::bad_alloc();
        if (size > room) {
            const size_t block = std::max(blockSize, size);
            blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
            used.push_back(0);
            room = block;
        }
        char *p = blocks.back().get() + used.back();
        const quint32 head[2] = {quint32(n) | (dense ? 0 : sparseRow), narrow(bytes.size())};
        std::memcpy(p, head, sizeof head);
        p += sizeof head;
        if (!dense) {
            std::memcpy(p, positions.data(), n * sizeof(quint32));
            p += n * sizeof(quint32);
        }
        if (!bytes.isEmpty())
            std::memcpy(p, bytes.data(), size_t(bytes.size()));
        used.back() += size;
        room -= size;
    }
};

RecordBuilder::RecordBuilder(int top, int bottom, int left, int right, Keep keep)
    : m_top(top), m_bottom(bottom), m_left(left > 0 ? left : 1), m_right(right), m_leftKnown(left > 0),
      m_topKnown(left > 0), m_emptyText(CellValue::text(QString()))
{
    if (keep == Keep::Json)
        m_json = std::make_unique<JsonRows>();
}

RecordBuilder::RecordBuilder(RecordBuilder &&) noexcept = default;
RecordBuilder &RecordBuilder::operator=(RecordBuilder &&) noexcept = default;
RecordBuilder::~RecordBuilder() = default;

bool RecordBuilder::beginRow(int row)
{
    m_row = row;
    m_rowHasValue = false;
    m_current = RowValues();
    if (m_json)
        m_json->clearRow();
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
    case CellValue::Kind::Boolean: break;
    case CellValue::Kind::Date:
    case CellValue::Kind::Text:
    case CellValue::Kind::RichText:
    case CellValue::Kind::Link: keep = value.kind() == CellValue::Kind::Date || !value.plainText().isEmpty(); break;
    case CellValue::Kind::Error: keep = value.plainText() == u"#NULL!"; break;
    default:
        keep = false; // a formula without a cached result
        break;
    }
    if (!keep)
        return;
    if (value.kind() != CellValue::Kind::Error)
        m_rowHasValue = true; // #NULL! alone makes no record
    const qsizetype index = column - m_left;
    if (m_json) {
        m_json->add(index, value);
        return;
    }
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
    setRecordValue(*target, std::move(value));
}

void RecordBuilder::cellText(int column, int style, QStringView text, bool formula)
{
    // Outside the rows of values (the title row, or a range whose first row is not found
    // yet) the text is a value like any other.
    if (!m_json || !m_topKnown || m_inTitleRow) {
        cell(column, style, CellValue::text(text.toString()), formula);
        return;
    }
    // What cell() does with a text: it counts for its column even when empty, and is kept
    // when it is not.
    if (column < m_left || column > m_right)
        return;
    if (m_smallestColumn == 0 || column < m_smallestColumn)
        m_smallestColumn = column;
    m_lastValued = std::max(m_lastValued, column);
    if (text.isEmpty())
        return;
    m_rowHasValue = true;
    m_json->addText(column - m_left, text);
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
    if (m_json) {
        if (m_rowHasValue && !m_inTitleRow)
            m_json->keepRow();
        m_json->clearRow();
        return;
    }
    if (!m_current.sparse)
        m_widthHint = std::max(m_widthHint, m_current.values.size());
    if (m_rowHasValue && !m_inTitleRow)
        m_rows.push_back(std::move(m_current));
    m_current = RowValues();
}

std::optional<RecordBuilder::Columns> RecordBuilder::columns() const
{
    Columns c;
    c.left = m_leftKnown ? m_left : m_smallestColumn;
    // Some producers declare the whole grid (A1:XFD1048576) and write formatted empty cells
    // out to the last column: columns after the last one that holds a value are left out,
    // so that such a sheet reads like its data.
    c.right = m_lastValued;
    if (c.left <= 0 || c.right < c.left)
        return std::nullopt;
    c.skip = c.left - m_left;
    return c;
}

QStringList RecordBuilder::titles(const Columns &columns, const Display &display) const
{
    QStringList titles;
    titles.reserve(columns.width());
    TitleSet unique;
    auto titleCell = m_titleCells.cbegin();
    for (int column = columns.left; column <= columns.right; ++column) {
        QString text;
        if (titleCell != m_titleCells.cend() && titleCell->column == column) {
            text = display(titleCell->value, titleCell->style);
            ++titleCell;
        }
        titles.append(unique.add(text.isEmpty() ? QStringLiteral("__EMPTY") : text));
    }
    return titles;
}

QList<TableRecord> RecordBuilder::finish(const Display &display)
{
    const std::optional<Columns> columns = this->columns();
    if (!columns)
        return {};
    const qsizetype width = columns->width();
    const QStringList titles = this->titles(*columns, display);

    QList<TableRecord> records;
    records.reserve(qsizetype(m_rows.size()));
    const qsizetype skip = columns->skip;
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

void RecordBuilder::finishJson(const Display &display, JsonWriter &out)
{
    const std::optional<Columns> columns = this->columns();
    qsizetype count = 0;
    if (columns && m_json) {
        const qsizetype width = columns->width();
        const QList<QByteArray> keys = recordKeysJson(titles(*columns, display));
        for (size_t b = 0; b < m_json->blocks.size(); ++b) {
            const char *p = m_json->blocks[b].get();
            const char *const blockEnd = p + m_json->used[b];
            while (p < blockEnd) {
                const quint32 head = load32(p);
                const qsizetype n = qsizetype(head & ~JsonRows::sparseRow);
                const bool dense = !(head & JsonRows::sparseRow);
                const char *positions = p + 2 * sizeof(quint32);
                const char *text = dense ? positions : positions + n * sizeof(quint32);
                const char *const textEnd = text + load32(p + sizeof(quint32));
                p = textEnd;
                // The values in turn: the next one's column (from the first of the records)
                // and where its text starts.
                qsizetype next = 0;
                auto columnOf = [&](qsizetype i) {
                    return (dense ? i : qsizetype(load32(positions + i * sizeof(quint32)))) - columns->skip;
                };
                auto skipValue = [&] {
                    text = static_cast<const char *>(std::memchr(text, '\0', size_t(textEnd - text))) + 1;
                    ++next;
                };
                beginRecordJson(out, count++);
                for (qsizetype column = 0; column < width; ++column) {
                    if (column > 0)
                        out.raw(',');
                    out.raw(std::string_view(keys[column].constData(), size_t(keys[column].size())));
                    // Values left of the columns (none, as the columns are found) are passed by.
                    while (next < n && columnOf(next) < column)
                        skipValue();
                    if (next < n && columnOf(next) == column) {
                        const char *start = text;
                        skipValue();
                        out.raw(std::string_view(start, size_t(text - 1 - start)));
                    } else {
                        out.raw("\"\""); // a missing cell
                    }
                }
                out.raw('}');
            }
        }
    }
    m_json.reset();
    endRecordsJson(out, count);
}

} // namespace tolvane
