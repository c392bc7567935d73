/*
 * Maps a route to a newly built screen by looking up its lower-cased key in a static table of
 * constructors; keys not in the table get the unavailable page titled with the route's title. Each
 * call builds a new widget under parent, so every tab gets its own instance. Each entry receives
 * the shared Services, and the home page entry takes its ManageStore from it.
 */
#include "frame/ScreenFactory.h"

#include "DataConverter/screens/ExcelToJSON.h"
#include "DataConverter/screens/JSONToExcel.h"
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"
#include "ExcelSearchTools/screens/SearchScreen.h"
#include "ExcelSearchTools/screens/SimilarityScreen.h"
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ElectronicRecords/screens/RecordsSettingScreen.h"
#include "ElectronicRecords/screens/SearcherScreen.h"
#include "ExcelSearchTools/screens/VoteScreen.h"
#include "frame/ManageStore.h"
#include "frame/Pages.h"
#include "frame/Services.h"

#include <QWidget>
#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

using Factory = std::function<QWidget *(Services &, QWidget *)>;

// Route key (lower case) → the screen's constructor.
const QHash<QString, Factory> &factories()
{
    // Keys must be stored lower case, since lookups lower-case the route key:
    // "/ExcelSearchTools/Search" becomes "/excelsearchtools/search" and builds a SearchScreen. An
    // entry with capitals would never match.
    static const QHash<QString, Factory> table = {
        {u"/"_s, [](Services &s, QWidget *p) { return createHomePage(*s.manage, p); }},
        {u"/changelog"_s, [](Services &, QWidget *p) { return createChangeLogPage(p); }},
        {u"/excelsearchtools/search"_s, [](Services &s, QWidget *p) { return new SearchScreen(s, p); }},
        {u"/excelsearchtools/mark"_s, [](Services &s, QWidget *p) { return new MarkScreen(s, p); }},
        {u"/excelsearchtools/vote"_s, [](Services &s, QWidget *p) { return new VoteScreen(s, p); }},
        {u"/excelsearchtools/note"_s, [](Services &s, QWidget *p) { return new NoteScreen(s, p); }},
        {u"/excelsearchtools/similarity"_s, [](Services &s, QWidget *p) { return new SimilarityScreen(s, p); }},
        {u"/dataconverter/exceltojson"_s, [](Services &s, QWidget *p) { return new ExcelToJSON(s, p); }},
        {u"/dataconverter/jsontoexcel"_s, [](Services &s, QWidget *p) { return new JSONToExcel(s, p); }},
        {u"/electronicrecords/searcher"_s, [](Services &s, QWidget *p) { return new SearcherScreen(s, p); }},
        {u"/electronicrecords/categorizer"_s, [](Services &s, QWidget *p) { return new CategorizerScreen(s, p); }},
        {u"/electronicrecords/setting"_s, [](Services &s, QWidget *p) { return new RecordsSettingScreen(s, p); }},
    };
    return table;
}

} // namespace

QWidget *createScreen(const Route &route, Services &services, QWidget *parent)
{
    // Both calls return the same static table, so comparing the iterator with its end is valid.
    const auto it = factories().constFind(route.key.toLower());
    if (it != factories().constEnd())
        return (*it)(services, parent);
    return createUnavailablePage(route.title, parent);
}

} // namespace tolvane
