/*
 * Reads WordprocessingML character formatting (w:rPr) into DocxRunProperties and stacks such sets
 * with overlay. read turns each child element that is present into an optional field, converting
 * half-points and twentieths of a point into points and colour text into QColor, and leaves absent
 * ones unset. overlay copies every set field of a higher level over a lower one, so callers build
 * the effective formatting by applying base levels first and direct formatting last. docxColour is
 * also used by the table reader for fills and border colours.
 */
#include "core/docx/DocxRunProperties.h"

#include "core/xml/XmlUtil.h"

#include <QHash>
#include <cstring>

namespace tolvane {

namespace {

// An on/off property: present and not switched off by its value.
std::optional<bool> onOff(const pugi::xml_node &parent, const char *name)
{
    // An element without a val attribute reads as on, because the empty value matches none of the
    // off spellings; any value other than "0", "false" or "off" also counts as on.
    pugi::xml_node n = xml::child(parent, name);
    if (!n)
        return std::nullopt;
    const char *v = xml::attr(n, "val").value();
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

// Unset only when the attribute is missing, so an attribute with an empty value still gives an
// empty string that overrides the level below.
std::optional<QString> text(const pugi::xml_node &n, const char *attribute)
{
    pugi::xml_attribute a = xml::attr(n, attribute);
    if (!a)
        return std::nullopt;
    return QString::fromUtf8(a.value());
}

// Names outside this table, such as "none", give a default-constructed, invalid QColor, which the
// highlight field reads as no highlight.
QColor highlightColour(const QString &name)
{
    static const QHash<QString, QColor> colours{
        {QStringLiteral("yellow"), QColor(255, 255, 0)},     {QStringLiteral("green"), QColor(0, 255, 0)},
        {QStringLiteral("cyan"), QColor(0, 255, 255)},       {QStringLiteral("magenta"), QColor(255, 0, 255)},
        {QStringLiteral("blue"), QColor(0, 0, 255)},         {QStringLiteral("red"), QColor(255, 0, 0)},
        {QStringLiteral("darkBlue"), QColor(0, 0, 139)},     {QStringLiteral("darkCyan"), QColor(0, 139, 139)},
        {QStringLiteral("darkGreen"), QColor(0, 100, 0)},    {QStringLiteral("darkMagenta"), QColor(139, 0, 139)},
        {QStringLiteral("darkRed"), QColor(139, 0, 0)},      {QStringLiteral("darkYellow"), QColor(128, 128, 0)},
        {QStringLiteral("darkGray"), QColor(169, 169, 169)}, {QStringLiteral("lightGray"), QColor(211, 211, 211)},
        {QStringLiteral("black"), QColor(0, 0, 0)},          {QStringLiteral("white"), QColor(255, 255, 255)}};
    return colours.value(name);
}

} // namespace

QColor docxColour(const char *text)
{
    // Only texts of exactly six characters are tried, so "auto" (four characters) gives an invalid
    // colour; "1F4E79", for example, parses to 0x1F4E79.
    if (std::strlen(text) != 6)
        return {};
    bool ok = false;
    const uint rgb = QByteArray(text).toUInt(&ok, 16);
    // The alpha byte is forced to 0xff so the parsed value is an opaque colour; a character that
    // is not a hexadecimal digit makes ok false and the colour invalid.
    return ok ? QColor::fromRgb(QRgb(0xff000000u | rgb)) : QColor();
}

DocxRunProperties DocxRunProperties::read(const pugi::xml_node &rPr)
{
    DocxRunProperties p;
    if (!rPr)
        return p;
    if (pugi::xml_node s = xml::child(rPr, "rStyle"))
        p.style = text(s, "val");
    if (pugi::xml_node f = xml::child(rPr, "rFonts")) {
        // The ascii attribute wins and hAnsi is read only when ascii is absent; the theme font
        // falls back to hAnsiTheme in the same way.
        p.asciiFont = text(f, "ascii");
        if (!p.asciiFont)
            p.asciiFont = text(f, "hAnsi");
        p.eastAsiaFont = text(f, "eastAsia");
        p.asciiTheme = text(f, "asciiTheme");
        if (!p.asciiTheme)
            p.asciiTheme = text(f, "hAnsiTheme");
        p.eastAsiaTheme = text(f, "eastAsiaTheme");
        p.complexFont = text(f, "cs");
        p.complexTheme = text(f, "cstheme");
    }
    if (pugi::xml_node sz = xml::child(rPr, "sz")) {
        // Half-points: val 24 gives 12 pt. Values outside 1..3276 (0.5 to 1638 pt), including a
        // missing or non-numeric val that reads as 0, leave the size unset.
        const double halfPoints = xml::attr(sz, "val").as_double();
        if (halfPoints >= 1 && halfPoints <= 3276)
            p.size = halfPoints / 2.0;
    }
    if (pugi::xml_node sz = xml::child(rPr, "szCs")) {
        // The complex-script size keeps the same half-point unit and range as w:sz but is stored
        // separately.
        const double halfPoints = xml::attr(sz, "val").as_double();
        if (halfPoints >= 1 && halfPoints <= 3276)
            p.complexSize = halfPoints / 2.0;
    }
    p.bold = onOff(rPr, "b");
    p.italic = onOff(rPr, "i");
    p.complexBold = onOff(rPr, "bCs");
    p.complexItalic = onOff(rPr, "iCs");
    p.rightToLeft = onOff(rPr, "rtl");
    p.complexScript = onOff(rPr, "cs");
    p.strike = onOff(rPr, "strike");
    // Double strikethrough can only switch strike on; a w:dstrike that is off leaves whatever
    // w:strike set.
    if (auto d = onOff(rPr, "dstrike"); d && *d)
        p.strike = true;
    p.hidden = onOff(rPr, "vanish");
    // Web-only hidden text is treated as hidden too, but an off w:webHidden never clears what
    // w:vanish set.
    if (auto w = onOff(rPr, "webHidden"); w && *w)
        p.hidden = true;
    p.caps = onOff(rPr, "caps");
    p.smallCaps = onOff(rPr, "smallCaps");
    if (pugi::xml_node u = xml::child(rPr, "u")) {
        const QString v = QString::fromUtf8(xml::attr(u, "val").value());
        // A w:u without a val counts as a single underline.
        p.underline = v.isEmpty() ? QStringLiteral("single") : v;
    }
    if (pugi::xml_node c = xml::child(rPr, "color"))
        p.colour = docxColour(xml::attr(c, "val").value());
    if (pugi::xml_node h = xml::child(rPr, "highlight"))
        p.highlight = highlightColour(QString::fromUtf8(xml::attr(h, "val").value()));
    if (pugi::xml_node s = xml::child(rPr, "shd"))
        p.shading = docxColour(xml::attr(s, "fill").value());
    if (pugi::xml_node v = xml::child(rPr, "vertAlign"))
        p.verticalAlign = QString::fromUtf8(xml::attr(v, "val").value());
    // Twentieths of a point: val 40 adds 2 pt between characters, and a negative val gives a
    // negative value.
    if (pugi::xml_node s = xml::child(rPr, "spacing"))
        p.spacing = xml::attr(s, "val").as_double() / 20.0;
    if (pugi::xml_node w = xml::child(rPr, "w")) {
        // Width percentages outside 1..600, or a missing val reading as 0, leave the scale unset.
        const int percent = xml::attr(w, "val").as_int();
        if (percent >= 1 && percent <= 600)
            p.scale = percent;
    }
    return p;
}

void DocxRunProperties::overlay(const DocxRunProperties &top)
{
    // Copies a field only when the top level sets it, including a set false or a set invalid
    // colour, so an explicit off or automatic colour still overrides the level below.
    auto take = [](auto &mine, const auto &theirs) {
        if (theirs)
            mine = theirs;
    };
    take(style, top.style);
    take(asciiFont, top.asciiFont);
    take(eastAsiaFont, top.eastAsiaFont);
    take(asciiTheme, top.asciiTheme);
    take(eastAsiaTheme, top.eastAsiaTheme);
    // A font named directly wins over a theme font of the level below, and the other way round.
    if (top.asciiFont && !top.asciiTheme)
        asciiTheme.reset();
    if (top.asciiTheme && !top.asciiFont)
        asciiFont.reset();
    if (top.eastAsiaFont && !top.eastAsiaTheme)
        eastAsiaTheme.reset();
    if (top.eastAsiaTheme && !top.eastAsiaFont)
        eastAsiaFont.reset();
    take(complexFont, top.complexFont);
    take(complexTheme, top.complexTheme);
    // The complex-script pair follows the same rule: a base with cstheme "minorBidi" under a top
    // naming only cs "Arial" ends with complexFont "Arial" and no complexTheme.
    if (top.complexFont && !top.complexTheme)
        complexTheme.reset();
    if (top.complexTheme && !top.complexFont)
        complexFont.reset();
    take(size, top.size);
    take(complexSize, top.complexSize);
    take(complexBold, top.complexBold);
    take(complexItalic, top.complexItalic);
    take(rightToLeft, top.rightToLeft);
    take(complexScript, top.complexScript);
    take(bold, top.bold);
    take(italic, top.italic);
    take(strike, top.strike);
    take(hidden, top.hidden);
    take(caps, top.caps);
    take(smallCaps, top.smallCaps);
    take(underline, top.underline);
    take(colour, top.colour);
    take(highlight, top.highlight);
    take(shading, top.shading);
    take(verticalAlign, top.verticalAlign);
    take(spacing, top.spacing);
    take(scale, top.scale);
}

} // namespace tolvane
