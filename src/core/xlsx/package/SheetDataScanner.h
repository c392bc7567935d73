#pragma once

#include "core/xlsx/package/CellDecoding.h"
#include "core/xlsx/package/RowPieces.h"
#include "core/xlsx/package/TextCollector.h"
#include "core/xml/XmlScanner.h"

#include <QString>
#include <cstring>
#include <string_view>

namespace tolvane {

// What a consumer of a sheet scan says about a row or cell it has been shown the start of.
enum class SheetStep {
    Read,   // read it
    Skip,   // a cell: pass over its content (no endCell); a row: not used
    Stop,   // a row: read no more rows (the rest of the sheet data is passed over)
    GiveUp, // the part is left to the full reader
};

// The parts of the cell being read, as the scan gathers them for the consumer's endCell.
// Pointers and views point into the scanned bytes (the current piece).
struct ScannedCell {
    // The <v> element: present() when met, its direct character data (only then).
    TextCollector value;
    // The <f> element: met, its direct character data, its bytes [formulaBegin, formulaEnd)
    // (formulaEnd is null unless it closed in this cell).
    bool formula = false;
    TextCollector formulaText;
    const char *formulaBegin = nullptr, *formulaEnd = nullptr;
    // The <is> element: met, its bytes [inlineBegin, inlineEnd) (inlineEnd as formulaEnd), and,
    // for a consumer that asks, the texts of its <t> (inlinePlain) and of its runs' <t>.
    bool inlinePresent = false;
    const char *inlineBegin = nullptr, *inlineEnd = nullptr;
    QString inlinePlain, inlineRuns;

    // The inline string's text as one value (plain text first, then the runs).
    QString inlineText() const { return inlineRuns.isEmpty() ? inlinePlain : inlinePlain + inlineRuns; }
};

// What a consumer of SheetDataScanner provides; the scanner calls these by name, so that a
// consumer declares only what it uses. Each returns false (or GiveUp) to leave the part to
// the full reader.
struct SheetDataConsumer {
    // Whether the texts of inline strings are gathered into ScannedCell::inlinePlain/Runs.
    static constexpr bool gathersInlineText = true;
    // A child of the worksheet element other than sheetData (its start tag).
    bool sheetChild(const XmlScanner &, std::string_view) { return true; }
    // The start tag of the sheetData element.
    bool startData(const XmlScanner &) { return true; }
    // The start tag of a row; Read, Stop or GiveUp.
    SheetStep startRow(const XmlScanner &) { return SheetStep::Read; }
    // The start tag of a cell of the open row; Read, Skip or GiveUp.
    SheetStep startCell(const XmlScanner &) { return SheetStep::Read; }
    // The start tag of the open cell's formula.
    bool startFormula(const XmlScanner &) { return true; }
    // The end of the open cell, with what was gathered of it.
    bool endCell(ScannedCell &) { return true; }
    // The end of the open row.
    void endRow() {}
};

// One scan of a worksheet part's <sheetData>: the state machine that finds the rows, their
// cells and the cells' value, formula and inline string, and hands them to `Consumer` (see
// SheetDataConsumer). The bytes come whole (scan) or in row pieces from a streaming inflater
// (scanPieces); a run of rows can be scanned on its own as a fragment (startFragment), so
// that a large sheet is read in parts at once.
template <class Consumer>
class SheetDataScanner {
public:
    enum class Outcome {
        End,    // the bytes were read to their end
        Paused, // just past the sheetData start tag (see pauseAtData)
        GiveUp, // malformed, or the consumer gave up
    };

    explicit SheetDataScanner(Consumer &consumer) : m_consumer(consumer) {}

    // Scan returns Paused just past the start tag of a sheetData that is not empty.
    void pauseAtData(bool pause) { m_pauseAtData = pause; }
    // The bytes to scan are a run of rows inside sheetData (elements counted from the rows).
    void startFragment()
    {
        m_inData = true;
        m_depthOffset = 2;
    }
    // The bytes to scan come after a fragment's: they are in the document scanned before it.
    void endFragment() { m_depthOffset = 0; }

    // Scans tokens from `scan` to the end of its bytes (or to a pause).
    Outcome scan(XmlScanner &scan) { return run(scan, nullptr); }

    // Scans a whole part that `pieces` gives piece by piece; GiveUp also when a piece cannot
    // be had (damaged data, which the archive remembers).
    Outcome scanPieces(RowPieces &pieces)
    {
        if (!pieces.next())
            return Outcome::GiveUp;
        const qsizetype offset = decoding::scanStart(pieces.bytes());
        if (offset < 0)
            return Outcome::GiveUp;
        XmlScanner scan(pieces.begin() + offset, pieces.end());
        scan.setMore(pieces.more());
        return run(scan, &pieces);
    }

    // A sheetData element was met.
    bool dataSeen() const { return m_dataBegin != nullptr; }
    // Where the sheetData element starts and where it ends (just past its end tag), in the
    // bytes scanned whole; null when not met.
    const char *dataBegin() const { return m_dataBegin; }
    const char *dataEnd() const { return m_dataEnd; }
    // The consumer stopped the rows.
    bool stopped() const { return m_stopped; }

private:
    static bool equals(std::string_view view, std::string_view literal)
    {
        return view.size() == literal.size() && std::memcmp(view.data(), literal.data(), view.size()) == 0;
    }

    Outcome run(XmlScanner &scan, RowPieces *pieces)
    {
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Token::More) {
                if (!pieces || !pieces->next())
                    return Outcome::GiveUp;
                scan.resume(pieces->begin(), pieces->end(), pieces->more());
                continue;
            }
            if (token == XmlScanner::Token::Error)
                return Outcome::GiveUp;
            if (token == XmlScanner::Token::End)
                return Outcome::End;
            if (!m_inData && token != XmlScanner::Token::StartElement)
                continue;
            const int depth = scan.depth() + m_depthOffset;
            if (token == XmlScanner::Token::Text) {
                if (!text(scan, depth))
                    return Outcome::GiveUp;
                continue;
            }
            const std::string_view name = scan.localName();
            if (token == XmlScanner::Token::StartElement) {
                if (depth == 2) {
                    if (!equals(name, "sheetData")) {
                        if (!m_consumer.sheetChild(scan, name))
                            return Outcome::GiveUp;
                        continue;
                    }
                    if (m_dataBegin || !m_consumer.startData(scan))
                        return Outcome::GiveUp; // a second sheetData: left to the full reader
                    m_dataBegin = scan.tokenBegin();
                    m_inData = true;
                    if (m_pauseAtData && !scan.isEmptyElement())
                        return Outcome::Paused; // the caller goes on with the body
                } else if (m_inData && !m_stopped && !startElement(scan, name, depth)) {
                    return Outcome::GiveUp;
                }
                continue;
            }
            // An end tag; depth counts the elements still open.
            if (depth == 1 && equals(name, "sheetData")) {
                m_dataEnd = scan.position();
                m_inData = false;
            } else if (!m_stopped && !endElement(scan, name, depth)) {
                return Outcome::GiveUp;
            }
        }
    }

    bool text(const XmlScanner &scan, int depth)
    {
        if (!m_inCell)
            return true;
        if (depth == 5) {
            if (m_inValue)
                return m_cell.value.add(scan.text(), scan.isCData());
            if (m_inFormula)
                return m_cell.formulaText.add(scan.text(), scan.isCData());
        } else if (m_inInlineText && depth == m_inlineTextDepth) {
            return m_inlineText.add(scan.text(), scan.isCData());
        }
        return true;
    }

    bool startElement(XmlScanner &scan, std::string_view name, int depth)
    {
        if (depth == 3) {
            if (!equals(name, "row"))
                return true;
            switch (m_consumer.startRow(scan)) {
            case SheetStep::GiveUp: return false;
            case SheetStep::Stop: m_stopped = true; return true;
            default: m_inRow = true; return true;
            }
        }
        if (depth == 4) {
            if (!m_inRow || !equals(name, "c"))
                return true;
            const SheetStep step = m_consumer.startCell(scan);
            if (step == SheetStep::GiveUp)
                return false;
            if (step == SheetStep::Read)
                startCell();
            return true;
        }
        if (!m_inCell)
            return true;
        if (depth == 5) {
            if (equals(name, "v")) {
                m_cell.value.clear();
                m_cell.value.open();
                // The usual <v> is plain text and its end tag, taken in one step.
                std::string_view raw;
                if (scan.takeText(raw))
                    return m_cell.value.add(raw, false);
                m_inValue = true;
            } else if (equals(name, "f")) {
                m_cell.formula = true;
                m_cell.formulaText.clear();
                m_cell.formulaText.open();
                m_cell.formulaBegin = scan.tokenBegin();
                m_cell.formulaEnd = nullptr;
                m_inFormula = true;
                return m_consumer.startFormula(scan);
            } else if (equals(name, "is")) {
                m_inInline = true;
                m_cell.inlinePresent = true;
                m_cell.inlineBegin = scan.tokenBegin();
                m_cell.inlineEnd = nullptr;
                m_cell.inlinePlain.clear();
                m_cell.inlineRuns.clear();
            }
        } else if (m_inInline && Consumer::gathersInlineText) {
            // <is><t> and <is><r><t>: the texts of an inline string.
            if (depth == 6 && equals(name, "r")) {
                m_inRun = true;
            } else if ((depth == 6 || (depth == 7 && m_inRun)) && equals(name, "t")) {
                m_inInlineText = true;
                m_inlineTextDepth = depth;
                m_inlineText.clear();
            }
        }
        return true;
    }

    void startCell()
    {
        // What a cell holds is gathered anew as each child starts: here it is only marked absent.
        m_inCell = true;
        m_cell.value.forget();
        m_cell.formula = false;
        m_cell.formulaEnd = nullptr;
        m_cell.inlinePresent = false;
        m_cell.inlineEnd = nullptr;
    }

    bool endElement(const XmlScanner &scan, std::string_view name, int depth)
    {
        if (depth == 2) {
            if (m_inRow && equals(name, "row")) {
                m_inRow = false;
                m_consumer.endRow();
            }
            return true;
        }
        if (!m_inCell)
            return true;
        if (depth == 3) {
            if (!equals(name, "c"))
                return true;
            m_inCell = m_inValue = m_inFormula = m_inInline = m_inRun = m_inInlineText = false;
            return m_consumer.endCell(m_cell);
        }
        if (depth == 4) {
            if (equals(name, "v")) {
                m_inValue = false;
            } else if (equals(name, "f")) {
                m_inFormula = false;
                if (m_cell.formulaBegin)
                    m_cell.formulaEnd = scan.position();
            } else if (equals(name, "is")) {
                m_inInline = m_inRun = m_inInlineText = false;
                if (m_cell.inlineBegin)
                    m_cell.inlineEnd = scan.position();
            }
        } else if (m_inInlineText && depth == m_inlineTextDepth - 1 && equals(name, "t")) {
            m_inInlineText = false;
            (m_inRun ? m_cell.inlineRuns : m_cell.inlinePlain) += decoding::decodeText(m_inlineText.view());
        } else if (m_inRun && depth == 5 && equals(name, "r")) {
            m_inRun = false;
        }
        return true;
    }

    Consumer &m_consumer;
    const char *m_dataBegin = nullptr;
    const char *m_dataEnd = nullptr;
    bool m_inData = false, m_stopped = false;
    bool m_pauseAtData = false;
    int m_depthOffset = 0; // elements open around the scanned bytes (2 for a run of rows)
    bool m_inRow = false, m_inCell = false;
    bool m_inValue = false, m_inFormula = false, m_inInline = false, m_inRun = false, m_inInlineText = false;
    int m_inlineTextDepth = 0; // the depth of the inline text's character data
    TextCollector m_inlineText;
    ScannedCell m_cell;
};

} // namespace tolvane
