#pragma once

#include "ElectronicRecords/OcrReply.h"
#include "core/table/SearchKey.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// Names that can be found by Chinese text, full pinyin or initials: each name with its search key.
struct KeyedNames {
    QStringList names;
    QStringList keys; // buildSearchKey of each name, same order

    // Builds the keys of `names`, keeping their order.
    static KeyedNames fromNames(const QStringList &names);

    // Indices of the names whose key contains `query` (case-sensitive), in order; every index
    // when the query is empty.
    QList<qsizetype> filter(QStringView query) const;

    // One option (value and label both the name) per name whose key contains `typed`: those of
    // `first` before the others, each group in its order. When `typed` is empty: the names of
    // `first` that are in the list, none when it is empty too.
    QList<KeySuggestion> suggestions(QStringView typed, const QStringList &first = {}) const;
};

// The names of `names` that the recognised text contains, in the order of their first place in
// it (the longer name first where two start at the same place). Names of one character are not
// looked for: they would be found on nearly every page.
QStringList namesFoundIn(const QList<OcrTextBox> &boxes, const QStringList &names);

// The default name of a saved copy of a library page: owner_type_file.
QString libraryCopyName(const QString &owner, const QString &type, const QString &fileName);

// The page sizes the records search offers: 10, 20, 50 and 100, and `current` too (in numeric
// order) when it is none of them.
QList<int> recordsPageSizes(int current);

// Where to get the recognition program, offered when its service cannot be reached.
QString ocrDownloadAddress1();
QString ocrDownloadAddress2();

} // namespace tolvane
