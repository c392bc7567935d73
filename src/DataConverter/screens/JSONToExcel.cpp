#include "DataConverter/screens/JSONToExcel.h"

#include "DataConverter/JsonToTable.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

const QString parseFailed = u"解析失败。请确认放入的是正确的JSON数据"_s;

} // namespace

JSONToExcel::JSONToExcel(Services &services, QWidget *parent)
    : ConverterScreen(
        services, {u"放入JSON数据"_s, u"放入JSON数据"_s, u"直接将JSON内的数据复制粘贴进此文本框"_s, u"\r\n"_s}, parent)
{
    setObjectName(u"JSONToExcel"_s);
    m_divideSheet = new QCheckBox(u"按数量分表"_s);
    m_divideSheet->setObjectName(u"divideSheet"_s);
    // Whole numbers of at least 1 only; the value counts once the user leaves the box or
    // presses Enter, not at every keystroke.
    m_sheetLimit = new QSpinBox;
    m_sheetLimit->setObjectName(u"sheetLimit"_s);
    m_sheetLimit->setRange(1, maxSheetLimit);
    m_sheetLimit->setValue(defaultSheetLimit);
    m_sheetLimit->setKeyboardTracking(false);
    m_sheetLimit->setFixedWidth(128);
    m_sheetLimit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_unit = new QLabel(u"条/表"_s);
    m_unit->setObjectName(u"sheetLimitUnit"_s);
    // The switch, the count and its unit wrap as one group, and the count keeps its room while
    // hidden, so that ticking the switch neither splits "条/表" onto a line of its own nor moves
    // the page.
    auto *split = new QWidget;
    auto *splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(8);
    splitLayout->addWidget(m_divideSheet);
    splitLayout->addWidget(m_sheetLimit);
    splitLayout->addWidget(m_unit);
    for (QWidget *w : {static_cast<QWidget *>(m_sheetLimit), static_cast<QWidget *>(m_unit)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    addToolbarWidget(split);
    m_sheetLimit->hide();
    m_unit->hide();

    connect(m_divideSheet, &QCheckBox::toggled, this, [this](bool on) {
        m_sheetLimit->setVisible(on);
        m_unit->setVisible(on);
        splitChanged();
    });
    connect(m_sheetLimit, &QSpinBox::valueChanged, this, [this] { splitChanged(); });
}

int JSONToExcel::sheetLimit() const
{
    return m_divideSheet->isChecked() ? m_sheetLimit->value() : 0;
}

void JSONToExcel::convert(const QString &text)
{
    Result<JsonData> data = parseJsonData(text);
    if (!data) {
        services().messages->error(parseFailed);
        return;
    }
    m_data = *data;
    setResultText(jsonToTableText(*data));
    // The workbook of earlier data would no longer match; until the new one is made there is none.
    setResultWorkbook(std::nullopt);
    const int limit = sheetLimit();
    buildWorkbook([data = *data, limit] { return jsonToWorkbook(data, limit); },
                  [this](Result<QByteArray> workbook) {
                      if (!workbook) {
                          services().messages->error(parseFailed);
                          return;
                      }
                      setResultWorkbook(std::move(*workbook));
                      services().messages->success(u"解析成功"_s);
                  });
}

void JSONToExcel::splitChanged()
{
    if (!m_data || m_data->rowCount() == 0)
        return;
    setResultWorkbook(std::nullopt);
    const int limit = sheetLimit();
    buildWorkbook([data = *m_data, limit] { return jsonToWorkbook(data, limit); },
                  [this](Result<QByteArray> workbook) {
                      if (!workbook) {
                          services().messages->error(u"生成失败。请确认放入的是正确的JSON数据"_s);
                          return;
                      }
                      setResultWorkbook(std::move(*workbook));
                      services().messages->success(u"生成成功"_s);
                  });
}

void JSONToExcel::exportClicked()
{
    if (!resultWorkbook()) {
        services().messages->warning(u"请先放入JSON数据"_s);
        return;
    }
    exportResult(services(), *resultWorkbook(), u"表格数据.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
}

} // namespace tolvane
