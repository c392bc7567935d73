/*
 * Builds the user-facing messages shared by the workbook tools. The variant that takes a reason
 * appends any non-empty reason in full-width parentheses, and tooManyColumnsText fills in both
 * column counts and maxResultColumns.
 */
#include "ExcelFileTools/WorkbookToolTexts.h"

using namespace Qt::StringLiterals;

namespace tolvane {

QString unreadableWorkbookText()
{
    return u"上传失败，请检查表格文件是否正确"_s;
}

QString unreadableWorkbookText(const QString &reason)
{
    return reason.isEmpty() ? unreadableWorkbookText() : unreadableWorkbookText() + u"（"_s + reason + u"）"_s;
}

QString duplicateFileNameText(const QString &fileName)
{
    return u"文件名重复："_s + fileName;
}

QString tooManyColumnsText(qsizetype columns, qsizetype ruleColumns)
{
    return u"提取规则过多：结果共 %1 列（其中规则 %2 列），超过一张工作表最多能容纳的 %3 列，请减少规则"_s.arg(columns)
        .arg(ruleColumns)
        .arg(maxResultColumns);
}

} // namespace tolvane
