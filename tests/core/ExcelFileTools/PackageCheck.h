#pragma once

// A consistency check of an .xlsx package: every internal relationship points at a part that
// is there, every relationship id a part uses is declared in its relationships, every part has
// a content type, and every defined name names sheets the workbook has.

#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <pugixml.hpp>

namespace tolvane::test {

inline QString resolvePart(const QString &source, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    const QString folder = source.contains(u'/') ? source.left(source.lastIndexOf(u'/') + 1) : QString();
    return QDir::cleanPath(folder + target);
}

// The faults found; empty when the package is consistent.
inline QStringList packageFaults(const QByteArray &package)
{
    QStringList faults;
    auto zip = ZipArchive::read(package);
    if (!zip)
        return {zip.error().message};
    QHash<QString, QByteArray> parts;
    for (const ZipEntry &e : zip->entries())
        parts.insert(e.name, e.data);
    // content types
    pugi::xml_document types;
    const QByteArray typesXml = parts.value(QStringLiteral("[Content_Types].xml"));
    if (!types.load_buffer(typesXml.constData(), size_t(typesXml.size())))
        return {QStringLiteral("[Content_Types].xml unreadable")};
    QSet<QString> defaults, overrides;
    for (pugi::xml_node n : types.document_element().children()) {
        if (QByteArray(n.name()) == "Default")
            defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower());
        else if (QByteArray(n.name()) == "Override") {
            const QString p = QString::fromUtf8(n.attribute("PartName").value()).mid(1);
            overrides.insert(p);
            if (!parts.contains(p))
                faults << QStringLiteral("content type for missing part %1").arg(p);
        }
    }
    for (const QString &p : parts.keys()) {
        if (p == u"[Content_Types].xml" || p.endsWith(u'/'))
            continue;
        if (!overrides.contains(p) && !defaults.contains(p.section(u'.', -1).toLower()))
            faults << QStringLiteral("no content type for %1").arg(p);
    }
    // relationships
    static const QRegularExpression idUse(QStringLiteral("\\br:(?:id|embed|link|pict)=\"([^\"]+)\""));
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        const QString &name = it.key();
        if (!name.endsWith(u".rels"))
            continue;
        const QString folder = name.left(name.lastIndexOf(QStringLiteral("_rels/")));
        const QString source = folder + name.mid(name.lastIndexOf(u'/') + 1).chopped(5);
        if (!source.isEmpty() && !parts.contains(source))
            faults << QStringLiteral("%1 belongs to no part").arg(name);
        pugi::xml_document rels;
        if (!rels.load_buffer(it.value().constData(), size_t(it.value().size()))) {
            faults << name + QStringLiteral(" unreadable");
            continue;
        }
        QSet<QString> ids;
        for (pugi::xml_node r : rels.document_element().children()) {
            ids.insert(QString::fromUtf8(r.attribute("Id").value()));
            if (QByteArray(r.attribute("TargetMode").value()) == "External")
                continue;
            const QString target = resolvePart(source, QString::fromUtf8(r.attribute("Target").value()));
            if (!parts.contains(target))
                faults << QStringLiteral("%1: %2 points at missing %3").arg(name, QString::fromUtf8(r.attribute("Id").value()), target);
        }
        const QString xml = QString::fromUtf8(parts.value(source));
        for (auto m = idUse.globalMatch(xml); m.hasNext();) {
            const QString id = m.next().captured(1);
            if (!ids.contains(id))
                faults << QStringLiteral("%1 uses undeclared %2").arg(source, id);
        }
    }
    // defined names
    pugi::xml_document wb;
    const QByteArray wbXml = parts.value(QStringLiteral("xl/workbook.xml"));
    if (wb.load_buffer(wbXml.constData(), size_t(wbXml.size()))) {
        QStringList sheets;
        for (pugi::xml_node s : wb.document_element().child("sheets").children("sheet"))
            sheets << QString::fromUtf8(s.attribute("name").value()).toLower();
        QSet<QString> seen;
        for (pugi::xml_node d : wb.document_element().child("definedNames").children("definedName")) {
            const QString nm = QString::fromUtf8(d.attribute("name").value());
            const int local = d.attribute("localSheetId").as_int(-1);
            if (d.attribute("localSheetId") && (local < 0 || local >= sheets.size()))
                faults << QStringLiteral("name %1 local to missing sheet %2").arg(nm).arg(local);
            const QString key = nm.toLower() + u'@' + QString::number(local);
            if (seen.contains(key))
                faults << QStringLiteral("name %1 twice").arg(nm);
            seen.insert(key);
            const QString text = QString::fromUtf8(d.text().get());
            static const QRegularExpression ref(QStringLiteral("(?:'((?:[^']|'')+)'|([^\\s'!(),:=+*/&^<>-]+))!"));
            for (auto m = ref.globalMatch(text); m.hasNext();) {
                auto mm = m.next();
                QString sheet = mm.captured(1).isEmpty() ? mm.captured(2) : mm.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
                if (sheet.startsWith(u'[') || sheet.startsWith(u'#'))
                    continue;
                if (!sheets.contains(sheet.toLower()))
                    faults << QStringLiteral("name %1 refers to missing sheet %2").arg(nm, sheet);
            }
        }
    }
    return faults;
}

} // namespace tolvane::test
