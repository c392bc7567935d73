#include "app/Application.h"

#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/TesseractRecognizer.h"
#include "app/ServiceSet.h"
#include "app/ToolTable.h"
#include "core/fs/ResourceFolder.h"
#include "core/text/Error.h"
#include "frame/ContextMenus.h"
#include "frame/MainWindow.h"
#include "ui/Theme.h"
#include "frame/ToolRegistry.h"
#include "host/FileService.h"
#include "ElectronicRecords/InboxWatcher.h"
#include "host/Platform.h"
#include "host/QtHostServices.h"

#include "app/GuardedApplication.h"
#include "core/docx/DocxPageLayout.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThreadPool>
#include <QTranslator>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Qt's own texts (dialog buttons, file dialogs) in Chinese: from a translations folder next
// to the program when it ships one, otherwise from Qt's installation.
void installChineseTranslations(QApplication &app)
{
    const QStringList folders{QCoreApplication::applicationDirPath() + u"/translations"_s,
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &name : {u"qtbase_zh_CN"_s, u"qt_zh_CN"_s}) {
        auto *translator = new QTranslator(&app);
        bool loaded = false;
        for (const QString &folder : folders) {
            if (translator->load(name, folder)) {
                loaded = true;
                break;
            }
        }
        if (loaded)
            app.installTranslator(translator);
        else
            delete translator;
    }
}

void fatal(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int runApplication(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(u"Tolvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installChineseTranslations(app);
    QFont font = QApplication::font();
    font.setFamilies({u"Microsoft YaHei UI"_s, u"Noto Sans CJK SC"_s, font.family()});
    font.setPointSize(10);
    QApplication::setFont(font);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Link, QColor(theme::primary));
    palette.setColor(QPalette::Highlight, QColor(theme::primary));
    QApplication::setPalette(palette);
    app.setStyleSheet(applicationStyleSheet());

    // The program's own folder, or the user's data folder when the package installed it.
    const Result<ResourceFolder> folder = resourceFolderOfThisProgram();
    if (!folder) {
        fatal(folder.error().message);
        return 1;
    }
    const QString resourceDir = folder->path;
    if (folder->layout == ResourceLayout::Portable && !QDir(resourceDir).exists()) {
        fatal(u"Cannot determine the program's folder."_s);
        return 1;
    }
    // A portable program ships its scan inbox; an installed one makes it in the user's data
    // folder on its first start. Without it only the inbox stays silent.
    if (folder->layout == ResourceLayout::Installed && !QDir().mkpath(scanInboxPath(resourceDir)))
        fatal(u"Cannot create the scan inbox in "_s + QDir::toNativeSeparators(resourceDir));

    FileService files(resourceDir);
    QtClipboardService clipboard;
    QtProcessService process;
    QtDialogService dialogs;
    QtWindowService windowService;
    QtDesktopService desktop;
    // The built-in recognition engine loads its language data when recognition is first
    // switched on, and keeps it for the rest of the run.
    ServiceSet set(
        {&files, &dialogs, &clipboard, &windowService, &process, &desktop, std::make_shared<TesseractRecognizer>()});
    Services &services = set.services;

    auto *window = new MainWindow(set.frame, tolvaneTools());
    window->setAttribute(Qt::WA_DeleteOnClose);
    windowService.setWindow(window);
    dialogs.setParent(window);
    set.messages.setWindow(window);
    app.setOutOfMemoryHandler([&set] { set.messages.error(outOfMemoryMessage()); });

    ContextMenuFilter contextMenus(clipboard);
    app.installEventFilter(&contextMenus);

    set.manage.getActive(QString::fromUtf16(homeKey), u"欢迎"_s);
    set.manage.jump(QString::fromUtf16(homeKey), u"欢迎"_s);
    if (const QScreen *screen = window->screen())
        window->placeOnScreen(screen->availableGeometry());
    window->show();
    set.app.setMaximized(services.window->isMaximized());
    // The records library folder must exist before anything reads the scan types; the reload
    // itself runs in the background.
    if (makesureElectronicRecordsFolderExist(resourceDir))
        set.scanTypes.reloadScanImageTypies(resourceDir);

    if (Result<void> margins = extendFrameIntoClientArea(window); !margins) {
        fatal(margins.error().message);
        return 1;
    }

    // Every change under the scan inbox goes to the screens as "file-change-event"; the watcher
    // writes its own diagnostics to standard output.
    InboxWatcher inboxWatcher;
    QObject::connect(&inboxWatcher, &InboxWatcher::fileChanged, &set.events,
                     [&set](const QString &payload) { set.events.emitEvent(u"file-change-event"_s, payload); });
    inboxWatcher.start(scanInboxPath(resourceDir));
    const int code = app.exec();
    finishBackgroundWork();
    return code;
}

void finishBackgroundWork()
{
    stopRunningDocxLayouts();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace tolvane
