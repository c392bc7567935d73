/*
 * Builds the colour tables used to draw cells: a 12-slot theme scheme and a 64-entry indexed
 * palette start from built-in defaults and are overwritten slot by slot from the workbook's theme
 * part and its colors XML when these parse. resolve() then maps a style colour of any kind through
 * these tables and applies its tint to the HSL lightness. A parse failure or a missing element
 * leaves the defaults in place.
 */
#include "core/xlsx/display/WorkbookPalette.h"

#include "core/xlsx/model/Workbook.h"
#include "core/xml/XmlUtil.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// The colour scheme of the default office theme, in the order of style theme indices.
constexpr std::array<QRgb, 12> defaultTheme = {
    0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31,
    0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72,
};

// The legacy palette of indexed colours.
constexpr std::array<QRgb, 64> defaultIndexed = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Parses "RRGGBB" or "AARRGGBB" (the alpha is ignored, as spreadsheet programs do).
std::optional<QRgb> parseHex(const char *text)
{
    const QByteArray hex(text);
    // Only 6 or 8 hex digits are accepted; right(6) drops the alpha pair of the 8-digit form, so
    // "FF123456" and "123456" give the same colour.
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint value = hex.right(6).toUInt(&ok, 16);
    return ok ? std::optional<QRgb>(value) : std::nullopt;
}

// The colour of a scheme slot: an sRGB value or a system colour's last value.
std::optional<QRgb> slotColor(const pugi::xml_node &slot)
{
    // The first srgbClr, or sysClr with a usable value, decides; a sysClr without a readable
    // lastClr falls back to white for "window" and black for "windowText", and otherwise the
    // search goes on to later children.
    for (pugi::xml_node c = slot.first_child(); c; c = c.next_sibling()) {
        if (xml::is(c, "srgbClr"))
            return parseHex(xml::attr(c, "val").as_string());
        if (xml::is(c, "sysClr")) {
            if (auto v = parseHex(xml::attr(c, "lastClr").as_string()))
                return v;
            const char *name = xml::attr(c, "val").as_string();
            if (std::strcmp(name, "window") == 0)
                return 0xFFFFFF;
            if (std::strcmp(name, "windowText") == 0)
                return 0x000000;
        }
    }
    return std::nullopt;
}

pugi::xml_node findDescendant(const pugi::xml_node &node, const char *name)
{
    // Depth-first in document order over element children, returning the first match, so a match
    // inside an earlier child wins over a later sibling.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (xml::is(c, name))
            return c;
        if (pugi::xml_node found = findDescendant(c, name))
            return found;
    }
    return {};
}

} // namespace

WorkbookPalette::WorkbookPalette() : m_theme(defaultTheme), m_indexed(defaultIndexed) {}

WorkbookPalette::WorkbookPalette(const Workbook &workbook) : WorkbookPalette()
{
    if (workbook.theme())
        setThemeXml(workbook.theme()->bytes);
    if (!workbook.styles().colorsXml.isEmpty())
        setColorsXml(workbook.styles().colorsXml);
}

void WorkbookPalette::setThemeXml(const QByteArray &themeXml)
{
    pugi::xml_document doc;
    if (!xml::parse(doc, themeXml, QStringLiteral("theme")))
        return;
    const pugi::xml_node scheme = findDescendant(doc, "clrScheme");
    if (!scheme)
        return;
    // Scheme slot names by style theme index: the light and dark pairs swap places.
    static const char *const slots[12] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                          "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    // Each slot is looked up by name, so scheme children in any order still land at the right
    // index.
    for (int i = 0; i < 12; ++i) {
        if (pugi::xml_node slot = xml::child(scheme, slots[i])) {
            if (auto c = slotColor(slot))
                m_theme[i] = *c;
        }
    }
}

void WorkbookPalette::setColorsXml(const QByteArray &colorsXml)
{
    pugi::xml_document doc;
    if (!xml::parse(doc, colorsXml, QStringLiteral("colors")))
        return;
    const pugi::xml_node indexed = findDescendant(doc, "indexedColors");
    if (!indexed)
        return;
    int i = 0;
    // Only rgbColor elements advance the index, so other nodes do not shift it; an rgbColor with a
    // bad rgb value still takes its index and keeps the default there. Entries past 64 are
    // ignored.
    for (pugi::xml_node c = indexed.first_child(); c && i < int(m_indexed.size()); c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !xml::is(c, "rgbColor"))
            continue;
        if (auto v = parseHex(xml::attr(c, "rgb").as_string()))
            m_indexed[i] = *v;
        ++i;
    }
}

QColor WorkbookPalette::themeColor(int index) const
{
    return index >= 0 && index < int(m_theme.size()) ? QColor(m_theme[index]) : QColor(Qt::black);
}

QColor WorkbookPalette::indexedColor(int index) const
{
    if (index >= 0 && index < int(m_indexed.size()))
        return QColor(m_indexed[index]);
    // Out of the table, 65 gives white and every other index, 64 included, gives black; resolve()
    // handles 64 itself before this.
    return index == 65 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor WorkbookPalette::applyTint(const QColor &color, double tint)
{
    if (tint == 0.0)
        return color;
    tint = std::clamp(tint, -1.0, 1.0);
    float h = 0, s = 0, l = 0;
    color.getHslF(&h, &s, &l);
    // A negative tint scales lightness toward 0, a positive one moves it toward 1: with l = 0.5,
    // tint 0.4 gives 0.5·0.6 + 0.4 = 0.7 and tint -0.4 gives 0.5·0.6 = 0.3.
    l = tint < 0 ? float(l * (1.0 + tint)) : float(l * (1.0 - tint) + tint);
    return QColor::fromHslF(h, s, std::clamp(l, 0.0f, 1.0f));
}

QColor WorkbookPalette::resolve(const StyleColor &color, const QColor &automatic) const
{
    QColor base;
    switch (color.kind) {
    case StyleColor::Kind::None:
    case StyleColor::Kind::Auto: return automatic;
    // The alpha byte is masked off, so a stored transparency never shows.
    case StyleColor::Kind::Rgb: base = QColor(QRgb(color.argb & 0xFFFFFF)); break;
    case StyleColor::Kind::Theme: base = themeColor(color.index); break;
    case StyleColor::Kind::Indexed:
        // Indexed 64 is the system text colour: the caller's automatic colour when valid, else
        // black.
        if (color.index == 64)
            return automatic.isValid() ? automatic : QColor(Qt::black);
        base = indexedColor(color.index);
        break;
    }
    return applyTint(base, color.tint).toRgb();
}

} // namespace tolvane
