#include "ElectronicRecords/RecordsSearch.h"

#include <algorithm>

namespace tolvane {

KeyedNames KeyedNames::fromNames(const QStringList &names)
{
    KeyedNames out;
    out.names = names;
    out.keys.reserve(names.size());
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

QList<KeySuggestion> KeyedNames::suggestions(QStringView typed) const
{
    QList<KeySuggestion> out;
    if (typed.isEmpty())
        return out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i].contains(typed))
            out.append({names[i], names[i]});
    }
    return out;
}

QString libraryCopyName(const QString &owner, const QString &type, const QString &fileName)
{
    return owner + u'_' + type + u'_' + fileName;
}

QList<int> recordsPageSizes(int current)
{
    QList<int> sizes{10, 20, 50, 100};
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
