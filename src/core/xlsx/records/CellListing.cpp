/*
 * Turns each stored cell handed to cell() into at most one "address=content" entry for the sink.
 * Array formula ranges are remembered as they are met, and later cells inside them are dropped, so
 * an array's anchor cell must arrive before the rest of its range. A shared formula's follower
 * needs its master registered through addSharedMaster beforehand; otherwise the follower is listed
 * by its stored value.
 */
#include "core/xlsx/records/CellListing.h"

#include "core/xlsx/display/NumberText.h"
#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/model/FormulaText.h"

#include <algorithm>

namespace tolvane {

CellListing::CellListing(Sink sink, Display display) : m_sink(std::move(sink)), m_display(std::move(display)) {}

void CellListing::addSharedMaster(int index, const QString &text, int row, int column)
{
    // Only the first master of an index is kept; later calls with the same index change nothing.
    if (!m_sharedMasters.contains(index))
        m_sharedMasters.insert(index, {text, row, column});
}

void CellListing::cell(int row, int column, int style, const CellValue &v)
{
    // A cell covered by an earlier array formula gets no entry, because that formula's range entry
    // already covers it.
    if (!m_arrays.isEmpty()) {
        const bool inArray = std::any_of(m_arrays.cbegin(), m_arrays.cend(),
                                         [&](const MergedRange &r) { return r.contains(row, column); });
        if (inArray)
            return;
    }
    const auto address = [&] { return CellAddress{row, column}.toString(); };
    if (v.kind() == CellValue::Kind::Formula) {
        QString text = v.formulaText();
        if (v.formulaShare() == FormulaShare::Array) {
            std::optional<MergedRange> ref = MergedRange::parse(v.formulaRef());
            // A missing or unreadable ref makes the array range the anchor cell alone.
            if (!ref)
                ref = MergedRange{{row, column}, {row, column}};
            m_arrays.append(*ref);
            m_sink(ref->toString() + u'=' + text);
            return;
        }
        // A follower has no text of its own and takes the master's text moved by its offset. For a
        // master at row 2, column 3 and a follower at row 5, column 3, the text is moved by 3 rows
        // and 0 columns.
        if (text.isEmpty() && v.formulaShare() == FormulaShare::Shared) {
            auto master = m_sharedMasters.constFind(v.formulaSharedIndex());
            if (master != m_sharedMasters.constEnd())
                text = translateFormula(master->text, row - master->row, column - master->column);
        }
        // A formula that is still without text falls through and is listed like a plain value.
        if (!text.isEmpty()) {
            m_sink(address() + u'=' + text);
            return;
        }
    }
    const CellValue value = v.resolved();
    switch (value.kind()) {
    case CellValue::Kind::Empty: break;
    case CellValue::Kind::Number:
    // A date is listed as its serial number, in the same form as a number.
    case CellValue::Kind::Date: m_sink(address() + u'=' + shortestNumberText(value.numberValue())); break;
    case CellValue::Kind::Boolean:
        m_sink(address() + (value.booleanValue() ? QStringLiteral("=TRUE") : QStringLiteral("=FALSE")));
        break;
    // The display text is taken from the stored value v under the cell's style, not from the
    // resolved one.
    default: m_sink(address() + QStringLiteral("='") + m_display(v, style)); break;
    }
}

} // namespace tolvane
