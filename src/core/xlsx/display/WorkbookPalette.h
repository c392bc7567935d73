#pragma once

#include "core/xlsx/model/CellStyle.h"

#include <QByteArray>
#include <QColor>
#include <array>

namespace tolvane {

class Workbook;

// Turns the colours of a workbook's styles into screen colours: ARGB values, the theme's
// colour scheme (with tints) and the legacy indexed palette (the workbook's own when it has one).
class WorkbookPalette {
public:
    // The default theme colours and the default indexed palette.
    WorkbookPalette();
    // The palette of a workbook: its theme's colour scheme and its indexed colours.
    explicit WorkbookPalette(const Workbook &workbook);

    // Reads the colour scheme of a theme part; slots it does not give keep their defaults.
    void setThemeXml(const QByteArray &themeXml);
    // Reads an <indexedColors> palette from a <colors> element of the styles part.
    void setColorsXml(const QByteArray &colorsXml);

    // The screen colour of `color`; `automatic` for an automatic or missing colour.
    QColor resolve(const StyleColor &color, const QColor &automatic) const;
    // The theme colour of a style's theme index (0 = light 1, 1 = dark 1, 2 = light 2,
    // 3 = dark 2, 4-9 = accents, 10 = hyperlink, 11 = followed hyperlink).
    QColor themeColor(int index) const;
    // The colour of a legacy palette index (64 = system text, 65 = system background).
    QColor indexedColor(int index) const;
    // A colour lightened (tint > 0) or darkened (tint < 0) in its luminance.
    static QColor applyTint(const QColor &color, double tint);

private:
    std::array<QRgb, 12> m_theme;
    std::array<QRgb, 64> m_indexed;
};

} // namespace tolvane
