#pragma once

#include <QStringList>
#include <QStringView>
#include <memory>
#include <utility>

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
    // Memory that rows made one after another are laid in, a megabyte at a time, so that a
    // large paste costs an allocation per megabyte rather than one per row. Each row keeps the
    // piece it lies in alive; the store itself may go before its rows.
    class Store {
    public:
        // Room for `words` words, and the piece that holds it.
        quint32 *allocate(qsizetype words, std::shared_ptr<const quint32[]> &owner);

    private:
        std::shared_ptr<quint32[]> m_piece;
        qsizetype m_used = 0;
        qsizetype m_size = 0;
    };

    // A row from texts laid back to back in `text`, each ending at the next of `ends`; the first
    // `cellCount` are cells, the rest surplus cells. Its memory comes from `store` when given.
    PastedRow(QStringView text, const qsizetype *ends, qsizetype count, qsizetype cellCount, Store *store = nullptr);
    // Rows never change their texts in place (setCell makes new ones), so copies share them.
    PastedRow(const PastedRow &other) = default;
    PastedRow &operator=(const PastedRow &other) = default;
    // A row moved from is a row without cells.
    PastedRow(PastedRow &&other) noexcept
        : m_owner(std::move(other.m_owner)), m_block(std::exchange(other.m_block, nullptr))
    {}
    PastedRow &operator=(PastedRow &&other) noexcept
    {
        m_owner = std::move(other.m_owner);
        m_block = std::exchange(other.m_block, nullptr);
        return *this;
    }

    // Number of cells (without the surplus ones).
    qsizetype cellCount() const { return m_block ? qsizetype(m_block[0]) : 0; }
    // Number of surplus cells.
    qsizetype extraCount() const { return m_block ? qsizetype(m_block[1]) : 0; }
    // The text of cell `index` (0 <= index < cellCount()).
    QStringView cell(qsizetype index) const { return piece(index); }
    // The text of cell `index`, or nothing when the row has no such cell.
    QStringView cellOrEmpty(qsizetype index) const
    {
        return index >= 0 && index < cellCount() ? piece(index) : QStringView();
    }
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
    std::shared_ptr<const quint32[]> m_owner; // the memory that holds the block
    const quint32 *m_block = nullptr;
};

} // namespace tolvane
