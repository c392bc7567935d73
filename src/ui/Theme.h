#pragma once

#include <QLatin1StringView>
#include <QString>

namespace tolvane {

// The named colours of the program. Code takes a colour by name (QColor(theme::primary)); style
// sheets name it as "@primary" and go through themed().
namespace theme {

// The primary colour and its shades: hover, pressed, light (disabled primary buttons, hover
// borders), soft (hover and selection grounds) and pale (drop-area hover ground).
inline constexpr QLatin1StringView primary{"#11b4a0"};
inline constexpr QLatin1StringView primaryHover{"#41c3b3"};
inline constexpr QLatin1StringView primaryPressed{"#0e9a89"};
inline constexpr QLatin1StringView primaryLight{"#88d9cf"};
inline constexpr QLatin1StringView primarySoft{"#e7f7f5"};
inline constexpr QLatin1StringView primaryBorder{"#b8e9e2"};
inline constexpr QLatin1StringView primaryPale{"#f0fbf9"};
// The danger colour (delete, all minus one, field messages) with its hover and disabled shades,
// and the border and ground of a soft (outlined) danger button.
inline constexpr QLatin1StringView danger{"#f56c6c"};
inline constexpr QLatin1StringView dangerHover{"#f78989"};
inline constexpr QLatin1StringView dangerLight{"#fab6b6"};
inline constexpr QLatin1StringView dangerBorder{"#fbc4c4"};
inline constexpr QLatin1StringView dangerPale{"#fef0f0"};
// Message kinds of toasts and notifications.
inline constexpr QLatin1StringView success{"#52c41a"};
inline constexpr QLatin1StringView warning{"#faad14"};
inline constexpr QLatin1StringView error{"#ff4d4f"};
// Warning text on a white ground (darker than the warning mark, to stay readable).
inline constexpr QLatin1StringView warningText{"#e6a23c"};
// Texts: main, regular, secondary (hints, empty tables), placeholder and disabled.
inline constexpr QLatin1StringView textMain{"#303133"};
inline constexpr QLatin1StringView textRegular{"#606266"};
inline constexpr QLatin1StringView textSecondary{"#909399"};
inline constexpr QLatin1StringView textPlaceholder{"#c0c4cc"};
inline constexpr QLatin1StringView textDisabled{"#b0b0b0"};
// Borders: of fields and buttons, of panels and pop-ups, and the grid lines of tables.
inline constexpr QLatin1StringView border{"#dcdfe6"};
inline constexpr QLatin1StringView borderLight{"#e4e7ed"};
inline constexpr QLatin1StringView borderLighter{"#ebeef5"};
// Grounds: table headers and side panels, disabled controls, pager buttons, the title bar,
// hovered title-bar buttons and tabs, drop areas.
inline constexpr QLatin1StringView fill{"#f5f7fa"};
inline constexpr QLatin1StringView fillDisabled{"#f5f5f5"};
inline constexpr QLatin1StringView fillButton{"#f4f4f5"};
inline constexpr QLatin1StringView titleBar{"#f7f8fa"};
inline constexpr QLatin1StringView titleBarHover{"#e6e8eb"};
inline constexpr QLatin1StringView tabHover{"#eceef1"};
inline constexpr QLatin1StringView dropArea{"#fafafa"};
// The window's close button under the pointer.
inline constexpr QLatin1StringView closeHover{"#e81123"};
// The side menu's ground and its scroll bar handle.
inline constexpr QLatin1StringView menu{"#001529"};
inline constexpr QLatin1StringView menuHandle{"#33475b"};

// Space between a table cell's edge and its text, the same in header sections and cells.
inline constexpr int cellPadding = 8;

// The style sheet `sheet` with every "@name" replaced by the named colour above (longest name
// first, so "@primaryHover" is not read as "@primary" followed by "Hover"), and "@cellPadding"
// by the cell padding in pixels.
QString themed(QStringView sheet);

} // namespace theme

// The application-wide style sheet: primary colour on buttons, focus and selection.
QString applicationStyleSheet();

} // namespace tolvane
