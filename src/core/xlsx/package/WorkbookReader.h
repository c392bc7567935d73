#pragma once

#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/package/CellDecoding.h"
#include "core/zip/ZipArchive.h"

#include <QHash>
#include <optional>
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
    using Relation = decoding::Relation;
    // A sheet listed by the workbook part, with the relationship that names its part.
    struct PendingSheet {
        Worksheet *sheet;
        Relation relation;
    };
    explicit WorkbookReader(ZipArchive archive) : m_zip(std::move(archive)) {}
    Result<void> run(const LoadOptions &options);
    // The steps of run, in order.
    Result<QString> findWorkbookPart(const QList<Relation> &rootRels);
    void readPackageProperties(const QList<Relation> &rootRels);
    Result<void> readModelParts(const QList<Relation> &wbRels);
    void readWorkbookChildren(const pugi::xml_node &root, pugi::xml_node &sheetsNode, pugi::xml_node &namesNode);
    Result<void> listSheets(const pugi::xml_node &sheetsNode, const QList<Relation> &wbRels,
                            QList<PendingSheet> &pending);
    Result<void> readSheets(const QList<PendingSheet> &pending, const LoadOptions &options);
    void carryOtherParts(const QList<Relation> &rootRels, const QList<Relation> &wbRels);

    // The part loaded (null when missing or damaged: the first damage found is kept in
    // m_damage and fails the read).
    const ZipEntry *part(const QString &partName);
    // The relationships of a part (its .rels part loaded through part()).
    Result<QList<Relation>> relations(const QString &partName);
    QString contentTypeOf(const QString &partName) const;
    std::shared_ptr<CarriedPart> carry(const QString &partName);
    PartRelation carryRelation(const Relation &relation);
    Result<void> readContentTypes();
    Result<void> readStyles(const QString &partName);
    Result<void> readSharedStrings(const QString &partName);
    Result<void> readSheet(Worksheet &sheet, const QString &partName);
    static void dropDimensionMissingValues(Worksheet &sheet);
    Result<void> readDrawing(Worksheet &sheet, const QString &partName);
    Result<void> readCellImages(const QString &partName);
    void readCoreProperties(const QString &partName);
    void readMedia();
    void readDefinedNames(const pugi::xml_node &definedNames, const QList<Worksheet *> &byPosition);

    ZipArchive m_zip;
    std::optional<Error> m_damage;
    Workbook m_workbook;
    QHash<QString, QString> m_defaults;  // extension (lower-case) → content type
    QHash<QString, QString> m_overrides; // part name (lower-case) → content type
    QHash<QString, std::shared_ptr<CarriedPart>> m_carried;
    QHash<QString, int> m_mediaByPath; // lower-case part name → media index
    QHash<QString, bool> m_skipParts;  // parts the model reads itself (never carried)
    std::vector<CellValue> m_sharedStrings;
};

} // namespace tolvane
