/*
 * String helpers for package part names: they split a name into folder and file, resolve a
 * relationship target against its source folder, build a part's .rels name, and turn a part name
 * back into a target relative to a folder.
 */
#include "core/xlsx/package/PackagePaths.h"

#include <QStringList>

namespace tolvane::package {

QString relationKind(const QString &type)
{
    qsizetype slash = type.lastIndexOf(u'/');
    return slash < 0 ? type : type.mid(slash + 1);
}

QString folderOf(const QString &partName)
{
    qsizetype slash = partName.lastIndexOf(u'/');
    return slash < 0 ? QString() : partName.left(slash);
}

QString resolve(const QString &sourceFolder, const QString &target)
{
    QString t = target;
    t.replace(u'\\', u'/');
    QStringList parts;
    // Backslashes count as slashes and empty segments are dropped; ".." never climbs above the
    // root. Example: "xl/worksheets" with "../media/image1.png" gives "xl/media/image1.png".
    if (!t.startsWith(u'/') && !sourceFolder.isEmpty())
        parts = sourceFolder.split(u'/', Qt::SkipEmptyParts);
    const QStringList segments = t.split(u'/', Qt::SkipEmptyParts);
    for (const QString &s : segments) {
        if (s == u".")
            continue;
        if (s == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(s);
    }
    return parts.join(u'/');
}

QString relsPathOf(const QString &partName)
{
    QString folder = folderOf(partName);
    // An empty part name, the package's own, gives "_rels/.rels".
    QString file = partName.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QStringLiteral("/")) + QStringLiteral("_rels/") + file
        + QStringLiteral(".rels");
}

QString relativePath(const QString &fromFolder, const QString &to)
{
    QStringList from = fromFolder.split(u'/', Qt::SkipEmptyParts);
    QStringList target = to.split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    // The target's last segment is its file name and never counts as a shared folder. Example:
    // from "xl/worksheets" to "xl/media/image1.png" shares "xl" and gives "../media/image1.png".
    while (common < from.size() && common + 1 < target.size() && from[common] == target[common])
        ++common;
    QStringList out;
    for (qsizetype i = common; i < from.size(); ++i)
        out.append(QStringLiteral(".."));
    for (qsizetype i = common; i < target.size(); ++i)
        out.append(target[i]);
    return out.join(u'/');
}

} // namespace tolvane::package
