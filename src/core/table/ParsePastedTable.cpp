#include "core/table/ParsePastedTable.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tolvane {

namespace {

constexpr qsizetype kLineBreakSample = 1048576;

// Text gathered piece by piece into a buffer that keeps its room from line to line; a piece
// costs a copy and no call into a string class.
class TextBuffer {
public:
    void append(QStringView piece)
    {
        const qsizetype n = piece.size();
        reserveMore(n);
        if (n > 0)
            std::memcpy(m_data.get() + m_size, piece.utf16(), size_t(n) * sizeof(char16_t));
        m_size += n;
    }
    void append(char16_t c)
    {
        reserveMore(1);
        m_data[size_t(m_size++)] = c;
    }
    // Drops the text past `size` (never more than the text).
    void resize(qsizetype size) { m_size = size; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QStringView view() const { return QStringView(m_data.get(), m_size); }

private:
    void reserveMore(qsizetype n)
    {
        if (m_capacity - m_size >= n)
            return;
        const qsizetype capacity = std::max({m_size + n, m_capacity * 2, qsizetype(256)});
        std::unique_ptr<char16_t[]> data(new char16_t[size_t(capacity)]);
        if (m_size > 0)
            std::memcpy(data.get(), m_data.get(), size_t(m_size) * sizeof(char16_t));
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// The cells of one line, back to back in one buffer that is reused from line to line.
struct LineCells {
    TextBuffer text;
    std::vector<qsizetype> ends;

    void clear()
    {
        text.resize(0);
        ends.clear();
    }
    void append(QStringView cell)
    {
        text.append(cell);
        ends.push_back(text.size());
    }
    qsizetype size() const { return qsizetype(ends.size()); }
    QStringView at(qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : ends[size_t(i - 1)];
        return text.view().mid(start, ends[size_t(i)] - start);
    }
    QStringList toList() const
    {
        QStringList out;
        out.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            out.append(at(i).toString());
        return out;
    }
};

// Reads the cells of a text one line at a time.
class LineReader {
public:
    LineReader(QStringView text, QStringView lineBreak) : m_text(text), m_lineBreak(lineBreak) {}

    bool atEnd() const { return m_done; }

    // Reads the next line's cells into `cells`.
    void readLine(LineCells &cells)
    {
        cells.clear();
        for (;;) {
            if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                if (!readQuoted(cells))
                    return; // unclosed: the cell took the rest of the text
            } else {
                readPlain(cells);
            }
            if (m_pos >= m_text.size()) {
                m_done = true;
                return;
            }
            if (m_text[m_pos] == u'\t') {
                ++m_pos;
                continue;
            }
            m_pos += m_lineBreak.size(); // at a line break
            return;
        }
    }

private:
    bool lineBreakAt(qsizetype i) const
    {
        if (m_lineBreak.size() == 1)
            return m_text[i] == m_lineBreak[0];
        return m_text[i] == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n';
    }

    // A cell up to the next tab or line break; quotes in it are ordinary characters.
    void readPlain(LineCells &cells)
    {
        const qsizetype start = m_pos;
        const qsizetype n = m_text.size();
        const QChar *data = m_text.data();
        qsizetype i = start;
        // Stop at a tab or at the line break's first character; a CR that does not start a
        // CR LF break in a CR LF text is part of the cell.
        const char16_t lb = m_lineBreak[0].unicode();
        for (;;) {
            while (i < n && data[i].unicode() != u'\t' && data[i].unicode() != lb)
                ++i;
            if (i < n && data[i].unicode() == lb && !lineBreakAt(i)) {
                ++i;
                continue;
            }
            break;
        }
        cells.append(m_text.mid(start, i - start));
        m_pos = i;
    }

    // A cell that starts with a double quote. It closes at the first quote followed, after white
    // space only, by a tab, a line break or the end; "" inside stands for one quote and any other
    // quote is ordinary. Returns false when it never closes: then it takes the rest of the text
    // after its opening quote, as it stands (doubled quotes stay doubled).
    bool readQuoted(LineCells &cells)
    {
        const qsizetype open = m_pos;
        const qsizetype n = m_text.size();
        const qsizetype valueStart = cells.text.size();
        qsizetype from = open + 1;
        for (;;) {
            const qsizetype q = m_text.indexOf(u'"', from);
            if (q < 0) {
                cells.text.resize(valueStart);
                cells.append(m_text.mid(open + 1));
                m_pos = n;
                m_done = true;
                return false;
            }
            cells.text.append(m_text.mid(from, q - from));
            if (q + 1 < n && m_text[q + 1] == u'"') {
                cells.text.append(u'"');
                from = q + 2;
                continue;
            }
            qsizetype r = q + 1;
            while (r < n && m_text[r] != u'\t' && !lineBreakAt(r) && m_text[r].isSpace())
                ++r;
            if (r >= n || m_text[r] == u'\t' || lineBreakAt(r)) {
                cells.ends.push_back(cells.text.size());
                m_pos = r;
                return true;
            }
            cells.text.append(u'"');
            from = q + 1;
        }
    }

    QStringView m_text;
    QStringView m_lineBreak;
    qsizetype m_pos = 0;
    bool m_done = false;
};

bool isEmptyLine(const LineCells &cells)
{
    return cells.size() == 1 && cells.text.isEmpty();
}

} // namespace

QStringView detectLineBreak(QStringView text)
{
    const QStringView sample = text.left(kLineBreakSample);
    // Walk the sample as if every span from a double quote to the next one were cut out, wherever
    // the quotes stand, noting what matters: the first LF and CR, and for every CR whether a LF
    // follows it. A last quote without a partner cuts nothing.
    const qsizetype quotes = sample.count(u'"');
    const qsizetype unpaired = quotes % 2 == 1 ? sample.lastIndexOf(u'"') : -1;
    qsizetype firstLf = -1, firstCr = -1, crCount = 0, crThenLf = 0;
    bool inQuotes = false;
    // A piece after a CR "begins with LF" when the next character outside quotes is a LF.
    bool afterCr = false;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const QChar c = sample[i];
        if (c == u'"' && i != unpaired) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (afterCr) {
            if (c == u'\n')
                ++crThenLf;
            afterCr = false;
        }
        if (c == u'\n' && firstLf < 0)
            firstLf = i;
        if (c == u'\r') {
            if (firstCr < 0)
                firstCr = i;
            ++crCount;
            afterCr = true;
        }
    }
    if (crCount == 0 || (firstLf >= 0 && firstLf < firstCr))
        return u"\n";
    const qsizetype pieces = crCount + 1;
    return 2 * crThenLf >= pieces ? QStringView(u"\r\n") : QStringView(u"\r");
}

QStringList makeTitlesUnique(const QStringList &titles)
{
    QStringList out;
    out.reserve(titles.size());
    QHash<QString, int> seen;
    QSet<QString> taken;
    for (const QString &title : titles) {
        const int earlier = seen.value(title, 0);
        seen.insert(title, earlier + 1);
        QString name = title;
        if (earlier > 0)
            name += u'_' + QString::number(earlier);
        while (taken.contains(name))
            name += u'_' + QString::number(earlier);
        taken.insert(name);
        out.append(name);
    }
    return out;
}

PastedTable parsePastedTable(QStringView text, QStringView keyColumn, bool skipEmptyLines)
{
    PastedTable table;
    if (text.isEmpty())
        return table;
    const QStringView lineBreak = detectLineBreak(text);

    // Duplicate titles are renamed on the text's first line as split at every tab, before the
    // cells are read.
    QString renamed;
    QStringView source = text;
    {
        qsizetype end = text.indexOf(lineBreak);
        if (end < 0)
            end = text.size();
        const QStringList titles = text.left(end).toString().split(u'\t');
        const QStringList unique = makeTitlesUnique(titles);
        if (unique != titles) {
            renamed = unique.join(u'\t');
            renamed.append(text.mid(end));
            source = renamed;
        }
    }

    LineReader reader(source, lineBreak);
    LineCells cells;
    PastedRow::Store store;
    bool haveHeader = false;
    {
        // One row at most per line break (a plain count, which the compiler turns into wide steps).
        const char16_t last = lineBreak[lineBreak.size() - 1].unicode();
        const char16_t *p = source.utf16();
        size_t breaks = 0;
        for (qsizetype i = 0; i < source.size(); ++i)
            breaks += p[i] == last;
        table.rows.reserve(breaks + 1);
    }
    while (!reader.atEnd()) {
        reader.readLine(cells);
        if (skipEmptyLines && isEmptyLine(cells))
            continue;
        if (!haveHeader) {
            // The renaming above misses duplicates that quoting or skipped leading lines bring;
            // rename those too so that no column hides another.
            table.columns = makeTitlesUnique(cells.toList());
            haveHeader = true;
            continue;
        }
        const qsizetype columnCount = table.columns.size();
        table.rows.emplace_back(cells.text.view(), cells.ends.data(), cells.size(), std::min(cells.size(), columnCount),
                                &store);
    }
    table.rows.shrink_to_fit();
    table.rebuildKeys(keyColumn);
    return table;
}

} // namespace tolvane
