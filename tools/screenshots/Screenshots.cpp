// Takes the screenshots of the README's tour: the window at 600x600, 800x600 and 1280x800 with
// the main screens holding sample data, and with ten tabs open. Run without a display:
//   QT_QPA_PLATFORM=offscreen build/tolvane-screenshots docs/screenshots
// It drives the real window through the test host, as the screen tests do.
#include "ExcelSearchTools/screens/MarkScreen.h"
#include "ExcelSearchTools/screens/NoteScreen.h"
#include "ExcelSearchTools/screens/SimilarityScreen.h"
#include "ExcelSearchTools/screens/VoteScreen.h"
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "frame/ToolRegistry.h"
#include "ui/LookupTableModel.h"
#include "ui/SuggestBox.h"
#include "ui/Theme.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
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

class Shooter {
public:
    Shooter(const QString &folder, QSize size) : m_folder(folder), m_size(size)
    {
        QDir(m_host.resourceDir.path()).mkpath(u"electronic-records/张三/默认"_s);
        m_window = std::make_unique<MainWindow>(m_host.services, tolvaneTools());
        m_host.messages.setWindow(m_window.get());
        m_window->resize(size);
        m_window->show();
        QTest::qWaitForWindowExposed(m_window.get());
        m_host.manage.getActive(u"/"_s, u"欢迎"_s);
        m_host.manage.jump(u"/"_s);
    }

    QWidget *open(const QString &key, const QString &title)
    {
        m_host.manage.jump(key, title);
        settle();
        return m_window->currentScreen();
    }

    void shoot(const QString &name)
    {
        settle();
        const QString file = QDir(m_folder).filePath(u"%1-%2x%3.png"_s.arg(name).arg(m_size.width()).arg(m_size.height()));
        m_window->grab().save(file);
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

    const ToolRegistry &tools = tolvaneTools();
    for (const ToolGroup &group : tools.groups()) {
        for (const ToolEntry &entry : group.entries)
            s.m_host.manage.jump(entry.key, entry.title);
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
