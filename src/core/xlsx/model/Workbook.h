#pragma once

#include "core/text/Error.h"
#include "core/xlsx/model/CellImage.h"
#include "core/xlsx/model/MediaImage.h"
#include "core/xlsx/model/SheetNameError.h"
#include "core/xlsx/model/StyleTable.h"
#include "core/xlsx/model/Worksheet.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// A defined name of the workbook other than a print area.
struct DefinedName {
    QString name;
    QString formula;                               // the text of the name, e.g. "Sheet1!$A$1:$B$2"
    Worksheet *localSheet = nullptr;               // the sheet it belongs to, or null for a global name
    QList<std::pair<QString, QString>> attributes; // other attributes as written (hidden, comment, ...)
};

// Document properties of the package (docProps/core.xml).
struct DocumentProperties {
    QString title, subject, creator, keywords, description, lastModifiedBy, category;
    QDateTime created, modified;
};

// A workbook in memory: sheets in tab order, the style table, theme, defined names,
// document properties, media and in-cell pictures, plus parts it carries unchanged.
class Workbook {
public:
    // An empty workbook (no sheets, minimal styles with the given default font).
    Workbook();
    Workbook(Workbook &&other) noexcept;
    Workbook &operator=(Workbook &&other) noexcept;
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    ~Workbook();

    // The sheets in tab order, hidden ones included.
    QList<Worksheet *> sheetsInOrder() const;
    // The number of sheets.
    int sheetCount() const { return int(m_sheets.size()); }
    // The sheet at a tab position, or null.
    Worksheet *sheetAt(int position) const;
    // The sheet of that name (ignoring letter case), or null.
    Worksheet *sheetByName(const QString &name) const;
    // The tab position of a sheet of this workbook, or -1.
    int positionOf(const Worksheet *sheet) const;

    // Checks a candidate name under the sheet-name rules; gives the name to use (cut to 31).
    std::expected<QString, SheetNameError> checkSheetName(const CellValue &candidate) const;
    // Adds an empty visible sheet after the last tab, with the lowest free sheet number;
    // named "sheet" + number when no name is given.
    std::expected<Worksheet *, SheetNameError> addSheet(const std::optional<CellValue> &name = std::nullopt);
    // Removes a sheet of this workbook; the others keep their order. Its local names go with
    // it, and references to it in formulas and other names become #REF!.
    void removeSheet(Worksheet *sheet);
    // Removes several sheets at once (one pass over the formulas of the sheets that stay).
    void removeSheets(const QList<Worksheet *> &sheets);
    // Renames a sheet under the sheet-name rules; the exact current name does nothing.
    // Formulas, defined names, settings and charts that name the sheet follow the new name.
    std::expected<void, SheetNameError> renameSheet(Worksheet *sheet, const CellValue &name);
    // Copies a sheet (of this or another workbook) to a new sheet after the last tab (see copySheet).
    std::expected<Worksheet *, SheetNameError> copySheet(const Worksheet &source, const CellValue &name,
                                                         bool keepPictures);
    // Moves a sheet to a tab position.
    void moveSheet(Worksheet *sheet, int position);

    StyleTable &styles() { return m_styles; }
    const StyleTable &styles() const { return m_styles; }
    // True when dates count from 1904-01-01 (the 1904 date system).
    bool date1904() const { return m_date1904; }
    void setDate1904(bool on) { m_date1904 = on; }
    // The theme part as read (null when the package has none).
    const std::shared_ptr<CarriedPart> &theme() const { return m_theme; }
    void setTheme(std::shared_ptr<CarriedPart> theme) { m_theme = std::move(theme); }
    QList<DefinedName> &definedNames() { return m_definedNames; }
    const QList<DefinedName> &definedNames() const { return m_definedNames; }
    DocumentProperties &properties() { return m_properties; }
    const DocumentProperties &properties() const { return m_properties; }
    QList<MediaImage> &media() { return m_media; }
    const QList<MediaImage> &media() const { return m_media; }
    QList<CellImage> &cellImages() { return m_cellImages; }
    const QList<CellImage> &cellImages() const { return m_cellImages; }
    // Relationships of the cell-images part: id → target relative to xl/ (in order).
    QList<std::pair<QString, QString>> &cellImageRelations() { return m_cellImageRelations; }
    const QList<std::pair<QString, QString>> &cellImageRelations() const { return m_cellImageRelations; }

    // The text of the cell format's number format and the displayed text of a cell.
    QString displayedText(const Worksheet &sheet, int row, int column) const;
    // Index in the media list of an image with exactly these bytes and extension, added when missing.
    int mediaIndexFor(const MediaImage &image);

    // Carried workbook content (used by the reader and writer).
    struct Carried {
        QList<SheetFragment> fragments; // workbook.xml children kept as written
        QList<std::pair<QString, QString>> workbookPrAttributes;
        QList<std::pair<QString, QString>> namespaces; // of workbook.xml's root
        QList<PartRelation> relations;                 // workbook-level parts kept as read
        QList<PartRelation> packageRelations;          // package-level parts kept as read
        QByteArray appProperties;                      // docProps/app.xml as read
    };
    Carried &carried() { return m_carried; }
    const Carried &carried() const { return m_carried; }

    // Used by the reader: appends a sheet with a given number.
    Worksheet *appendSheet(const QString &name, int sheetNumber);

    // Applies a sheet-reference rewrite to every formula of the workbook: cells, defined
    // names, sheet settings (validations, conditional formats, hyperlink locations) and charts.
    void rewriteSheetReferences(const std::function<std::optional<QString>(const QString &, const QString &)> &rewrite);

private:
    void rebindSheets();
    void copyNamesOf(const Worksheet &source, Worksheet &copy);
    int lowestFreeSheetNumber() const;
    void indexSheet(Worksheet *sheet);
    void reindexSheets();

    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    // The sheets by name compared without letter case (case-folded name → the first sheet in
    // tab order of that name), and the sheet numbers in use, so that finding a sheet by name
    // and adding a sheet cost the same however many sheets there are.
    QHash<QString, Worksheet *> m_sheetsByName;
    QSet<int> m_usedNumbers;
    mutable int m_freeNumberFrom = 1; // every number below it is in use
    bool m_nameClash = false;         // two sheets share a name (a damaged file): reindex on change
    StyleTable m_styles;
    bool m_date1904 = false;
    std::shared_ptr<CarriedPart> m_theme;
    QList<DefinedName> m_definedNames;
    DocumentProperties m_properties;
    QList<MediaImage> m_media;
    QList<CellImage> m_cellImages;
    QList<std::pair<QString, QString>> m_cellImageRelations;
    Carried m_carried;
};

// Options of loadWorkbook.
struct LoadOptions {
    // Read only the first sheet in tab order (the others are still listed, empty and without
    // settings); for readers that need one sheet fast.
    bool firstSheetOnly = false;
};

// Options of saveWorkbook.
struct SaveOptions {
    // Deflate the entries (true) or store them (false).
    bool compressed = true;
    // Deflate level 1-9.
    int level = 1;
};

// Reads a whole .xlsx package.
Result<Workbook> loadWorkbook(const QByteArray &bytes, const LoadOptions &options = {});
// Writes the workbook as a complete .xlsx package.
Result<QByteArray> saveWorkbook(const Workbook &workbook, const SaveOptions &options = {});
// The sheets in tab order, hidden ones included.
QList<Worksheet *> sheetsInOrder(const Workbook &workbook);
// Adds a sheet after the last tab (see Workbook::addSheet).
std::expected<Worksheet *, SheetNameError> addSheet(Workbook &workbook,
                                                    const std::optional<CellValue> &name = std::nullopt);
// Removes a sheet; references to it become #REF! (see Workbook::removeSheet).
void removeSheet(Workbook &workbook, Worksheet *sheet);
// Removes several sheets in one pass.
void removeSheets(Workbook &workbook, const QList<Worksheet *> &sheets);
// Renames a sheet under the sheet-name rules.
std::expected<void, SheetNameError> renameSheet(Worksheet *sheet, const CellValue &name);
// Copies `source` into `target` after its last tab, named `name`; anchored pictures only
// when keepPictures.
std::expected<Worksheet *, SheetNameError> copySheet(Workbook &target, const Worksheet &source, const CellValue &name,
                                                     bool keepPictures);

// For a covered source cell, the target row of its master (or none): arguments are the
// source row, the master's source row and the target row.
using MergeRule = std::function<std::optional<int>(int sourceRow, int masterRow, int targetRow)>;
// Rule: target rows and master rows shifted by the same offset.
MergeRule sameOffsetRule(int offset);
// Rule: master rows stay at their source row numbers.
MergeRule samePositionsRule();
// Rule: the master lies as many rows above the target row as in the source; none when
// that row is at or above `headerRow`.
MergeRule relativeRule(int headerRow);
// Copies a source row into row `targetRow` of `target`: values, row style and height,
// cell styles, and merges by `rule`.
void copyRowInto(Worksheet &target, int targetRow, const Worksheet &source, int sourceRow, const MergeRule &rule);

// An image read from the workbook: bytes, media name and extension.
struct CellImageData {
    QByteArray bytes;
    QString name;
    QString extension;
};
// The in-cell picture that a text of the form =DISPIMG("ID_…",1) names, or none.
std::optional<CellImageData> readCellImage(const Workbook &workbook, const QString &text);
// Places an image in a cell as an in-cell picture; returns the picture's name. Fails when
// the image's pixel size cannot be read.
Result<QString> placeCellImage(Workbook &workbook, Worksheet &sheet, int row, int column, const QByteArray &bytes,
                               const QString &extension);

} // namespace tolvane
