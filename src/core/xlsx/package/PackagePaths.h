#pragma once

#include <QString>

namespace tolvane::package {

// Relationship types and namespaces used by the reader and the writer.
inline constexpr const char *relOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char *relBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr const char *relCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr const char *relExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr const char *relCellImage = "http://www.wps.cn/officeDocument/2020/cellImage";
inline constexpr const char *nsCellImages = "http://www.wps.cn/officeDocument/2017/etCustomData";
inline constexpr const char *ctCellImages = "application/vnd.wps-officedocument.cellimage+xml";
inline constexpr const char *nsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char *nsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The last segment of a relationship type ("worksheet", "styles", ...), for the standard
// types of both the transitional and the strict namespace.
QString relationKind(const QString &type);
// The folder of a part name ("xl/worksheets/sheet1.xml" → "xl/worksheets").
QString folderOf(const QString &partName);
// Resolves a relationship target against the folder of its source part; absolute targets
// ("/xl/...") are taken from the package root. ".." and "." segments are resolved.
QString resolve(const QString &sourceFolder, const QString &target);
// The relationships part of a part ("xl/workbook.xml" → "xl/_rels/workbook.xml.rels").
QString relsPathOf(const QString &partName);
// A relative path from the folder `fromFolder` to the part `to`.
QString relativePath(const QString &fromFolder, const QString &to);

} // namespace tolvane::package
