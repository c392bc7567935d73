#pragma once

#include <QString>

namespace tolvane {

// Moves the relative A1 references of a formula by (rows, columns), as a spreadsheet does
// when a formula is filled from one cell to another; $-anchored parts stay. Text in double
// quotes is left alone. References pushed off the sheet become #REF!.
QString translateFormula(const QString &formula, int rows, int columns);

} // namespace tolvane

#include <QByteArray>
#include <functional>
#include <optional>

namespace tolvane {

// Rewrites the sheet part of a reference found in a formula. It gets the first and last
// sheet names of the reference (the same name unless it spans sheets, as in
// "Jan:Mar!A1"), and gives nothing to keep the reference, a new prefix (the sheet part as
// it is to be written, without "!"), or an empty text to replace the whole reference with #REF!.
using SheetPrefixRewrite = std::function<std::optional<QString>(const QString &first, const QString &last)>;

// Applies `rewrite` to every sheet reference of a formula (text without "="). References
// into other workbooks ("[1]Sheet1!A1") and text in double quotes are left alone.
QString rewriteSheetReferences(const QString &formula, const SheetPrefixRewrite &rewrite);

// A sheet name as a formula writes it before "!": bare when it is plain letters, digits,
// '_' and '.', not starting with a digit and not reading as a cell reference; otherwise in
// apostrophes with inner apostrophes doubled.
QString quoteSheetName(const QString &name);

// The prefix for a reference spanning sheets `first` to `last` (one name when they are equal).
QString sheetPrefix(const QString &first, const QString &last);

// A rewrite that renames sheet `oldName` (any letter case) to `newName`.
SheetPrefixRewrite renamingSheet(const QString &oldName, const QString &newName);

// A rewrite that turns references to the sheets `removed` (any letter case) into #REF!.
SheetPrefixRewrite removingSheets(const QStringList &removed);

// Applies `rewrite` to the formulas held in the XML of a setting or a part: the text of
// formula, formula1, formula2 and f elements (any prefix) and sheet names in
// hyperlink location attributes. Gives the bytes unchanged when nothing changed.
QByteArray rewriteSheetReferencesInXml(const QByteArray &xml, const SheetPrefixRewrite &rewrite);

} // namespace tolvane
