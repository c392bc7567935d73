#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;

namespace tolvane {

// A read-only table with these column titles whose header stays on top while its rows scroll.
QTableWidget *makeSheetTable(const QStringList &titles, QWidget *parent);

// Replaces the rows of such a table with these texts.
void fillSheetTable(QTableWidget *table, const QList<QStringList> &rows);

} // namespace tolvane
