#pragma once

#include "ExcelSearchTools/screens/LookupScreen.h"

namespace tolvane {

// Quick search: the lookup screen as it is. Leaving the key column field parses the dialog's
// current text again with the new key column.
class SearchScreen : public LookupScreen {
    Q_OBJECT
public:
    explicit SearchScreen(Services &services, QWidget *parent = nullptr);

protected:
    void keyColumnLeft(const QString &typed) override;
};

} // namespace tolvane
