/*
 * Builds the program's single tool registry: five menu groups of tools, each tool pairing a route
 * key and labels with a factory that constructs its screen, plus factories for the home and
 * change-log pages. The registry is a function-local static, so it is built on the first call, and
 * every later call returns that same object. C++ makes the first initialisation thread-safe.
 */
#include "app/ToolTable.h"

#include "DataConverter/screens/ExcelToJSON.h"
#include "DataConverter/screens/JSONToExcel.h"
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ElectronicRecords/screens/RecordsSettingScreen.h"
#include "ElectronicRecords/screens/SearcherScreen.h"
#include "ExcelFileTools/screens/ExcelContact.h"
#include "ExcelFileTools/screens/ExcelDivide.h"
#include "ExcelFileTools/screens/GetDocxTableData.h"
#include "ExcelFileTools/screens/GetWorksheetData.h"
#include "ExcelFileTools/screens/WorkSheetContact.h"
#include "ExcelFileTools/screens/WorkSheetDivide.h"
#include "ExcelFileTools/screens/WorksheetRename.h"
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"
#include "ExcelSearchTools/screens/SearchScreen.h"
#include "ExcelSearchTools/screens/SimilarityScreen.h"
#include "ExcelSearchTools/screens/VoteScreen.h"
#include "TemplateGenerators/screens/ExcelTemplateGenerator.h"
#include "TemplateGenerators/screens/WordTemplateGenerator.h"
#include "frame/Pages.h"
#include "frame/ToolRegistry.h"
#include "frame/FrameServices.h"
#include "ui/Services.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A factory for a screen class constructed as Screen(Services &, QWidget *parent).
template <typename Screen>
ScreenFactory screen()
{
    // The factory builds a new screen on each call, passing in the shared services, with the given
    // parent as its Qt owner.
    return [](Services &s, QWidget *parent) -> QWidget * { return new Screen(s, parent); };
}

// A tool whose tab carries its menu label.
ToolEntry tool(const char16_t *key, const char16_t *label, ScreenFactory create = {})
{
    // The label is passed twice, as the menu text and the tab text, so both read the same. Entries
    // that need a different tab title or a different page key, such as the records setting page,
    // are written out as ToolEntry directly.
    return ToolEntry{QString::fromUtf16(key), QString::fromUtf16(label), QString::fromUtf16(label), std::move(create)};
}

} // namespace

const ToolRegistry &tolvaneTools()
{
    // Each group's key is the prefix of its tools' keys. The two trailing lambdas make the home
    // page from the frame's manage store and the change-log page, which are reached outside the
    // tool groups.
    static const ToolRegistry registry(
        {
            {u"/ExcelSearchTools"_s,
             u"表格搜索"_s,
             {tool(u"/ExcelSearchTools/search", u"表格速查", screen<SearchScreen>()),
              tool(u"/ExcelSearchTools/mark", u"表格标记", screen<MarkScreen>()),
              tool(u"/ExcelSearchTools/vote", u"投票统计", screen<VoteScreen>()),
              tool(u"/ExcelSearchTools/note", u"表格备注", screen<NoteScreen>()),
              tool(u"/ExcelSearchTools/similarity", u"近似查找", screen<SimilarityScreen>())}},
            {u"/ExcelFileTools"_s,
             u"表格处理"_s,
             {tool(u"/ExcelFileTools/ExcelDivide", u"工作簿拆分", screen<ExcelDivide>()),
              tool(u"/ExcelFileTools/ExcelContact", u"工作簿合并", screen<ExcelContact>()),
              tool(u"/ExcelFileTools/WorkSheetDivide", u"工作表拆分", screen<WorkSheetDivide>()),
              tool(u"/ExcelFileTools/WorkSheetContact", u"工作表合并", screen<WorkSheetContact>()),
              // The rename tool's page is registered with a lower-case "s"; the menu's key
              // still finds it because keys are compared ignoring case.
              ToolEntry{u"/ExcelFileTools/WorkSheetRename"_s, u"工作表名批量修改"_s, u"工作表名批量修改"_s,
                        screen<WorksheetRename>(), u"/ExcelFileTools/WorksheetRename"_s},
              tool(u"/ExcelFileTools/GetWorksheetData", u"工作表数据提取", screen<GetWorksheetData>()),
              tool(u"/ExcelFileTools/GetDocxTableData", u"文档表格数据提取", screen<GetDocxTableData>())}},
            {u"/TemplateGenerators"_s,
             u"模板生成"_s,
             {tool(u"/TemplateGenerators/WordTemplateGenerator", u"文档模板生成", screen<WordTemplateGenerator>()),
              tool(u"/TemplateGenerators/ExcelTemplateGenerator", u"表格模板生成", screen<ExcelTemplateGenerator>())}},
            {u"/ElectronicRecords"_s,
             u"电子档案库"_s,
             {tool(u"/ElectronicRecords/searcher", u"档案查询", screen<SearcherScreen>()),
              tool(u"/ElectronicRecords/categorizer", u"档案归类", screen<CategorizerScreen>()),
              ToolEntry{u"/ElectronicRecords/setting"_s, u"设置"_s, u"电子档案库设置"_s,
                        screen<RecordsSettingScreen>()}}},
            {u"/DataConverter"_s,
             u"数据转换"_s,
             {tool(u"/DataConverter/ExcelToJSON", u"表格数据转JSON", screen<ExcelToJSON>()),
              tool(u"/DataConverter/JSONToExcel", u"JSON转表格数据", screen<JSONToExcel>())}},
        },
        [](FrameServices &s, QWidget *parent) { return createHomePage(*s.manage, parent); },
        [](FrameServices &, QWidget *parent) { return createChangeLogPage(parent); });
    // Callers may keep this reference, since the static lives until the program ends.
    return registry;
}

} // namespace tolvane
