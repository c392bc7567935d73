#pragma once

// Checks that an .xlsx (or any OPC) package holds together: every relationship id that a part
// uses is declared in that part's .rels, every relationship that names a part points at a
// part of the package, and every part has a content type whose override names a real part.
// Written independently of the package code under test (its own path resolution), so that
// tests can run it after any load, save, split, copy or remove.

#include "core/zip/ZipArchive.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <pugixml.hpp>
#include <cstring>
#include <vector>

namespace tolvane::test {

namespace packagecheck {

inline const char *const relationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char *const strictRelationshipsNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline const char *const vmlOfficeNs = "urn:schemas-microsoft-com:office:office";

// The part named by `target` relative to the folder `folder` ("" = package root), with "."
// and ".." resolved; a target starting with '/' is taken from the root. Empty when it climbs
// above the root.
inline QString resolve(const QString &folder, const QString &target)
{
    QStringList segments = target.startsWith(u'/') ? QStringList() : folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &s : target.split(u'/', Qt::SkipEmptyParts)) {
        if (s == u".")
            continue;
        if (s == u"..") {
            if (segments.isEmpty())
                return QString();
            segments.removeLast();
            continue;
        }
        segments.append(s);
    }
    return segments.join(u'/');
}

// The part whose relationships a .rels part holds ("" for the package's own "_rels/.rels"),
// or none when the name is not a relationships part name.
inline std::optional<QString> sourceOfRels(const QString &relsName)
{
    static const QRegularExpression form(QStringLiteral("^(?:(.*)/)?_rels/([^/]*)\\.rels$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(relsName);
    if (!m.hasMatch())
        return std::nullopt;
    const QString folder = m.captured(1), file = m.captured(2);
    if (file.isEmpty())
        return folder.isEmpty() ? std::optional<QString>(QString()) : std::nullopt;
    return folder.isEmpty() ? file : folder + u'/' + file;
}

// True for a target that names no part: a fragment ("#Sheet1!A1") or an address with a scheme.
inline bool namesNoPart(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return target.startsWith(u'#') || scheme.match(target).hasMatch();
}

// Collects the relationship ids used by the attributes of `node` and its descendants, with the
// namespace prefixes in scope resolved.
inline void collectIds(const pugi::xml_node &node, QHash<QString, QString> scope, QStringList &ids)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        if (std::strcmp(name, "xmlns") == 0)
            scope.insert(QString(), QString::fromUtf8(a.value()));
        else if (std::strncmp(name, "xmlns:", 6) == 0)
            scope.insert(QString::fromUtf8(name + 6), QString::fromUtf8(a.value()));
    }
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *colon = std::strchr(name, ':');
        if (!colon || std::strncmp(name, "xmlns", 5) == 0)
            continue; // unprefixed attributes are in no namespace
        const QString ns = scope.value(QString::fromUtf8(name, int(colon - name)));
        const bool relationship = ns == QLatin1String(relationshipsNs) || ns == QLatin1String(strictRelationshipsNs);
        const bool vmlRelation = ns == QLatin1String(vmlOfficeNs) && std::strcmp(colon + 1, "relid") == 0;
        if ((relationship || vmlRelation) && *a.value())
            ids.append(QString::fromUtf8(a.value()));
    }
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            collectIds(c, scope, ids);
    }
}

} // namespace packagecheck

// The consistency faults of a package, one text per fault ("part: what"); empty when it
// holds together. A package that is not a readable zip gives one fault.
inline QStringList packageProblems(const QByteArray &package)
{
    using namespace packagecheck;
    QStringList problems;
    auto zip = ZipArchive::read(package);
    if (!zip)
        return {QStringLiteral("not a readable package: ") + zip.error().message};

    QHash<QString, const ZipEntry *> parts; // lower-case name → entry (part names ignore case)
    for (const ZipEntry &e : zip->entries()) {
        if (!e.name.endsWith(u'/'))
            parts.insert(e.name.toLower(), &e);
    }

    // Content types: each override names a part, each part has a type.
    QHash<QString, QString> defaults, overrides;
    const ZipEntry *types = zip->find(QStringLiteral("[Content_Types].xml"));
    pugi::xml_document typesDoc;
    if (!types || !typesDoc.load_buffer(types->data.constData(), size_t(types->data.size()))) {
        problems.append(QStringLiteral("[Content_Types].xml: missing or not well-formed"));
    } else {
        for (pugi::xml_node n = typesDoc.document_element().first_child(); n; n = n.next_sibling()) {
            const char *name = n.name();
            if (const char *colon = std::strchr(name, ':'))
                name = colon + 1;
            if (std::strcmp(name, "Default") == 0) {
                defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower(),
                                QString::fromUtf8(n.attribute("ContentType").value()));
            } else if (std::strcmp(name, "Override") == 0) {
                const QString part = resolve(QString(), QString::fromUtf8(n.attribute("PartName").value()));
                overrides.insert(part.toLower(), QString::fromUtf8(n.attribute("ContentType").value()));
                if (!parts.contains(part.toLower()))
                    problems.append(QStringLiteral("[Content_Types].xml: override for the missing part /") + part);
            }
        }
        for (const ZipEntry *e : std::as_const(parts)) {
            if (e->name == u"[Content_Types].xml" || overrides.contains(e->name.toLower()))
                continue;
            const qsizetype dot = e->name.lastIndexOf(u'.');
            const qsizetype slash = e->name.lastIndexOf(u'/');
            const QString ext = dot > slash ? e->name.mid(dot + 1).toLower() : QString();
            if (!defaults.contains(ext))
                problems.append(e->name + QStringLiteral(": no content type"));
        }
    }

    // Relationships: targets exist; ids used by each part are declared.
    QHash<QString, QSet<QString>> declared; // lower-case source part → ids
    for (const ZipEntry *e : std::as_const(parts)) {
        const auto source = sourceOfRels(e->name);
        if (!source)
            continue;
        if (!source->isEmpty() && !parts.contains(source->toLower()))
            problems.append(e->name + QStringLiteral(": relationships of the missing part ") + *source);
        pugi::xml_document doc;
        if (!doc.load_buffer(e->data.constData(), size_t(e->data.size()))) {
            problems.append(e->name + QStringLiteral(": not well-formed"));
            continue;
        }
        const qsizetype slash = source->lastIndexOf(u'/');
        const QString folder = slash < 0 ? QString() : source->left(slash);
        QSet<QString> &ids = declared[source->toLower()];
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element)
                continue;
            const QString id = QString::fromUtf8(r.attribute("Id").value());
            const QString target = QString::fromUtf8(r.attribute("Target").value());
            if (id.isEmpty())
                problems.append(e->name + QStringLiteral(": a relationship without an id"));
            else if (ids.contains(id))
                problems.append(e->name + QStringLiteral(": the id %1 is declared twice").arg(id));
            ids.insert(id);
            if (QString::fromUtf8(r.attribute("TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0
                || namesNoPart(target))
                continue;
            const QString part = resolve(folder, QUrl::fromPercentEncoding(target.toUtf8()));
            if (part.isEmpty() || !parts.contains(part.toLower()))
                problems.append(e->name + QStringLiteral(": %1 points at the missing part %2").arg(id, target));
        }
    }
    for (const ZipEntry *e : std::as_const(parts)) {
        const QString lower = e->name.toLower();
        if (!(lower.endsWith(u".xml") || lower.endsWith(u".vml")) || lower == u"[content_types].xml")
            continue;
        pugi::xml_document doc;
        if (!doc.load_buffer(e->data.constData(), size_t(e->data.size()))) {
            if (!lower.endsWith(u".vml")) // legacy VML is often not well-formed XML
                problems.append(e->name + QStringLiteral(": not well-formed"));
            continue;
        }
        QStringList used;
        collectIds(doc.document_element(), {}, used);
        const QSet<QString> ids = declared.value(lower);
        for (const QString &id : std::as_const(used)) {
            if (!ids.contains(id))
                problems.append(e->name + QStringLiteral(": refers to the undeclared relationship ") + id);
        }
    }
    problems.removeDuplicates();
    problems.sort();
    return problems;
}

} // namespace tolvane::test
