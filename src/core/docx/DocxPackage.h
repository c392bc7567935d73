#pragma once

#include "core/docx/PackageRelationship.h"
#include "core/text/Error.h"
#include "core/zip/ZipArchive.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tolvane {

// A WordprocessingML package read into memory: its parts, content types and relationships,
// and the name of its main document part. Reading, template filling and rendering share it.
class DocxPackage {
public:
    // Which parts are inflated: those that relationships reach from the package (what a
    // reader can get to), or all of them (for a package that is written again whole).
    enum class Parts { Linked, All };

    // Reads a .docx package; fails on bytes that are no zip archive, an archive beyond the
    // zip limits, one that holds a part name twice (ignoring letter case), broken content
    // types, a damaged part among those read, or a package without a main document part.
    // Parts that are not read are as if missing.
    static Result<DocxPackage> read(const QByteArray &bytes, const ZipLimits &limits = {}, Parts parts = Parts::Linked);

    // The main document part, e.g. "word/document.xml".
    const QString &mainPart() const { return m_mainPart; }
    // The bytes of a part (exact name first, then ignoring letter case), or null when missing.
    const QByteArray *part(const QString &name) const;
    // The content type of a part: its override, else the default of its extension, else a
    // type guessed from common picture extensions, else "application/octet-stream".
    QString contentType(const QString &partName) const;
    // The relationships of a part in the order written (empty when it has none). Fails when
    // its relationships part is not well-formed XML.
    Result<QList<PackageRelationship>> relationships(const QString &partName) const;
    // The first internal relationship of a part whose type ends with "/" + `kind`
    // (e.g. "styles", "numbering"): the target part name, or empty.
    QString relatedPart(const QString &partName, const QString &kind) const;
    // The zip archive itself.
    const ZipArchive &archive() const { return m_zip; }

private:
    Result<void> readContentTypes();
    Result<void> loadLinkedParts();
    ZipArchive m_zip;
    QString m_mainPart;
    QHash<QString, QString> m_defaults;  // lower-case extension → type
    QHash<QString, QString> m_overrides; // lower-case part name → type
};

} // namespace tolvane
