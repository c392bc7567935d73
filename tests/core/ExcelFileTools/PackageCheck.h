#pragma once

// A consistency check of an .xlsx package written by the workbook tools: the package check of
// the workbook tests, and every defined name names sheets the workbook has, once.

#include "core/xlsx/PackageCheck.h"
#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <pugixml.hpp>

namespace tolvane::test {

// The faults found; empty when the package is consistent: the package check shared with the
// workbook tests, and the workbook's defined names.
inline QStringList packageFaults(const QByteArray &package)
{
    QStringList faults = packageProblems(package);
    auto zip = ZipArchive::read(package);
    if (!zip)
        return faults;
    QHash<QString, QByteArray> parts;
    for (const ZipEntry &e : zip->entries())
        parts.insert(e.name, e.data);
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
                QString sheet = mm.captured(1).isEmpty()
                    ? mm.captured(2)
                    : mm.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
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
