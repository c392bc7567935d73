/*
 * Reads a .docx zip into a DocxPackage and answers questions about its parts. read() refuses
 * compound-file input and opens the archive. In Linked mode it then loads only the parts reachable
 * through relationships, before reading content types, because part() treats an unloaded entry as
 * missing. It then picks the main document part. relationships() parses a part's .rels afresh on
 * each call and resolves internal targets against the part's folder; relatedPart and
 * loadLinkedParts build on it. contentType combines the content-type overrides, the extension
 * defaults and a built-in guess table.
 */
#include "core/docx/DocxPackage.h"

#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

QString extensionOf(const QString &name)
{
    // There is an extension only when the last dot comes after the last slash: "word/media/a.PNG"
    // gives "png", while "a.b/c" or a name with no dot gives empty.
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype slash = name.lastIndexOf(u'/');
    return dot > slash ? name.mid(dot + 1).toLower() : QString();
}

// Types of the picture formats that documents hold, for packages whose content types miss one.
QString guessedType(const QString &extension)
{
    static const QHash<QString, QString> types{
        {u"png"_s, u"image/png"_s},    {u"jpg"_s, u"image/jpeg"_s},     {u"jpeg"_s, u"image/jpeg"_s},
        {u"jpe"_s, u"image/jpeg"_s},   {u"gif"_s, u"image/gif"_s},      {u"bmp"_s, u"image/bmp"_s},
        {u"tif"_s, u"image/tiff"_s},   {u"tiff"_s, u"image/tiff"_s},    {u"emf"_s, u"image/x-emf"_s},
        {u"wmf"_s, u"image/x-wmf"_s},  {u"svg"_s, u"image/svg+xml"_s},  {u"webp"_s, u"image/webp"_s},
        {u"ico"_s, u"image/x-icon"_s}, {u"xml"_s, u"application/xml"_s}};
    // Any extension not in the table, including an empty one, maps to application/octet-stream.
    return types.value(extension, u"application/octet-stream"_s);
}

} // namespace

Result<DocxPackage> DocxPackage::read(const QByteArray &bytes, const ZipLimits &limits, Parts parts)
{
    // A file starting with these bytes is refused before any zip parsing, with a message naming
    // password protection or the old doc format.
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return fail(u"文件已加密（设有打开密码）或是旧版 doc 格式，请在文字处理软件中另存为 docx 后再试"_s);
    auto zip = parts == Parts::All ? ZipArchive::read(bytes, limits) : ZipArchive::open(bytes, limits);
    if (!zip)
        return fail(u"不是有效的 docx 文件：%1"_s.arg(zip.error().message));
    // Part names are unique ignoring letter case: an archive that holds one twice is damaged,
    // and which of the two a reader takes is anyone's guess.
    if (!zip->repeatedName().isEmpty())
        return fail(u"不是有效的 docx 文件：文件已损坏，压缩包中有两个“%1”"_s.arg(zip->repeatedName()));
    DocxPackage package;
    package.m_zip = std::move(*zip);
    // In Linked mode parts are loaded before content types and relationships are read, since
    // part() returns null for an entry not yet loaded.
    if (parts == Parts::Linked) {
        if (auto ok = package.loadLinkedParts(); !ok)
            return fail(u"不是有效的 docx 文件：%1"_s.arg(ok.error().message));
    }
    // A missing [Content_Types].xml is no error; only a part that is not well-formed fails the
    // read.
    if (auto ok = package.readContentTypes(); !ok)
        return std::unexpected(ok.error());

    // The main part is what the package relationships name as the office document; a package
    // without them is read from the usual place.
    auto rels = package.relationships(QString());
    if (!rels)
        return std::unexpected(rels.error());
    for (const PackageRelationship &r : *rels) {
        // The first internal officeDocument relationship whose target is present and loaded wins;
        // one pointing at a missing part is passed over.
        if (!r.external && package::relationKind(r.type) == u"officeDocument" && package.part(r.target)) {
            package.m_mainPart = r.target;
            break;
        }
    }
    if (package.m_mainPart.isEmpty() && package.part(u"word/document.xml"_s))
        package.m_mainPart = u"word/document.xml"_s;
    if (package.m_mainPart.isEmpty())
        return fail(u"不是有效的 docx 文件：缺少文档正文部分"_s);
    return package;
}

const QByteArray *DocxPackage::part(const QString &name) const
{
    const ZipEntry *entry = m_zip.find(name);
    return entry && m_zip.isLoaded(*entry) ? &entry->data : nullptr;
}

Result<void> DocxPackage::loadLinkedParts()
{
    // The content types, then every part that relationships reach from the package, with the
    // relationships of each; the usual main part too, for packages without relationships.
    // A relationships part that is not well-formed is left for its reader to report.
    for (const QString &name : {u"[Content_Types].xml"_s, u"word/document.xml"_s}) {
        // These two are loaded whether or not any relationship names them, and a failed load ends
        // the read with its error.
        if (auto loaded = m_zip.load(name); !loaded)
            return std::unexpected(loaded.error());
    }
    // Depth-first walk from the package root, written as the empty name, whose relationships live
    // in _rels/.rels. `seen` holds archive names, so a cycle such as a part linking back to the
    // document loads each part once.
    QList<QString> pending{QString()};
    QSet<QString> seen{QString()};
    while (!pending.isEmpty()) {
        const QString partName = pending.takeLast();
        const QString relsName = partName.isEmpty() ? u"_rels/.rels"_s : package::relsPathOf(partName);
        if (auto loaded = m_zip.load(relsName); !loaded)
            return std::unexpected(loaded.error());
        auto rels = relationships(partName);
        if (!rels)
            continue;
        for (const PackageRelationship &r : *rels) {
            // External targets are URIs, not parts, and internal targets absent from the archive
            // are skipped.
            const ZipEntry *target = r.external ? nullptr : m_zip.find(r.target);
            if (!target || seen.contains(target->name))
                continue;
            seen.insert(target->name);
            if (auto loaded = m_zip.load(target->name); !loaded)
                return std::unexpected(loaded.error());
            pending.append(target->name);
        }
    }
    return {};
}

// Defaults are keyed by lower-case extension, and overrides by part name resolved from the package
// root and lower-cased, so contentType can match either ignoring case. A later duplicate replaces
// an earlier one.
Result<void> DocxPackage::readContentTypes()
{
    const QByteArray *types = part(u"[Content_Types].xml"_s);
    if (!types)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, *types, u"[Content_Types].xml"_s); !ok)
        return ok;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (xml::is(n, "Default"))
            m_defaults.insert(QString::fromUtf8(xml::attr(n, "Extension").value()).toLower(),
                              QString::fromUtf8(xml::attr(n, "ContentType").value()));
        else if (xml::is(n, "Override"))
            m_overrides.insert(
                package::resolve(QString(), QString::fromUtf8(xml::attr(n, "PartName").value())).toLower(),
                QString::fromUtf8(xml::attr(n, "ContentType").value()));
    }
    return {};
}

// E.g. "word/media/image1.PNG" with no override and no png Default falls through to the guess
// table and gives image/png. An override or Default whose ContentType is empty is skipped as if
// absent.
QString DocxPackage::contentType(const QString &partName) const
{
    auto it = m_overrides.constFind(partName.toLower());
    if (it != m_overrides.constEnd() && !it->isEmpty())
        return *it;
    const QString extension = extensionOf(partName);
    const QString byDefault = m_defaults.value(extension);
    return byDefault.isEmpty() ? guessedType(extension) : byDefault;
}

Result<QList<PackageRelationship>> DocxPackage::relationships(const QString &partName) const
{
    QList<PackageRelationship> list;
    const QString relsName = partName.isEmpty() ? u"_rels/.rels"_s : package::relsPathOf(partName);
    const QByteArray *data = part(relsName);
    if (!data)
        return list;
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, *data, relsName); !ok)
        return std::unexpected(ok.error());
    // Internal targets are resolved against the folder of the part that owns the relationships,
    // not against the package root.
    const QString folder = package::folderOf(partName);
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || !xml::is(n, "Relationship"))
            continue;
        PackageRelationship r;
        r.id = QString::fromUtf8(xml::attr(n, "Id").value());
        r.type = QString::fromUtf8(xml::attr(n, "Type").value());
        const QString target = QString::fromUtf8(xml::attr(n, "Target").value());
        // TargetMode is compared ignoring case, and external targets are kept exactly as written.
        r.external =
            QString::fromUtf8(xml::attr(n, "TargetMode").value()).compare(u"External"_s, Qt::CaseInsensitive) == 0;
        r.target = r.external ? target : package::resolve(folder, target);
        list.append(std::move(r));
    }
    return list;
}

QString DocxPackage::relatedPart(const QString &partName, const QString &kind) const
{
    auto rels = relationships(partName);
    // A relationships part that is not well-formed gives the same empty answer as no match.
    if (!rels)
        return {};
    for (const PackageRelationship &r : *rels) {
        if (!r.external && package::relationKind(r.type) == kind)
            return r.target;
    }
    return {};
}

} // namespace tolvane
