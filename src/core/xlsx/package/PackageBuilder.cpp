/*
 * Writes the parts of a package through a zip writer and keeps the naming state they share. Every
 * part added or opened puts its lower-cased name into usedNames, so freeName can pick names no
 * other part has, and each content type given becomes an override entry. nameCarried names carried
 * parts depth first, and writeCarried later writes them; their .rels entries point to those names,
 * to the media list, or to text kept as written. Zip errors do not stop the building: keep stores
 * the first one in failure, for the caller to check.
 */
#include "core/xlsx/package/PackageBuilder.h"

#include "core/xlsx/model/Workbook.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QRegularExpression>
#include <algorithm>

namespace tolvane {

namespace {

void appendAttr(QByteArray &out, const char *name, const QString &value)
{
    // Writes ` name="value"` with the value XML-escaped, so types and targets holding '&' or
    // quotes keep the part well-formed.
    out += ' ';
    out += name;
    out += "=\"";
    xml::appendEscaped(out, value);
    out += '"';
}

} // namespace

QByteArray relsXml(const QList<RelEntry> &entries)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const RelEntry &e : entries) {
        out += "<Relationship";
        appendAttr(out, "Id", e.id);
        appendAttr(out, "Type", e.type);
        appendAttr(out, "Target", e.target);
        if (e.external)
            out += " TargetMode=\"External\"";
        out += "/>";
    }
    out += "</Relationships>";
    return out;
}

QString uniqueId(QSet<QString> &used, int *from)
{
    // Without `from`, every call searches from rId1; with it, the start is at least 1. Example:
    // used {rId1, rId2} and from = 1 give rId3 and leave from at 4.
    int n = from ? std::max(1, *from) : 1;
    while (used.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    QString id = QStringLiteral("rId%1").arg(n);
    used.insert(id);
    if (from)
        *from = n + 1;
    return id;
}

PackageBuilder::PackageBuilder(const Workbook &book, int level, bool compress)
    : zip(level), workbook(&book), compressed(compress)
{}

void PackageBuilder::add(const QString &name, QByteArray bytes, const QString &contentType, bool compress)
{
    // Names are stored lower-cased, so freeName treats names that differ only in case as taken.
    usedNames.insert(name.toLower());
    // The override key is the part name with a leading slash; an empty content type adds no
    // override.
    if (!contentType.isEmpty())
        overrides.append({u'/' + name, contentType});
    // The part is deflated only when both the builder and this call ask for it.
    keep(zip.add(name, bytes, compressed && compress));
}

void PackageBuilder::open(const QString &name, const QString &contentType)
{
    usedNames.insert(name.toLower());
    if (!contentType.isEmpty())
        overrides.append({u'/' + name, contentType});
    keep(zip.open(name, compressed));
}

void PackageBuilder::keep(const Result<void> &result)
{
    // Only the first error is stored; later failures and all successes leave failure as it is.
    if (!result && !failure)
        failure = result.error();
}

QString PackageBuilder::freeName(const QString &wanted)
{
    if (!usedNames.contains(wanted.toLower()))
        return wanted;
    // Splits the name into stem, trailing digits and extension. "xl/media/image1.png" gives
    // "xl/media/image", "1" and ".png", so the loop tries image2.png, then image3.png.
    // "xl/foo.xml" has no digits, so it starts at foo2.xml.
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d*)(\\.[^./]*)?$"));
    auto m = numbered.match(wanted);
    QString stem = m.captured(1), ext = m.captured(3);
    int n = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    QString candidate;
    do {
        candidate = stem + QString::number(++n) + ext;
    } while (usedNames.contains(candidate.toLower()));
    // The name is not reserved here; callers reserve it before they ask for another.
    return candidate;
}

void PackageBuilder::nameCarried(const QList<PartRelation> &relations)
{
    for (const PartRelation &r : relations) {
        if (!r.part || carriedNames.contains(r.part.get()))
            continue;
        QString name = freeName(r.part->path);
        reserve(name);
        // The name is recorded before the recursion, so a part reached again, through a cycle of
        // relations too, is skipped rather than named twice.
        carriedNames.insert(r.part.get(), name);
        nameCarried(r.part->relations);
    }
}

void PackageBuilder::nameCarried(const std::shared_ptr<CarriedPart> &part)
{
    if (!part || carriedNames.contains(part.get()))
        return;
    QString name = freeName(part->path);
    reserve(name);
    carriedNames.insert(part.get(), name);
    nameCarried(part->relations);
}

QString PackageBuilder::mediaName(int index) const
{
    const MediaImage &m = workbook->media()[index];
    return QStringLiteral("xl/media/") + m.name + u'.' + m.extension;
}

RelEntry PackageBuilder::relEntry(const PartRelation &r, const QString &fromFolder) const
{
    RelEntry e;
    e.id = r.id;
    e.type = r.type;
    // The cases go in the same order as in valid: external, media image, carried part, then the
    // target as written. Internal targets are made relative to the source part's folder.
    if (r.external) {
        e.external = true;
        e.target = r.externalTarget;
    } else if (r.mediaIndex >= 0) {
        e.target = package::relativePath(fromFolder, mediaName(r.mediaIndex));
    } else if (r.part) {
        // A carried part with no name yields an empty target through QHash::value, which is why
        // writeCarried keeps only the relations valid accepts.
        e.target = package::relativePath(fromFolder, carriedNames.value(r.part.get()));
    } else {
        e.target = r.verbatimTarget;
    }
    return e;
}

bool PackageBuilder::valid(const PartRelation &r) const
{
    if (r.external)
        return true;
    // A media index counts only inside the workbook's media list, which mediaName indexes without
    // a check.
    if (r.mediaIndex >= 0)
        return r.mediaIndex < workbook->media().size();
    if (r.part)
        return carriedNames.contains(r.part.get());
    return !r.verbatimTarget.isEmpty();
}

void PackageBuilder::writeCarried()
{
    QList<const CarriedPart *> parts = carriedNames.keys();
    // Sorting by assigned name sets the order in which parts enter the zip, rather than the hash's
    // order.
    std::sort(parts.begin(), parts.end(), [&](auto a, auto b) { return carriedNames[a] < carriedNames[b]; });
    for (const CarriedPart *part : parts) {
        const QString name = carriedNames.value(part);
        add(name, part->bytes, part->contentType);
        // A part with relations gets a .rels part, with no override, even when none of its
        // relations is valid and the part holds no entries.
        if (!part->relations.isEmpty()) {
            QList<RelEntry> rels;
            for (const PartRelation &r : part->relations) {
                if (valid(r))
                    rels.append(relEntry(r, package::folderOf(name)));
            }
            QString relsName = package::relsPathOf(name);
            add(relsName, relsXml(rels), QString());
        }
    }
}

} // namespace tolvane
