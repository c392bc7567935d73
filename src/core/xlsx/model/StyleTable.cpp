/*
 * Builds and queries the workbook's style table. style() resolves a cell format index into a
 * CellStyle by following the record's font, fill, border and number format indices. indexOf goes
 * the other way, finding or appending the records a CellStyle needs. importFormat and importDxf do
 * the same for records of another table, with a cache the caller keeps per source. isDateFormat
 * and learnDateFormats share m_dateCache, one entry per cell format, which invalidate() clears.
 */
#include "core/xlsx/model/StyleTable.h"

#include "core/xlsx/display/NumberFormat.h"

namespace tolvane {

StyleTable StyleTable::minimal(const StyleFont &defaultFont)
{
    StyleTable t;
    // Each list gets an entry at index 0, and a record whose parts are all defaults points there.
    // indexOf leaves the apply bit of a zero index unset.
    t.fonts.append(defaultFont);
    StyleFill none;
    none.patternType = QStringLiteral("none");
    StyleFill gray;
    gray.patternType = QStringLiteral("gray125");
    t.fills.append(none);
    t.fills.append(gray);
    t.borders.append(StyleBorder());
    t.styleFormats.append(CellFormatRecord());
    t.cellFormats.append(CellFormatRecord());
    t.cellStylesXml = QByteArrayLiteral(
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
    return t;
}

// Custom entries are looked up first, so a custom code under a built-in id replaces the built-in
// one. An id known to neither gives "General".
QString StyleTable::numberFormatCode(int id) const
{
    auto it = numberFormats.constFind(id);
    if (it != numberFormats.constEnd())
        return *it;
    QString code = NumberFormat::builtinCode(id);
    return code.isEmpty() ? QStringLiteral("General") : code;
}

CellStyle StyleTable::style(int index) const
{
    CellStyle s;
    // An out-of-range index, negative ones included, gives the default look, with font 0 when one
    // exists.
    if (index < 0 || index >= cellFormats.size()) {
        if (!fonts.isEmpty())
            s.font = fonts[0];
        return s;
    }
    const CellFormatRecord &r = cellFormats[index];
    s.numberFormatId = r.numberFormatId;
    s.numberFormat = numberFormatCode(r.numberFormatId);
    // Each part index is checked against its list. A bad index leaves that part at the CellStyle
    // default.
    if (r.fontId >= 0 && r.fontId < fonts.size())
        s.font = fonts[r.fontId];
    if (r.fillId >= 0 && r.fillId < fills.size())
        s.fill = fills[r.fillId];
    if (r.borderId >= 0 && r.borderId < borders.size())
        s.border = borders[r.borderId];
    s.alignment = r.alignment;
    s.protection = r.protection;
    s.parentStyle = r.parentId;
    s.quotePrefix = r.quotePrefix;
    return s;
}

// Linear search by operator==, so equal values share one index. When the list already holds
// duplicates, the first one wins.
template <class T>
int StyleTable::findOrAdd(QList<T> &list, const T &value)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == value)
            return int(i);
    }
    list.append(value);
    return int(list.size() - 1);
}

// Custom codes are searched before built-in ones. A new code gets the lowest free id from 164 up:
// with 164 and 165 taken, it gets 166.
int StyleTable::numberFormatIdFor(const QString &code)
{
    for (auto it = numberFormats.constBegin(); it != numberFormats.constEnd(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    int builtin = NumberFormat::builtinId(code);
    if (builtin >= 0)
        return builtin;
    int id = 164;
    while (numberFormats.contains(id))
        ++id;
    numberFormats.insert(id, code);
    return id;
}

int StyleTable::indexOf(const CellStyle &style)
{
    CellFormatRecord r;
    // The given id is kept while its code is still the style's code, so a look read through
    // style() comes back under the same id. Only a changed code is looked up by text.
    r.numberFormatId = style.numberFormat == numberFormatCode(style.numberFormatId)
        ? style.numberFormatId
        : numberFormatIdFor(style.numberFormat);
    r.fontId = findOrAdd(fonts, style.font);
    r.fillId = findOrAdd(fills, style.fill);
    r.borderId = findOrAdd(borders, style.border);
    // A parent index outside styleFormats falls back to 0.
    r.parentId = style.parentStyle >= 0 && style.parentStyle < styleFormats.size() ? style.parentStyle : 0;
    r.alignment = style.alignment;
    r.hasAlignment = !style.alignment.isDefault();
    r.protection = style.protection;
    r.hasProtection = !(style.protection == StyleProtection());
    r.quotePrefix = style.quotePrefix;
    // An equal-looking existing record is reused whatever its apply flags say.
    for (qsizetype i = 0; i < cellFormats.size(); ++i) {
        const CellFormatRecord &c = cellFormats[i];
        // hasAlignment, hasProtection and pivotButton are not compared either; only the fields
        // shown decide a match.
        if (c.numberFormatId == r.numberFormatId && c.fontId == r.fontId && c.fillId == r.fillId
            && c.borderId == r.borderId && c.parentId == r.parentId && c.alignment == r.alignment
            && c.protection == r.protection && c.quotePrefix == r.quotePrefix)
            return int(i);
    }
    // An apply bit is set for each part that differs from its default: a non-zero index, a
    // non-default alignment or a non-default protection.
    quint8 apply = 0;
    if (r.numberFormatId != 0)
        apply |= CellFormatRecord::ApplyNumberFormat;
    if (r.fontId != 0)
        apply |= CellFormatRecord::ApplyFont;
    if (r.fillId != 0)
        apply |= CellFormatRecord::ApplyFill;
    if (r.borderId != 0)
        apply |= CellFormatRecord::ApplyBorder;
    if (r.hasAlignment)
        apply |= CellFormatRecord::ApplyAlignment;
    if (r.hasProtection)
        apply |= CellFormatRecord::ApplyProtection;
    r.applyGiven = apply;
    r.applyValues = apply;
    cellFormats.append(r);
    return int(cellFormats.size() - 1);
}

bool StyleTable::isDateFormat(int index) const
{
    if (index < 0 || index >= cellFormats.size())
        return false;
    // A size mismatch means records were added or removed since the cache was filled. Every entry
    // is then reset to -1, meaning not yet known.
    if (m_dateCache.size() != size_t(cellFormats.size()))
        m_dateCache.assign(size_t(cellFormats.size()), -1);
    qint8 &cached = m_dateCache[size_t(index)];
    if (cached < 0)
        cached = NumberFormat::isDateCode(numberFormatCode(cellFormats[index].numberFormatId)) ? 1 : 0;
    return cached == 1;
}

// Fills every entry, asking NumberFormat once per distinct number format id. Afterwards the sizes
// match and every entry is known, so isDateFormat only reads.
void StyleTable::learnDateFormats() const
{
    m_dateCache.assign(size_t(cellFormats.size()), 0);
    QHash<int, bool> byFormat;
    for (qsizetype i = 0; i < cellFormats.size(); ++i) {
        const int id = cellFormats[i].numberFormatId;
        auto known = byFormat.constFind(id);
        if (known == byFormat.constEnd())
            known = byFormat.insert(id, NumberFormat::isDateCode(numberFormatCode(id)));
        m_dateCache[size_t(i)] = *known ? 1 : 0;
    }
}

int StyleTable::importFormat(const StyleTable &source, int index, QHash<int, int> &cache)
{
    // Within one table an index already names the right record.
    if (&source == this)
        return index;
    auto it = cache.constFind(index);
    if (it != cache.constEnd())
        return *it;
    int result = 0;
    // An index outside the source maps to format 0.
    if (index >= 0 && index < source.cellFormats.size()) {
        CellFormatRecord r = source.cellFormats[index];
        const QString code = source.numberFormatCode(r.numberFormatId);
        // The id is kept when this table gives it the same code. Otherwise the code is found or
        // added here as a custom format.
        r.numberFormatId = numberFormatCode(r.numberFormatId) == code ? r.numberFormatId : numberFormatIdFor(code);
        if (r.fontId >= 0 && r.fontId < source.fonts.size())
            r.fontId = findOrAdd(fonts, source.fonts[r.fontId]);
        if (r.fillId >= 0 && r.fillId < source.fills.size())
            r.fillId = findOrAdd(fills, source.fills[r.fillId]);
        if (r.borderId >= 0 && r.borderId < source.borders.size())
            r.borderId = findOrAdd(borders, source.borders[r.borderId]);
        // The named style it derives from exists in the target only when it is the Normal style.
        r.parentId = 0;
        // An equal record already in this table is reused, so importing one look twice yields one
        // index.
        result = findOrAdd(cellFormats, r);
    }
    cache.insert(index, result);
    // Clears the date cache, since a record may have been appended.
    invalidate();
    return result;
}

int StyleTable::importDxf(const StyleTable &source, int index, QHash<int, int> &cache)
{
    if (&source == this)
        return index;
    // An out-of-range index is answered before the cache is consulted and is never stored in it.
    if (index < 0 || index >= source.dxfs.size())
        return -1;
    auto it = cache.constFind(index);
    if (it != cache.constEnd())
        return *it;
    // dxfs are compared as written bytes, so only identical XML shares an entry.
    int result = findOrAdd(dxfs, source.dxfs[index]);
    cache.insert(index, result);
    return result;
}

} // namespace tolvane
