/*
 * Finds names by typed keys and in recognised text, and supplies small fixed values for the
 * records screens. KeyedNames pairs each name with a key built by appendSearchKey, so filter and
 * suggestions match against keys but return names. namesFoundIn searches the joined text of the
 * OCR boxes. The remaining functions build copy names, page-size choices and download addresses.
 */
#include "ElectronicRecords/RecordsSearch.h"

#include <algorithm>

namespace tolvane {

KeyedNames KeyedNames::fromNames(const QStringList &names)
{
    KeyedNames out;
    out.names = names;
    out.keys.reserve(names.size());
    // These two buffers are passed to every appendSearchKey call and are reused from one name to
    // the next.
    QString full, initials;
    for (const QString &name : names) {
        QString key;
        appendSearchKey(name, key, full, initials);
        out.keys.append(key);
    }
    return out;
}

QList<qsizetype> KeyedNames::filter(QStringView query) const
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (query.isEmpty() || keys[i].contains(query))
            out.append(i);
    }
    return out;
}

QList<KeySuggestion> KeyedNames::suggestions(QStringView typed, const QStringList &first) const
{
    QList<KeySuggestion> out;
    for (const QString &name : first) {
        // indexOf finds the first match, so a repeated name is tested by the key of its first
        // occurrence only.
        const qsizetype i = names.indexOf(name);
        // Entries of `first` that are not among `names` are skipped.
        if (i >= 0 && (typed.isEmpty() || keys[i].contains(typed)))
            out.append({name, name});
    }
    if (typed.isEmpty())
        return out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Names already offered from `first` are left out of this second pass.
        if (keys[i].contains(typed) && !first.contains(names[i]))
            out.append({names[i], names[i]});
    }
    return out;
}

QStringList namesFoundIn(const QList<OcrTextBox> &boxes, const QStringList &names)
{
    QString text;
    for (const OcrTextBox &box : boxes)
        text += box.text + (box.end.isEmpty() ? QString() : QStringLiteral("\n"));
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &name : names) {
        if (name.size() < 2)
            continue;
        // Only the first occurrence of each name sets its position.
        if (const qsizetype at = text.indexOf(name); at >= 0)
            found.append({at, name});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        // Example: "张三丰" and "张三" both found at 4 put "张三丰" first; stable_sort keeps list order
        // for equal position and length.
        return a.first != b.first ? a.first < b.first : a.second.size() > b.second.size();
    });
    QStringList out;
    for (const auto &f : found)
        out.append(f.second);
    return out;
}

QString libraryCopyName(const QString &owner, const QString &type, const QString &fileName)
{
    return owner + u'_' + type + u'_' + fileName;
}

QList<int> recordsPageSizes(int current)
{
    QList<int> sizes{10, 20, 50, 100};
    // Example: current 30 gives 10, 20, 30, 50, 100, while zero or a negative value leaves the
    // four defaults.
    if (current > 0 && !sizes.contains(current)) {
        sizes.append(current);
        std::sort(sizes.begin(), sizes.end());
    }
    return sizes;
}

QString ocrDownloadAddress1()
{
    return QStringLiteral("https://tolvane.example.org/ocr/download");
}

QString ocrDownloadAddress2()
{
    return QStringLiteral("https://tolvane.example.org/ocr/download-mirror");
}

} // namespace tolvane
