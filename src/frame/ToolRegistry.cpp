#include "frame/ToolRegistry.h"

using namespace Qt::StringLiterals;

namespace tolvane {

const QList<ToolGroup> &toolGroups()
{
    static const QList<ToolGroup> groups = [] {
        auto same = [](const char16_t *key, const char16_t *label) {
            return ToolEntry{QString::fromUtf16(key), QString::fromUtf16(label), QString::fromUtf16(label)};
        };
        return QList<ToolGroup>{
            {u"/ExcelSearchTools"_s, u"表格搜索"_s,
             {same(u"/ExcelSearchTools/search", u"表格速查"),
              same(u"/ExcelSearchTools/mark", u"表格标记"),
              same(u"/ExcelSearchTools/vote", u"投票统计"),
              same(u"/ExcelSearchTools/note", u"表格备注"),
              same(u"/ExcelSearchTools/similarity", u"近似查找")}},
            {u"/ExcelFileTools"_s, u"表格处理"_s,
             {same(u"/ExcelFileTools/ExcelDivide", u"工作簿拆分"),
              same(u"/ExcelFileTools/ExcelContact", u"工作簿合并"),
              same(u"/ExcelFileTools/WorkSheetDivide", u"工作表拆分"),
              same(u"/ExcelFileTools/WorkSheetContact", u"工作表合并"),
              same(u"/ExcelFileTools/WorkSheetRename", u"工作表名批量修改"),
              same(u"/ExcelFileTools/GetWorksheetData", u"工作表数据提取"),
              same(u"/ExcelFileTools/GetDocxTableData", u"文档表格数据提取")}},
            {u"/TemplateGenerators"_s, u"模板生成"_s,
             {same(u"/TemplateGenerators/WordTemplateGenerator", u"文档模板生成"),
              same(u"/TemplateGenerators/ExcelTemplateGenerator", u"表格模板生成")}},
            {u"/ElectronicRecords"_s, u"电子档案库"_s,
             {same(u"/ElectronicRecords/searcher", u"档案查询"),
              same(u"/ElectronicRecords/categorizer", u"档案归类"),
              {u"/ElectronicRecords/setting"_s, u"设置"_s, u"电子档案库设置"_s}}},
            {u"/DataConverter"_s, u"数据转换"_s,
             {same(u"/DataConverter/ExcelToJSON", u"表格数据转JSON"),
              same(u"/DataConverter/JSONToExcel", u"JSON转表格数据")}},
        };
    }();
    return groups;
}

const QList<Route> &routes()
{
    static const QList<Route> list = [] {
        QList<Route> r{{QString::fromUtf16(homeKey), u"欢迎"_s},
                       {QString::fromUtf16(changeLogKey), u"更新日志"_s}};
        for (const ToolGroup &group : toolGroups()) {
            for (const ToolEntry &entry : group.entries) {
                // The rename tool's page is registered with a lower-case "s"; the menu's key
                // still finds it because keys are compared ignoring case.
                QString key = entry.key;
                if (key == u"/ExcelFileTools/WorkSheetRename")
                    key = u"/ExcelFileTools/WorksheetRename"_s;
                r.append({key, entry.title});
            }
        }
        return r;
    }();
    return list;
}

QString normalizeKey(const QString &key)
{
    if (key != u"/" && key.endsWith(u'/'))
        return key.chopped(1);
    return key;
}

std::optional<Route> findRoute(const QString &key)
{
    const QString wanted = normalizeKey(key);
    for (const Route &route : routes()) {
        if (route.key.compare(wanted, Qt::CaseInsensitive) == 0)
            return route;
    }
    return std::nullopt;
}

} // namespace tolvane
