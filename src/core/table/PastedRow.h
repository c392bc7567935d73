#pragma once

#include <QStringList>
#include <QStringView>
#include <memory>

namespace tolvane {

// One data line of a pasted table: its cells in column order and its surplus cells (the cells
// past the last column, "__parsed_extra"). A row has fewer cells than the table has columns
// when the line had fewer: the columns past its end have no entry (and show empty). The texts
// sit back to back in one block with their end positions, so that a large paste costs little
// more per cell than its text.
class PastedRow {
public:
    // A row without cells.
    PastedRow() = default;
    // A row with these cells and surplus cells.
    explicit PastedRow(const QStringList &cells, const QStringList &extra = {});
    // A row from texts laid back to back in `text`, each ending at the next of `ends`; the first
    // `cellCount` are cells, the rest surplus cells.
    PastedRow(QStringView text, const qsizetype *ends, qsizetype count, qsizetype cellCount);
    PastedRow(const PastedRow &other);
    PastedRow &operator=(const PastedRow &other);
    PastedRow(PastedRow &&) noexcept = default;
    PastedRow &operator=(PastedRow &&) noexcept = default;

    // Number of cells (without the surplus ones).
    qsizetype cellCount() const { return m_block ? qsizetype(m_block[0]) : 0; }
    // Number of surplus cells.
    qsizetype extraCount() const { return m_block ? qsizetype(m_block[1]) : 0; }
    // The text of cell `index` (0 <= index < cellCount()).
    QStringView cell(qsizetype index) const { return piece(index); }
    // The text of cell `index`, or nothing when the row has no such cell.
    QStringView cellOrEmpty(qsizetype index) const { return index >= 0 && index < cellCount() ? piece(index) : QStringView(); }
    // The text of surplus cell `index` (0 <= index < extraCount()).
    QStringView extraCell(qsizetype index) const { return piece(cellCount() + index); }
    // The cells as a list.
    QStringList cells() const;
    // The surplus cells as a list.
    QStringList extra() const;
    // Replaces the text of cell `index` (0 <= index < cellCount()).
    void setCell(qsizetype index, QStringView text);

    // Same cells and surplus cells.
    bool operator==(const PastedRow &other) const;

private:
    // Block layout: cell count, surplus count, the end of each text (in UTF-16 units), then the
    // texts as UTF-16.
    QStringView piece(qsizetype index) const;
    qsizetype blockWords() const;
    std::unique_ptr<quint32[]> m_block;
};

} // namespace tolvane
