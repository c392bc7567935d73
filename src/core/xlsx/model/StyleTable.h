#pragma once

#include "core/xlsx/model/CellStyle.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <vector>

namespace tolvane {

// A cell format record (an entry of cellXfs or cellStyleXfs): indices into the workbook's
// number formats, fonts, fills and borders, with alignment and protection.
struct CellFormatRecord {
    int numberFormatId = 0;
    int fontId = 0;
    int fillId = 0;
    int borderId = 0;
    int parentId = 0;       // xfId: the named style it derives from (cellXfs only)
    quint8 applyGiven = 0;  // which apply* attributes were written (bits of ApplyBits)
    quint8 applyValues = 0; // and their values
    bool quotePrefix = false;
    bool pivotButton = false;
    bool hasAlignment = false;
    bool hasProtection = false;
    StyleAlignment alignment;
    StyleProtection protection;
    bool operator==(const CellFormatRecord &) const = default;

    // Bits of applyGiven / applyValues.
    enum ApplyBits : quint8 {
        ApplyNumberFormat = 1,
        ApplyFont = 2,
        ApplyFill = 4,
        ApplyBorder = 8,
        ApplyAlignment = 16,
        ApplyProtection = 32
    };
};

// The workbook's style table: number formats, fonts, fills, borders, cell formats and the
// differential formats (dxfs) of conditional formats and tables. Cells refer to a cell
// format by index; formats are added by structural equality so that equal looks share one
// record. Parts of the styles that the model does not interpret are kept as written.
class StyleTable {
public:
    // A table with the minimal records every workbook needs (one font, the two required
    // fills, one border, one cell format and the Normal style).
    static StyleTable minimal(const StyleFont &defaultFont);

    QMap<int, QString> numberFormats; // custom formats: id (≥ 164) → code
    QList<StyleFont> fonts;
    QList<StyleFill> fills;
    QList<StyleBorder> borders;
    QList<CellFormatRecord> cellFormats;           // cellXfs: what cells refer to
    QList<CellFormatRecord> styleFormats;          // cellStyleXfs: named styles' formats
    QByteArray cellStylesXml;                      // <cellStyles> as written (names of styles)
    QList<QByteArray> dxfs;                        // each <dxf> element as written
    QByteArray tableStylesXml;                     // <tableStyles> as written
    QByteArray colorsXml;                          // <colors> as written
    QByteArray extLstXml;                          // <extLst> as written
    QList<std::pair<QString, QString>> namespaces; // namespace declarations of the root

    // The code of number format `id` (built-in or custom); "General" when unknown.
    QString numberFormatCode(int id) const;
    // The resolved look of cell format `index` (the default look when out of range).
    CellStyle style(int index) const;
    // The index of a cell format that looks like `style`, added when none does.
    int indexOf(const CellStyle &style);
    // The number format id for `code`: a built-in id when one has that code, else a custom
    // id, added when new.
    int numberFormatIdFor(const QString &code);
    // True when cell format `index` has a date or time number format (cached).
    bool isDateFormat(int index) const;
    // Answers isDateFormat for every cell format at once (once per number format), so that
    // several threads may then ask it without changing the table.
    void learnDateFormats() const;
    // Adds (or finds) in this table the cell format `index` of `source`; `cache` remembers
    // earlier answers for the same source.
    int importFormat(const StyleTable &source, int index, QHash<int, int> &cache);
    // Adds (or finds) in this table the dxf `index` of `source`; -1 when out of range.
    int importDxf(const StyleTable &source, int index, QHash<int, int> &cache);
    // Forgets cached answers after the records were changed directly.
    void invalidate() { m_dateCache.clear(); }

private:
    template <class T>
    static int findOrAdd(QList<T> &list, const T &value);
    mutable std::vector<qint8> m_dateCache;
};

} // namespace tolvane
