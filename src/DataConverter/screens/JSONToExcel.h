#pragma once

#include "DataConverter/JsonData.h"
#include "DataConverter/screens/ConverterScreen.h"

#include <optional>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace tolvane {

// "JSON转表格数据": a JSON list of objects (or of lists) becomes tab-separated text, shown for
// editing and copying, and a workbook, exported as 表格数据.xlsx and optionally cut into sheets of
// a fixed number of rows ("按数量分表").
class JSONToExcel : public ConverterScreen {
    Q_OBJECT
public:
    explicit JSONToExcel(Services &services, QWidget *parent = nullptr);

    QCheckBox *divideSheetBox() const { return m_divideSheet; }
    QSpinBox *sheetLimitBox() const { return m_sheetLimit; }
    // The JSON data of the last conversion, when one was made.
    const std::optional<JsonData> &data() const { return m_data; }

    // Rows per sheet when none is chosen.
    static constexpr int defaultSheetLimit = 50;
    // The most rows a sheet can hold under its title row.
    static constexpr int maxSheetLimit = 1048575;

protected:
    void convert(const QString &text) override;
    void exportClicked() override;

private:
    // Rows per sheet for the workbook: 0 for one sheet.
    int sheetLimit() const;
    void splitChanged();

    QCheckBox *m_divideSheet;
    QSpinBox *m_sheetLimit;
    QLabel *m_unit;
    std::optional<JsonData> m_data;
};

} // namespace tolvane
