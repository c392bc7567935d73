#pragma once

#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"

#include <QHash>
#include <pugixml.hpp>
#include <string_view>

namespace tolvane {

// Reads an .xlsx package into a Workbook (the work behind loadWorkbook).
class WorkbookReader {
public:
    // Reads the package held by `bytes`.
    static Result<Workbook> read(const QByteArray &bytes, const LoadOptions &options);
    // Reads a package whose archive was already read (see openPackage).
    static Result<Workbook> read(ZipArchive archive, const LoadOptions &options);
    // Reads the archive of an .xlsx package, with the error that loading gives for bytes that
    // are none.
    static Result<ZipArchive> openPackage(const QByteArray &bytes);

private:
    struct Relation {
        QString id, type, target;  // target resolved to a part name unless external
        bool external = false;
    };
    explicit WorkbookReader(ZipArchive archive) : m_zip(std::move(archive)) {}
    Result<void> run(const LoadOptions &options);
    Result<QList<Relation>> relationsOf(const QString &partName);
    QString contentTypeOf(const QString &partName) const;
    std::shared_ptr<CarriedPart> carry(const QString &partName);
    PartRelation carryRelation(const Relation &relation);
    Result<void> readContentTypes();
    Result<void> readStyles(const QString &partName);
    Result<void> readSharedStrings(const QString &partName);
    Result<void> readSheet(Worksheet &sheet, const QString &partName);
    Result<void> readSheetData(Worksheet &sheet, const pugi::xml_node &sheetData);
    bool streamSheetData(Worksheet &sheet, QByteArray &data);
    bool streamSharedStrings(const QByteArray &data);
    CellValue cellValueOf(std::string_view type, const char *vtext, int style, const pugi::xml_node &isNode) const;
    Result<void> readDrawing(Worksheet &sheet, const QString &partName);
    Result<void> readCellImages(const QString &partName);
    void readCoreProperties(const QString &partName);
    void readMedia();
    void readDefinedNames(const pugi::xml_node &definedNames, const QList<Worksheet *> &byPosition);

    ZipArchive m_zip;
    Workbook m_workbook;
    QHash<QString, QString> m_defaults;   // extension (lower-case) → content type
    QHash<QString, QString> m_overrides;  // part name (lower-case) → content type
    QHash<QString, std::shared_ptr<CarriedPart>> m_carried;
    QHash<QString, int> m_mediaByPath;    // lower-case part name → media index
    QHash<QString, bool> m_skipParts;     // parts the model reads itself (never carried)
    std::vector<CellValue> m_sharedStrings;
};

} // namespace tolvane
