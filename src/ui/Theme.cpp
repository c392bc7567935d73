/*
 * Turns Qt style sheets that name colours as "@name" into sheets with the colour values from
 * Theme.h, and builds the application-wide style sheet that way. themed() builds one table of
 * placeholder names and values on its first call, sorts it by name length and replaces each name
 * in turn in a copy of the sheet; "@cellPadding" is replaced last with a pixel length.
 * applicationStyleSheet() runs one raw string through themed() on every call, so a placeholder
 * used there but missing from the table stays in the output as written.
 */
#include "ui/Theme.h"

#include <QList>
#include <QPair>
#include <algorithm>

namespace tolvane {

namespace theme {

// Replacement is plain substring replacement, not matching whole words, so a name is replaced
// wherever it appears, even inside a longer unknown name. The colour values in Theme.h contain no
// '@', so a value put in by one pass can never be matched by a later name.
QString themed(QStringView sheet)
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe; later calls reuse the sorted table and pay only for the replacements.
    static const QList<QPair<QLatin1StringView, QLatin1StringView>> colours = [] {
        QList<QPair<QLatin1StringView, QLatin1StringView>> list{
            {QLatin1StringView("@primary"), primary},
            {QLatin1StringView("@primaryHover"), primaryHover},
            {QLatin1StringView("@primaryPressed"), primaryPressed},
            {QLatin1StringView("@primaryLight"), primaryLight},
            {QLatin1StringView("@primarySoft"), primarySoft},
            {QLatin1StringView("@primaryBorder"), primaryBorder},
            {QLatin1StringView("@primaryPale"), primaryPale},
            {QLatin1StringView("@danger"), danger},
            {QLatin1StringView("@dangerHover"), dangerHover},
            {QLatin1StringView("@dangerLight"), dangerLight},
            {QLatin1StringView("@dangerBorder"), dangerBorder},
            {QLatin1StringView("@dangerPale"), dangerPale},
            {QLatin1StringView("@warningText"), warningText},
            {QLatin1StringView("@success"), success},
            {QLatin1StringView("@warning"), warning},
            {QLatin1StringView("@error"), error},
            {QLatin1StringView("@textMain"), textMain},
            {QLatin1StringView("@textRegular"), textRegular},
            {QLatin1StringView("@textSecondary"), textSecondary},
            {QLatin1StringView("@textPlaceholder"), textPlaceholder},
            {QLatin1StringView("@textDisabled"), textDisabled},
            {QLatin1StringView("@border"), border},
            {QLatin1StringView("@borderLight"), borderLight},
            {QLatin1StringView("@borderLighter"), borderLighter},
            {QLatin1StringView("@fill"), fill},
            {QLatin1StringView("@fillDisabled"), fillDisabled},
            {QLatin1StringView("@fillButton"), fillButton},
            {QLatin1StringView("@titleBar"), titleBar},
            {QLatin1StringView("@titleBarHover"), titleBarHover},
            {QLatin1StringView("@tabHover"), tabHover},
            {QLatin1StringView("@dropArea"), dropArea},
            {QLatin1StringView("@closeHover"), closeHover},
            {QLatin1StringView("@menu"), menu},
            {QLatin1StringView("@menuHandle"), menuHandle}};
        // Longest names first matters because the names overlap: "@border", "@borderLight" and
        // "@borderLighter"; "@fill" and "@fillDisabled"; "@menu" and "@menuHandle"; "@warning" and
        // "@warningText". If "@border" ran first, "@borderLighter" would become the border value
        // followed by "Lighter". The sort is not stable, but two names of equal length can only be
        // prefixes of each other if they are the same name, so their order does not matter.
        std::ranges::sort(list, [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        return list;
    }();
    // QStringView cannot be changed, so the sheet is copied once and then changed in place by each
    // replace call.
    QString out = sheet.toString();
    // Each name costs one full scan of the sheet, so the work grows with the sheet length times
    // the number of names.
    for (const auto &[name, value] : colours)
        out.replace(name, value);
    // With cellPadding at 8 this gives "8px", so "padding: 6px @cellPadding" becomes "padding: 6px
    // 8px". No colour name is a prefix of "@cellPadding", so the colour passes leave it intact.
    out.replace(QLatin1StringView("@cellPadding"), QString::number(cellPadding) + QLatin1StringView("px"));
    return out;
}

} // namespace theme

// The rules ending in [primary="true"] and [danger="true"] apply to buttons whose dynamic property
// of that name is true. The url(:/ui/...) images are paths into the Qt resource system and must be
// compiled in. The "@cellPadding" in the header sections keeps header text lined up with cell
// text.
QString applicationStyleSheet()
{
    // The raw string literal lets the selectors keep their double quotes without escapes. Every
    // "@..." in it goes through themed() before Qt parses the sheet.
    return theme::themed(uR"(
QPushButton { background: #ffffff; border: 1px solid @border; border-radius: 4px; padding: 5px 15px; color: #333; }
QPushButton:hover { color: @primary; border-color: @primaryLight; background: @primarySoft; }
QPushButton:pressed { color: @primaryPressed; border-color: @primaryPressed; }
QPushButton:disabled { color: @textDisabled; background: @fillDisabled; border-color: @borderLight; }
QPushButton[primary="true"] { background: @primary; border-color: @primary; color: white; }
QPushButton[primary="true"]:hover { background: @primaryHover; border-color: @primaryHover; color: white; }
QPushButton[primary="true"]:disabled { background: @primaryLight; border-color: @primaryLight; color: white; }
QPushButton[danger="true"] { background: @danger; border-color: @danger; color: white; }
QPushButton[danger="true"]:hover { background: @dangerHover; border-color: @dangerHover; color: white; }
QPushButton[danger="true"]:disabled { background: @dangerLight; border-color: @dangerLight; color: white; }
QPushButton:focus, QToolButton:focus { outline: none; border: 1px solid @primary; }
QPushButton[primary="true"]:focus, QPushButton[danger="true"]:focus { border: 1px solid @primaryPressed; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  border: 1px solid @border; border-radius: 4px; padding: 4px 6px; background: white;
  selection-background-color: @primary; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus { border-color: @primary; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled {
  background: @fillDisabled; color: @textDisabled; border-color: @borderLight; }
QSpinBox, QDoubleSpinBox { padding-right: 20px; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::down-button {
  subcontrol-origin: border; width: 18px; border: none; border-left: 1px solid @borderLighter; background: transparent; }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 4px; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 4px; }
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover { background: @fill; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(:/ui/chevron-up.svg); width: 8px; height: 8px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(:/ui/chevron-down.svg); width: 8px; height: 8px; }
QSpinBox::up-arrow:disabled, QDoubleSpinBox::up-arrow:disabled, QSpinBox::down-arrow:disabled, QDoubleSpinBox::down-arrow:disabled { image: none; }
QComboBox::drop-down { border: none; width: 22px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(:/ui/chevron-down.svg); width: 10px; height: 10px; }
QComboBox QAbstractItemView { border: 1px solid @borderLight; background: white; outline: none; padding: 4px 0; selection-background-color: @fill; selection-color: @primary; }
QComboBox QAbstractItemView::item { min-height: 30px; padding: 0 8px; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView::item:selected { background: @fill; color: @primary; }
QCheckBox[large="true"] { font-size: 15px; spacing: 8px; }
QCheckBox[large="true"]::indicator { width: 18px; height: 18px; }
QCheckBox::indicator, QTableView::indicator { width: 14px; height: 14px; border: 1px solid @border; border-radius: 2px; background: white; }
QCheckBox::indicator:hover, QTableView::indicator:hover { border-color: @primary; }
QCheckBox::indicator:checked, QTableView::indicator:checked { background: @primary; border: 1px solid @primary; image: url(:/ui/check.svg); }
QCheckBox::indicator:disabled { background: @fillDisabled; border-color: @borderLight; }
QCheckBox:focus { outline: none; }
QCheckBox:focus::indicator { border-color: @primary; }
QTableView { gridline-color: @borderLighter; selection-background-color: @primarySoft; selection-color: #333; border: 1px solid @borderLighter; }
QTableView:focus { border: 1px solid @primary; }
QHeaderView::section { background: @fill; border: none; border-right: 1px solid @borderLighter; border-bottom: 1px solid @borderLighter; padding: 6px @cellPadding; font-weight: bold; color: #555; }
QScrollArea { border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @textPlaceholder; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background: @textSecondary; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { background: white; color: @textRegular; border: 1px solid @borderLight; padding: 4px 8px; }
QMenu { background: white; border: 1px solid @borderLight; border-radius: 4px; padding: 4px 0; }
QMenu::item { padding: 6px 24px 6px 16px; color: @textRegular; }
QMenu::item:selected { background: @fill; color: @primary; }
QMenu::item:disabled { color: @textPlaceholder; }
a { color: @primary; }
)");
}

} // namespace tolvane
