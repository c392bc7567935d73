#pragma once

#include "DataConverter/screens/ConverterScreen.h"
#include "core/table/PastedTable.h"

#include <memory>

class QCheckBox;

namespace tolvane {

// "表格数据转JSON": a table pasted from a spreadsheet becomes a JSON list of row objects, shown
// for editing, copied or exported as 表格数据.json, and shown as a workbook in the preview.
class ExcelToJSON : public ConverterScreen {
    Q_OBJECT
public:
    explicit ExcelToJSON(Services &services, QWidget *parent = nullptr);

    QCheckBox *skipEmptyLinesBox() const { return m_skipEmptyLines; }
    QCheckBox *formatBox() const { return m_format; }
    // The rows of the last conversion (none before the first).
    const PastedTable *rows() const { return m_rows.get(); }

protected:
    void convert(const QString &text) override;
    void exportClicked() override;

private:
    QCheckBox *m_skipEmptyLines;
    QCheckBox *m_format;
    std::shared_ptr<const PastedTable> m_rows;
};

} // namespace tolvane
