/*
 * Builds the frameless main window and keeps its pages in step with ManageStore. An outer stack
 * switches between the working frame (side menu, title bar, page stack) and a full error page.
 * ManageStore::navigated shows, or first creates, the page for a route key, and tabsChanged
 * deletes pages whose tab is gone. Closing a tab from the title bar or with Ctrl+W, and closing
 * the window, ask for confirmation when a screen reports unsaved work. An event filter on the
 * whole application resizes the window from its outer border.
 */
#include "frame/MainWindow.h"

#include "frame/Assets.h"
#include "frame/ManageStore.h"
#include "frame/PageScrollArea.h"
#include "frame/Pages.h"
#include "frame/FrameServices.h"
#include "ui/Services.h"
#include "ui/UnsavedWork.h"
#include "host/DialogService.h"
#include "frame/SideMenu.h"
#include "frame/TitleBar.h"
#include "frame/ToolRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {
constexpr int resizeBorder = 4;
} // namespace

MainWindow::MainWindow(FrameServices &services, const ToolRegistry &tools, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(services), m_tools(tools)
{
    // Must run before the icon below is loaded from the registered resources.
    initAssets();
    setObjectName(u"main"_s);
    setWindowTitle(u"Tolvane"_s);
    setWindowIcon(QIcon(u":/icons/icon-128.png"_s));
    resize(firstSize);
    setMinimumSize(leastSize);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#main { background: white; }"_s);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_outer = new QStackedWidget(this);
    root->addWidget(m_outer);

    m_frame = new QWidget(m_outer);
    auto *frameLayout = new QHBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    m_menu = new SideMenu(services, tools, m_frame);
    frameLayout->addWidget(m_menu);
    auto *right = new QWidget(m_frame);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_titleBar = new TitleBar(services, right);
    rightLayout->addWidget(m_titleBar);
    m_pages = new QStackedWidget(right);
    m_pages->setObjectName(u"pageArea"_s);
    rightLayout->addWidget(m_pages, 1);
    frameLayout->addWidget(right, 1);
    m_outer->addWidget(m_frame);

    m_error = new ErrorPage(m_outer);
    m_outer->addWidget(m_error);
    // Leaving the error page returns to the frame and navigates to the home tab.
    connect(m_error, &ErrorPage::backHome, this, [this] {
        m_outer->setCurrentWidget(m_frame);
        m_services.manage->jump(QString::fromUtf16(homeKey), u"欢迎"_s);
    });

    // Title-bar closes go through closeTab, so the unsaved-work question applies to them too.
    connect(m_titleBar, &TitleBar::closeRequested, this, &MainWindow::closeTab);
    auto shortcut = [this](QKeySequence keys, auto action) {
        auto *s = new QShortcut(keys, this);
        // Window context: the keys work wherever focus sits inside this window.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { switchTab(1); });
    // Both spellings are bound because Ctrl+Shift+Tab can arrive as Backtab.
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { switchTab(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Backtab), [this] { switchTab(-1); });
    // Closes the active tab through closeTab, by its position; nothing happens when no tab matches
    // the active key.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        const QList<Tab> &tabs = m_services.manage->tabs();
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            if (tabs[i].key == m_services.manage->active()) {
                closeTab(int(i));
                return;
            }
        }
    });

    connect(services.manage, &ManageStore::navigated, this, &MainWindow::showPage);
    connect(services.manage, &ManageStore::tabsChanged, this, &MainWindow::dropClosedPages);
    // Installed on the application because child widgets cover the border pixels and would
    // otherwise get the mouse events alone.
    qApp->installEventFilter(this);
}

QRect MainWindow::firstGeometry(const QRect &available)
{
    // An area smaller than firstSize shrinks the window to fit; for example, an area 1000 px wide
    // gives a window at most 1000 px wide.
    const QSize size = firstSize.boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // An odd leftover rounds towards the top left, never past the area's edge.
    placed.moveTopLeft(QPoint(qMax(available.left(), placed.left()), qMax(available.top(), placed.top())));
    return placed;
}

void MainWindow::placeOnScreen(const QRect &available)
{
    // An invalid area leaves size and place as they are.
    if (!available.isValid())
        return;
    // The minimum is bounded too, so an area smaller than leastSize can still hold the window.
    setMinimumSize(leastSize.boundedTo(available.size()));
    setGeometry(firstGeometry(available));
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // An override cursor set by the filter would otherwise stay on the application's cursor stack.
    if (m_resizeCursor)
        QApplication::restoreOverrideCursor();
}

void MainWindow::showPage(const QString &key)
{
    const std::optional<Route> route = m_tools.findRoute(key);
    // Unknown keys show the error page in place of the whole frame and create no page.
    if (!route) {
        m_error->setError(404);
        m_outer->setCurrentWidget(m_error);
        return;
    }
    m_outer->setCurrentWidget(m_frame);
    QWidget *page = m_pageByKey.value(key);
    // Each key gets one page, built on its first visit and reused afterwards; the scroll area and
    // the screen inside it are stored under the same key and removed together.
    if (!page) {
        auto *scroll = new PageScrollArea(m_pages);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"_s);
        QWidget *screen = ToolRegistry::createScreen(*route, m_services, scroll);
        scroll->setWidget(screen);
        m_pages->addWidget(scroll);
        m_pageByKey.insert(key, scroll);
        m_screenByKey.insert(key, screen);
        page = scroll;
    }
    m_pages->setCurrentWidget(page);
}

void MainWindow::dropClosedPages()
{
    // A page survives only while some tab has its key.
    QSet<QString> open;
    for (const Tab &tab : m_services.manage->tabs())
        open.insert(tab.key);
    for (auto it = m_pageByKey.begin(); it != m_pageByKey.end();) {
        if (!open.contains(it.key())) {
            m_screenByKey.remove(it.key());
            m_pages->removeWidget(it.value());
            // Removed from the stack at once, but deleted later by the event loop.
            it.value()->deleteLater();
            it = m_pageByKey.erase(it);
        } else {
            ++it;
        }
    }
}

QString MainWindow::unsavedWorkQuestion()
{
    return u"关闭后未导出的数据将丢失，确定关闭吗？"_s;
}

bool MainWindow::holdsUnsavedWork(const QString &key) const
{
    // Only screens implementing UnsavedWork can hold work; other screens, and keys with no page
    // yet, give false.
    const auto *work = dynamic_cast<const UnsavedWork *>(screenFor(key));
    return work && work->hasUnsavedWork();
}

void MainWindow::closeTab(int position)
{
    const QList<Tab> &tabs = m_services.manage->tabs();
    // Out-of-range positions are ignored.
    if (position < 0 || position >= tabs.size())
        return;
    // Declining the confirmation keeps the tab open.
    if (holdsUnsavedWork(tabs[position].key) && !m_services.screens->dialogs->confirm(u"提示"_s, unsavedWorkQuestion()))
        return;
    m_services.manage->closeTab(position);
}

void MainWindow::switchTab(int step)
{
    const QList<Tab> &tabs = m_services.manage->tabs();
    if (tabs.size() < 2)
        return;
    // If no tab matches the active key, counting starts from the first tab.
    qsizetype at = 0;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].key == m_services.manage->active())
            at = i;
    }
    // Adding the size keeps the value non-negative before the modulo: with 3 tabs, at 0 and step
    // -1 give (0 - 1 + 3) % 3 = 2, the last tab.
    const qsizetype next = (at + step + tabs.size()) % tabs.size();
    m_services.manage->jump(tabs[next].key);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // One question covers all tabs: the first tab with unsaved work asks, and a yes closes the
    // window without asking about the rest.
    for (const Tab &tab : m_services.manage->tabs()) {
        if (holdsUnsavedWork(tab.key)) {
            if (!m_services.screens->dialogs->confirm(u"提示"_s, unsavedWorkQuestion())) {
                // Ignoring the event keeps the window open.
                event->ignore();
                return;
            }
            break;
        }
    }
    QWidget::closeEvent(event);
}

QWidget *MainWindow::screenFor(const QString &key) const
{
    return m_screenByKey.value(key);
}

QWidget *MainWindow::currentScreen() const
{
    // Null while the error page is shown, or when the page stack's current widget is not a scroll
    // area.
    if (m_outer->currentWidget() != m_frame)
        return nullptr;
    auto *scroll = qobject_cast<QScrollArea *>(m_pages->currentWidget());
    return scroll ? scroll->widget() : nullptr;
}

bool MainWindow::showsErrorPage() const
{
    return m_outer->currentWidget() == m_error;
}

Qt::Edges MainWindow::edgesAt(const QPoint &globalPos) const
{
    // A maximized or full-screen window is not resizable from its edges.
    if (isMaximized() || isFullScreen())
        return {};
    const QPoint p = mapFromGlobal(globalPos);
    Qt::Edges edges;
    // Each axis is tested on its own, so corners carry two edges; for example, in an 800 px wide
    // window x = 797 satisfies 797 >= 800 - 4 and marks the right edge.
    if (p.x() >= 0 && p.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    if (p.x() < width() && p.x() >= width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (p.y() >= 0 && p.y() < resizeBorder)
        edges |= Qt::TopEdge;
    if (p.y() < height() && p.y() >= height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

// The window has no system border, so its outer 4 px resize it: the cursor shows the
// direction and a press hands the resize to the system.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only moves and presses are examined, and only for widgets inside this window.
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges = edgesAt(mouse->globalPosition().toPoint());
    // Moves with the left button held are skipped, so the cursor does not change in the middle of
    // a drag.
    if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton)) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        // The override cursor is pushed on entering the border, changed while moving along it and
        // popped on leaving, so the stack holds at most one entry from here.
        if (edges && !m_resizeCursor) {
            QApplication::setOverrideCursor(shape);
            m_resizeCursor = true;
        } else if (edges && m_resizeCursor) {
            QApplication::changeOverrideCursor(shape);
        } else if (!edges && m_resizeCursor) {
            QApplication::restoreOverrideCursor();
            m_resizeCursor = false;
        }
        // Cursor moves are never consumed; the widget under the pointer still gets them.
        return false;
    }
    // windowHandle is null before the window is shown, so no resize can start then.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        // Consumed so that the widget under the border pixel does not also act on the press.
        return true;
    }
    return false;
}

} // namespace tolvane
