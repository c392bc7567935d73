// Takes the screenshots of the README's tour: the window at 600x600, 800x600 and 1280x800 with
// every screen holding sample data (the workbook tools and the extraction tools fed with the
// program's own sample files), and with ten tabs open. Run without a display:
//   QT_QPA_PLATFORM=offscreen build/tolvane-screenshots docs/screenshots
// It drives the real window through the test host, as the screen tests do.
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"
#include "ExcelSearchTools/screens/SimilarityScreen.h"
#include "ExcelSearchTools/screens/VoteScreen.h"
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ElectronicRecords/screens/SearcherScreen.h"
#include "DataConverter/screens/ConverterScreen.h"
#include "ExcelFileTools/screens/CellRulesDialog.h"
#include "ExcelFileTools/screens/GetDocxTableData.h"
#include "ExcelFileTools/screens/GetWorksheetData.h"
#include "ExcelFileTools/screens/LabelRulesDialog.h"
#include "ExcelFileTools/screens/PagedRowTable.h"
#include "ui/ConfirmBubble.h"
#include "ui/Pager.h"
#include "TemplateGenerators/screens/ExcelTemplateGenerator.h"
#include "TemplateGenerators/screens/WordTemplateGenerator.h"
#include "core/zip/ZipArchive.h"
#include "ui/FileDropArea.h"
#include "ui/PasteTableDialog.h"
#include "support/TestFiles.h"
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "frame/ToolRegistry.h"
#include "ui/LookupTableModel.h"
#include "ui/SuggestBox.h"
#include "ui/Theme.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QPalette>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

const QString people = u"姓名\t电话\t住址\t备注\n"
                       "张三\t13800000001\t东大街1号\t\n"
                       "李四\t13800000002\t西大街2号\t\n"
                       "王五\t13800000003\t南大街3号\t\n"
                       "赵六\t13800000004\t北大街4号\t\n"
                       "张三丰\t13800000005\t武当山\t\n"
                       "钱七\t13800000006\t中山路6号\t"_s;

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// A scan-like page: a white sheet with a few grey lines of "text".
void putScan(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage page(620, 877, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setFont(QFont(u"Noto Sans CJK SC"_s, 28));
    p.drawText(QRect(0, 60, 620, 60), Qt::AlignCenter, u"户口本"_s);
    p.setPen(QPen(QColor(150, 150, 150), 8));
    for (int y = 180; y < 800; y += 48)
        p.drawLine(60, y, 560 - (y % 96), y);
    p.end();
    page.save(path);
}

// Unpacks one of the program's sample archives into `dir`; gives the paths of its files.
QStringList unpackSample(const QString &name, const QString &dir)
{
    QFile f(u":/files/"_s + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    auto zip = ZipArchive::read(f.readAll());
    if (!zip)
        return {};
    QStringList paths;
    for (const ZipEntry &e : zip->entries()) {
        const QString path = dir + u'/' + e.name;
        writeFile(path, e.data);
        paths << path;
    }
    return paths;
}

QStringList ending(const QStringList &paths, const QString &suffix)
{
    QStringList out;
    for (const QString &p : paths) {
        if (p.endsWith(suffix))
            out << p;
    }
    return out;
}

// Waits until `busy` is false (a worker finished), at most ten seconds.
template <typename Busy>
void waitIdle(Busy busy)
{
    if (!QTest::qWaitFor([&] { return !busy(); }, 10000))
        std::fprintf(stderr, "a screen's work did not finish in time; its picture shows it busy\n");
    settle();
}

// Imports the rules file of a sample into an extraction screen, then drops the files on it.
template <typename Screen>
void feedExtraction(Screen *screen, const QString &rules, const QStringList &files, TestHost &host)
{
    QTest::mouseClick(screen->rulesButton(), Qt::LeftButton);
    host.dialogs.openAnswers.enqueue(rules);
    QTest::mouseClick(screen->rulesDialog()->importButton(), Qt::LeftButton);
    QTest::mouseClick(screen->rulesDialog()->okButton(), Qt::LeftButton);
    screen->dropArea()->takeFiles(files);
    waitIdle([screen] { return screen->isBusy(); });
}

// Opens a converter's input dialog, puts `text` in and confirms.
void putIn(ConverterScreen *screen, const QString &text)
{
    QTest::mouseClick(screen->inputButton(), Qt::LeftButton);
    screen->inputDialog()->setText(text);
    QTest::mouseClick(screen->inputDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
}

class Shooter {
public:
    Shooter(const QString &folder, QSize size) : m_folder(folder), m_size(size)
    {
        QDir(m_host.resourceDir.path()).mkpath(u"electronic-records/张三/默认"_s);
        m_window = std::make_unique<MainWindow>(m_host.frame, tolvaneTools());
        m_host.messages.setWindow(m_window.get());
        m_window->resize(size);
        m_window->show();
        QTest::qWaitForWindowExposed(m_window.get());
        m_host.manage.getActive(u"/"_s, u"欢迎"_s);
        m_host.manage.jump(u"/"_s);
    }

    QWidget *open(const QString &key, const QString &title)
    {
        // Messages of the screen before are not this screen's: they go before it opens.
        for (const QString &name : {u"toast"_s, u"notification"_s}) {
            for (QWidget *bubble : m_window->findChildren<QWidget *>(name))
                bubble->hide();
        }
        m_host.manage.jump(key, title);
        settle();
        return m_window->currentScreen();
    }

    // `popups`: windows of their own (confirmations, open lists) drawn over the window where
    // they stand.
    void shoot(const QString &name, const QList<QWidget *> &popups = {})
    {
        settle();
        const QString file =
            QDir(m_folder).filePath(u"%1-%2x%3.png"_s.arg(name).arg(m_size.width()).arg(m_size.height()));
        QPixmap shot = m_window->grab();
        QPainter painter(&shot);
        for (QWidget *popup : popups) {
            if (popup && popup->isVisible())
                painter.drawPixmap(m_window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        painter.end();
        shot.save(file);
        // An 8-bit palette makes the committed pictures about a third the size with no visible
        // change; without pngquant (scripts/setup installs it) Qt's PNG stays.
        const QString quantizer = QStandardPaths::findExecutable(u"pngquant"_s);
        if (!quantizer.isEmpty())
            QProcess::execute(quantizer,
                              {u"--quality=80-100"_s, u"--speed"_s, u"1"_s, u"--strip"_s, u"--skip-if-larger"_s,
                               u"--force"_s, u"--ext"_s, u".png"_s, file});
        std::printf("%s\n", qPrintable(file));
    }

    TestHost m_host;
    std::unique_ptr<MainWindow> m_window;
    QString m_folder;
    QSize m_size;
};

void shootAll(const QString &folder, QSize size)
{
    Shooter s(folder, size);
    s.shoot(u"home"_s);

    auto *search = qobject_cast<LookupScreen *>(s.open(u"/ExcelSearchTools/search"_s, u"表格速查"_s));
    paste(*search, people);
    search->searchBox()->setFocus();
    QTest::keyClicks(search->searchBox(), u"zs"_s);
    s.shoot(u"search"_s);

    auto *mark = qobject_cast<MarkScreen *>(s.open(u"/ExcelSearchTools/mark"_s, u"表格标记"_s));
    paste(*mark, people);
    mark->model()->setData(mark->model()->index(1, 4), Qt::Checked, Qt::CheckStateRole);
    s.shoot(u"mark"_s);

    auto *vote = qobject_cast<VoteScreen *>(s.open(u"/ExcelSearchTools/vote"_s, u"投票统计"_s));
    paste(*vote, people);
    s.shoot(u"vote"_s);

    auto *note = qobject_cast<NoteScreen *>(s.open(u"/ExcelSearchTools/note"_s, u"表格备注"_s));
    paste(*note, people);
    if (auto *box = note->findChild<QPlainTextEdit *>(u"noteBox"_s))
        box->setPlainText(u"已到\n带了身份证"_s);
    s.shoot(u"note"_s);

    auto *similar = qobject_cast<SimilarityScreen *>(s.open(u"/ExcelSearchTools/similarity"_s, u"近似查找"_s));
    paste(*similar, people);
    similar->searchBox()->setText(u"张三"_s);
    s.shoot(u"similarity"_s);

    QDir(s.m_host.resourceDir.path()).mkpath(u"file-watcher"_s);
    putScan(s.m_host.resourceDir.filePath(u"file-watcher/scan-001.png"_s));
    s.open(u"/ElectronicRecords/categorizer"_s, u"档案归类"_s);
    QTest::qWait(700);
    s.shoot(u"categorizer"_s);

    // The records library with a few filed pages: its search, and its settings.
    const QStringList types{u"户口本"_s, u"身份证"_s, u"毕业证"_s};
    writeFile(s.m_host.resourceDir.filePath(u"electronic-records/config.json"_s),
              R"({"types":["户口本","身份证","毕业证"]})");
    s.m_host.scanTypes.setScanImageTypies(types);
    for (const auto &[owner, type] : {std::pair{u"张三"_s, u"户口本"_s},
                                      {u"张三"_s, u"身份证"_s},
                                      {u"李四"_s, u"户口本"_s},
                                      {u"王五"_s, u"毕业证"_s}}) {
        for (int page = 1; page <= 2; ++page)
            putScan(s.m_host.resourceDir.filePath(u"electronic-records/%1/%2/%3.png"_s.arg(owner, type).arg(page)));
    }
    auto *searcher = qobject_cast<SearcherScreen *>(s.open(u"/ElectronicRecords/searcher"_s, u"档案查询"_s));
    QTest::qWait(300);
    if (auto *update = searcher->findChild<QPushButton *>(u"updateData"_s)) {
        QSignalSpy updated(searcher, &SearcherScreen::updateFinished);
        QTest::mouseClick(update, Qt::LeftButton);
        updated.wait(5000);
    }
    s.shoot(u"records-search"_s);
    s.open(u"/ElectronicRecords/setting"_s, u"电子档案库设置"_s);
    s.shoot(u"records-settings"_s);

    // The two converters with a conversion done.
    auto *toJson = qobject_cast<ConverterScreen *>(s.open(u"/DataConverter/ExcelToJSON"_s, u"表格数据转JSON"_s));
    putIn(toJson, people);
    s.shoot(u"table-to-json"_s);
    auto *toTable = qobject_cast<ConverterScreen *>(s.open(u"/DataConverter/JSONToExcel"_s, u"JSON转表格数据"_s));
    putIn(toTable,
          u"[{\"姓名\":\"张三\",\"电话\":\"13800000001\"},{\"姓名\":\"李四\",\"电话\":\"13800000002\"},"
          "{\"姓名\":\"王五\",\"电话\":\"13800000003\"}]"_s);
    s.shoot(u"json-to-table"_s);

    // The workbook tools, each with the sample workbook dropped on it.
    const QString samples = s.m_host.resourceDir.filePath(u"samples"_s);
    const QStringList sheetSample = unpackSample(u"工作表数据提取_示例文件.zip"_s, samples + u"/sheets"_s);
    QStringList workbooks = ending(sheetSample, u".xlsx"_s);
    // A second workbook of another name, for the merge.
    const QString copy = samples + u"/另一个表格.xlsx"_s;
    QFile::copy(workbooks.value(0), copy);
    workbooks << copy;
    for (const auto &[key, title, name] :
         {std::tuple{u"/ExcelFileTools/ExcelDivide"_s, u"工作簿拆分"_s, u"workbook-split"_s},
          {u"/ExcelFileTools/ExcelContact"_s, u"工作簿合并"_s, u"workbook-merge"_s},
          {u"/ExcelFileTools/WorkSheetDivide"_s, u"工作表拆分"_s, u"sheet-split"_s},
          {u"/ExcelFileTools/WorkSheetContact"_s, u"工作表合并"_s, u"sheet-merge"_s},
          {u"/ExcelFileTools/WorkSheetRename"_s, u"工作表名批量修改"_s, u"sheet-rename"_s}}) {
        QWidget *screen = s.open(key, title);
        if (auto *drop = screen->findChild<FileDropArea *>())
            drop->takeFiles(key.endsWith(u"ExcelContact"_s) ? workbooks : workbooks.mid(0, 1));
        QTest::qWait(1500);
        s.shoot(name);
    }

    // The two extraction tools with their sample rules and files.
    auto *sheets = qobject_cast<GetWorksheetData *>(s.open(u"/ExcelFileTools/GetWorksheetData"_s, u"工作表数据提取"_s));
    feedExtraction(sheets, ending(sheetSample, u".json"_s).value(0), workbooks.mid(0, 1), s.m_host);
    s.shoot(u"sheet-extract"_s);
    // Its rules at 20 a page, with a rule left empty and checked: the list scrolls, the marks
    // take the room kept for them.
    QTest::mouseClick(sheets->rulesButton(), Qt::LeftButton);
    sheets->rulesDialog()->table()->pager()->setPageSize(20);
    QTest::mouseClick(sheets->rulesDialog()->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheets->rulesDialog()->okButton(), Qt::LeftButton);
    s.shoot(u"sheet-extract-rules"_s);
    QTest::mouseClick(sheets->rulesDialog()->cancelButton(), Qt::LeftButton);
    const QStringList docxSample = unpackSample(u"文档表格数据提取_示例文件.zip"_s, samples + u"/docx"_s);
    auto *documents =
        qobject_cast<GetDocxTableData *>(s.open(u"/ExcelFileTools/GetDocxTableData"_s, u"文档表格数据提取"_s));
    feedExtraction(documents, ending(docxSample, u".json"_s).value(0), ending(docxSample, u".docx"_s), s.m_host);
    s.shoot(u"docx-extract"_s);
    // Deleting a document asks by its "删除".
    if (auto *remove = documents->findChild<QPushButton *>(u"deleteDocument"_s)) {
        QTest::mouseClick(remove, Qt::LeftButton);
        QList<QWidget *> asked;
        for (ConfirmBubble *bubble : documents->findChildren<ConfirmBubble *>())
            asked << bubble;
        s.shoot(u"docx-extract-delete"_s, asked);
        for (QWidget *bubble : asked)
            bubble->close();
    }
    // The page-size list of the documents table, open.
    if (auto *sizes = documents->findChild<QComboBox *>(u"pagerSizes"_s)) {
        documents->documentsTable()->window()->activateWindow();
        sizes->showPopup();
        settle();
        sizes->view()->setCurrentIndex(sizes->model()->index(1, 0));
        // The offscreen screen is 800 × 600 whatever the window's size, and the list is kept
        // on it: draw it where a screen of the window's size puts it, under the list's box, or
        // above it where the window has no room below.
        QWidget *list = sizes->view()->window();
        const QPoint box = sizes->mapToGlobal(QPoint(0, 0));
        const int below = box.y() + sizes->height();
        list->move(box.x(),
                   below + list->height() <= s.m_window->mapToGlobal(QPoint(0, s.m_window->height())).y()
                       ? below
                       : box.y() - list->height());
        s.shoot(u"docx-extract-page-sizes"_s, {list});
        sizes->hidePopup();
    }

    // The document template with its sample spreadsheet and template, the preview shown.
    const QStringList templateSample = unpackSample(u"文档模板生成_示例文件.zip"_s, samples + u"/template"_s);
    auto *word = qobject_cast<WordTemplateGenerator *>(
        s.open(u"/TemplateGenerators/WordTemplateGenerator"_s, u"文档模板生成"_s));
    word->previewBox()->setChecked(true);
    word->onePerRecordBox()->setChecked(true);
    word->dataDropArea()->takeFiles(ending(templateSample, u".xlsx"_s));
    waitIdle([word] { return word->isBusy(); });
    word->templateDropArea()->takeFiles(ending(templateSample, u".docx"_s));
    waitIdle([word] { return word->isBusy(); });
    s.shoot(u"docx-template"_s);

    // The workbook template with its sample text and template, the result in the preview.
    const QStringList sheetTemplate = unpackSample(u"表格模板生成_示例文件.zip"_s, samples + u"/sheet-template"_s);
    auto *excel = qobject_cast<ExcelTemplateGenerator *>(
        s.open(u"/TemplateGenerators/ExcelTemplateGenerator"_s, u"表格模板生成"_s));
    QFile text(ending(sheetTemplate, u".txt"_s).value(0));
    text.open(QIODevice::ReadOnly);
    QTest::mouseClick(excel->pasteButton(), Qt::LeftButton);
    excel->pasteDialog()->setText(QString::fromUtf8(text.readAll()));
    QTest::mouseClick(excel->pasteDialog()->findChild<QPushButton *>(u"pasteOk"_s), Qt::LeftButton);
    excel->dropArea()->takeFiles(ending(sheetTemplate, u"表格模板.xlsx"_s));
    waitIdle([excel] { return excel->isBusy(); });
    QTest::mouseClick(excel->previewButton(), Qt::LeftButton);
    QTest::qWait(1500);
    s.shoot(u"sheet-template-preview"_s);

    // Ten tabs: home and the first nine tools, the search current.
    s.open(u"/"_s, u"欢迎"_s);
    while (s.m_host.manage.tabs().size() > 1)
        s.m_host.manage.closeTab(int(s.m_host.manage.tabs().size()) - 1);
    const ToolRegistry &tools = tolvaneTools();
    int opened = 1;
    for (const ToolGroup &group : tools.groups()) {
        for (const ToolEntry &entry : group.entries) {
            if (opened++ < 10)
                s.m_host.manage.jump(entry.key, entry.title);
        }
    }
    s.m_host.manage.jump(u"/ExcelSearchTools/search"_s);
    s.shoot(u"tabs"_s);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setStyleSheet(applicationStyleSheet());
    QPalette palette = app.palette();
    palette.setColor(QPalette::Link, QColor(theme::primary));
    palette.setColor(QPalette::Highlight, QColor(theme::primary));
    app.setPalette(palette);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);
    for (QSize size : {QSize(600, 600), QSize(800, 600), QSize(1280, 800)})
        shootAll(folder, size);
    return 0;
}
