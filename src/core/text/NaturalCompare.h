#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// Compares two names the way the records library sorts them: Chinese collation (Han characters
// by pinyin), runs of digits by numeric value, letter case and accents ignored.
// Returns a negative number, zero or a positive number for before, equal and after.
// Safe to call from any thread.
int naturalCompare(const QString &a, const QString &b);

// Whether `a` sorts strictly before `b` under naturalCompare.
bool naturalLess(const QString &a, const QString &b);

// Sorts `names` by naturalCompare; names that compare equal keep their order.
void naturalSort(QStringList &names);

} // namespace tolvane
