#pragma once

// Validates every XML part of a package against the ECMA-376 schemas, after the
// markup-compatibility step that the schemas' README prescribes.

#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace tolvane::test {

// The schema file for a part name, or "" for parts without a public schema.
inline QString schemaForPart(const QString &part)
{
    if (part == u"[Content_Types].xml")
        return QStringLiteral("opc-contentTypes.xsd");
    if (part.endsWith(u".rels"))
        return QStringLiteral("opc-relationships.xsd");
    if (part == u"docProps/core.xml")
        return QStringLiteral("opc-coreProperties.xsd");
    if (part == u"docProps/app.xml")
        return QStringLiteral("shared-documentPropertiesExtended.xsd");
    if (part == u"xl/cellimages.xml")
        return QString(); // WPS Office's own part: no public schema
    if (part.startsWith(u"xl/drawings/") && part.endsWith(u".xml"))
        return QStringLiteral("dml-spreadsheetDrawing.xsd");
    if (part.startsWith(u"xl/theme/"))
        return QStringLiteral("dml-main.xsd");
    if (part.startsWith(u"xl/") && part.endsWith(u".xml"))
        return QStringLiteral("sml.xsd");
    return QString();
}

// The schema file for a part of a .docx package, or "" for parts without a public schema.
inline QString schemaForDocxPart(const QString &part)
{
    if (part == u"[Content_Types].xml")
        return QStringLiteral("opc-contentTypes.xsd");
    if (part.endsWith(u".rels"))
        return QStringLiteral("opc-relationships.xsd");
    if (part == u"docProps/core.xml")
        return QStringLiteral("opc-coreProperties.xsd");
    if (part == u"docProps/app.xml")
        return QStringLiteral("shared-documentPropertiesExtended.xsd");
    if (part.startsWith(u"word/theme/"))
        return QStringLiteral("dml-main.xsd");
    if (part.startsWith(u"word/") && part.endsWith(u".xml") && part.indexOf(u'/', 5) < 0)
        return QStringLiteral("wml.xsd");
    return QString();
}

// The validation errors of the package's parts ("part: message"), empty when all are valid;
// none when the schemas, xmllint or xsltproc are not available. `checked` receives the
// names of the parts that were validated.
// `schemaFor` picks the schema of each part (the workbook parts' by default).
inline std::optional<QStringList> schemaErrors(const QByteArray &package, QStringList *checked = nullptr,
                                               QString (*schemaFor)(const QString &) = schemaForPart)
{
    const QString schemas = QStringLiteral(TOLVANE_TEST_DATA "/data/ooxml-schemas");
    if (!QFileInfo::exists(schemas + QStringLiteral("/sml.xsd"))
        || QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xsltproc")).isEmpty())
        return std::nullopt;
    QStringList errors;
    auto zip = ZipArchive::read(package);
    if (!zip)
        return QStringList{zip.error().message};
    QTemporaryDir dir;
    for (const ZipEntry &e : zip->entries()) {
        const QString schema = schemaFor(e.name);
        if (schema.isEmpty())
            continue;
        const QString raw = dir.filePath(QStringLiteral("raw.xml"));
        const QString clean = dir.filePath(QStringLiteral("clean.xml"));
        // A formula's text result keeps its outer spaces through xml:space on <v>, as spreadsheet
        // programs write it; the schema gives <v> no attributes, so that one is not checked.
        QByteArray data = e.data;
        if (schema == u"sml.xsd")
            data.replace("<v xml:space=\"preserve\">", "<v>");
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
            errors.append(e.name + QStringLiteral(": cannot write a copy"));
            continue;
        }
        f.close();
        QProcess strip;
        strip.setStandardOutputFile(clean);
        strip.start(QStringLiteral("xsltproc"),
                    {QStringLiteral("--nonet"), schemas + QStringLiteral("/mce-strip.xsl"), raw});
        if (!strip.waitForFinished(60000) || strip.exitCode() != 0) {
            errors.append(e.name + QStringLiteral(": xsltproc failed"));
            continue;
        }
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                    schemas + u'/' + schema, clean});
        if (!lint.waitForFinished(60000) || lint.exitCode() != 0)
            errors.append(e.name + QStringLiteral(": ") + QString::fromUtf8(lint.readAllStandardError()));
        if (checked)
            checked->append(e.name);
    }
    return errors;
}

} // namespace tolvane::test
