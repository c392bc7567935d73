#include "ExcelSearchTools/screens/SearchScreen.h"

#include "ui/PasteTableDialog.h"

using namespace Qt::StringLiterals;

namespace tolvane {

SearchScreen::SearchScreen(Services &services, QWidget *parent) : LookupScreen(services, parent)
{
    setObjectName(u"search"_s);
}

void SearchScreen::keyColumnLeft(const QString &typed)
{
    setKeyColumn(typed.isEmpty() ? kDefaultKeyColumn.toString() : typed);
    // A text typed into the dialog and dismissed with "取消" counts here too.
    parseIntoTable(pasteDialog() ? pasteDialog()->text() : QString());
    refresh();
}

} // namespace tolvane
