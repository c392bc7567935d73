#pragma once

#include "core/text/Error.h"
#include "core/xlsx/model/CarriedPart.h"
#include "core/zip/ZipWriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tolvane {

class Workbook;

// One entry of a .rels part.
struct RelEntry {
    QString id, type, target;
    bool external = false;
};

// The XML of a .rels part holding `entries`.
QByteArray relsXml(const QList<RelEntry> &entries);
// The lowest "rIdN" not in `used`; it is added to `used`.
// With `from`, the search starts there and `from` moves past the id given: every id below it
// must be in `used` (a set ids are only added to), so that giving many ids costs the same each.
QString uniqueId(QSet<QString> &used, int *from = nullptr);

// Assigns part names and collects the parts of a package being written: parts go to the zip
// writer as they are added, their content types are gathered for [Content_Types].xml.
class PackageBuilder {
public:
    // A builder for `workbook`, deflating at `level` when `compressed`.
    PackageBuilder(const Workbook &workbook, int level, bool compressed);

    ZipWriter zip;                // parts are compressed as they are added
    std::optional<Error> failure; // the first error of the zip writer
    QSet<QString> usedNames;      // lower-case
    QList<std::pair<QString, QString>> overrides;
    QHash<QString, QString> defaults;
    QHash<const CarriedPart *, QString> carriedNames;
    const Workbook *workbook = nullptr;
    bool compressed = true;

    // Adds a whole part (with an override content type unless `contentType` is empty).
    void add(const QString &name, QByteArray bytes, const QString &contentType, bool compress = true);
    // Starts a part whose bytes come in pieces (write, then close).
    void open(const QString &name, const QString &contentType);
    // Appends to the open part.
    void write(QByteArrayView bytes) { keep(zip.write(bytes)); }
    // Closes the open part.
    void close() { keep(zip.close()); }
    // Keeps the first failure of the zip writer.
    void keep(const Result<void> &result);
    // `wanted` when free, else the same name with the next free number.
    QString freeName(const QString &wanted);
    // Marks a name as taken.
    void reserve(const QString &name) { usedNames.insert(name.toLower()); }
    // Gives every carried part reachable from `relations` a name.
    void nameCarried(const QList<PartRelation> &relations);
    // Gives a carried part and the parts it refers to a name.
    void nameCarried(const std::shared_ptr<CarriedPart> &part);
    // The part name of the workbook's media image `index`.
    QString mediaName(int index) const;
    // The .rels entry of a relationship written from a part in `fromFolder`.
    RelEntry relEntry(const PartRelation &r, const QString &fromFolder) const;
    // True when the relationship's target is written into the package (or lies outside it).
    bool valid(const PartRelation &r) const;
    // Writes every named carried part with its relationships.
    void writeCarried();
};

} // namespace tolvane
