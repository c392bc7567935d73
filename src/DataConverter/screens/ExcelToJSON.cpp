/*
 * Turns a pasted spreadsheet table into JSON text at once, using the dialog's two options, and
 * then builds the matching workbook in the background for the preview. Export writes the result
 * text as it stands, edits included, as UTF-8.
 */
#include "DataConverter/screens/ExcelToJSON.h"

#include "DataConverter/TableToJson.h"
#include "ui/PasteTableDialog.h"
#include "core/table/ParsePastedTable.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QCheckBox>

using namespace Qt::StringLiterals;

namespace tolvane {

ExcelToJSON::ExcelToJSON(Services &services, QWidget *parent)
    : ConverterScreen(services,
                      {u"放入表格数据"_s, u"放入表格数据"_s,
                       u"直接将Excel表格内的数据框选后复制粘贴进此文本框（注意第一行必须是列标题）"_s, u"\n"_s},
                      parent)
{
    setObjectName(u"ExcelToJSON"_s);
    // Made without a parent; addOption below reparents each box to the input dialog.
    m_skipEmptyLines = new QCheckBox(u"跳过空行"_s);
    m_skipEmptyLines->setObjectName(u"skipEmptyLines"_s);
    m_skipEmptyLines->setChecked(true);
    m_format = new QCheckBox(u"格式化"_s);
    m_format->setObjectName(u"formatJson"_s);
    m_format->setChecked(true);
    inputDialog()->addOption(m_skipEmptyLines);
    inputDialog()->addOption(m_format);
}

void ExcelToJSON::convert(const QString &text)
{
    auto table =
        std::make_shared<const PastedTable>(parsePastedTable(text, kDefaultKeyColumn, m_skipEmptyLines->isChecked()));
    setResultText(tableToJson(*table, m_format->isChecked()));
    m_rows = table;
    // Cleared first so the preview never shows the previous table's workbook while the new one is
    // being built.
    setResultWorkbook(std::nullopt);
    buildWorkbook([table] { return tableToWorkbook(*table); },
                  [this](Result<QByteArray> workbook) {
                      if (workbook) {
                          setResultWorkbook(std::move(*workbook));
                          return;
                      }
                      // The JSON text already shown stays; only the workbook is missing, so this
                      // is a warning, not an error.
                      services().messages->warning(u"JSON已生成，但无法生成表格："_s + workbook.error().message);
                  });
}

void ExcelToJSON::exportClicked()
{
    // m_rows is set by every conversion, even of an empty table, so only export before the first
    // conversion is refused.
    if (!m_rows) {
        services().messages->warning(u"请先放入表格数据"_s);
        return;
    }
    exportResult(services(), resultText().toUtf8(), u"表格数据.json"_s, FileFilter{u"json"_s, {u"json"_s}});
}

} // namespace tolvane
