#pragma once

#include <QHash>
#include <QRect>
#include <QSize>
#include <QWidget>

class QStackedWidget;

namespace tolvane {

struct FrameServices;
class ToolRegistry;
class SideMenu;
class TitleBar;
class ErrorPage;

// The one frameless window: side menu, tab bar as title bar, and the page area with one
// screen per open tab (kept while the tab is open). Unknown routes show the error page in
// place of the frame.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(FrameServices &services, const ToolRegistry &tools, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The screen of the tab with `key`, if that tab has been shown.
    QWidget *screenFor(const QString &key) const;
    // The screen now shown, or null on the error page.
    QWidget *currentScreen() const;
    // Whether the error page is shown in place of the frame.
    bool showsErrorPage() const;

    SideMenu *sideMenu() const { return m_menu; }
    TitleBar *titleBar() const { return m_titleBar; }

    // Closes the tab at `position` by the closing rules, after asking when its screen holds
    // work that has not been exported.
    void closeTab(int position);
    // Switches to the next tab (`step` 1) or the previous one (-1), round the ends.
    void switchTab(int step);

    // The question asked before unexported work is closed.
    static QString unsavedWorkQuestion();

    // The window's first size, 800 × 600, and the least size, 600 × 600.
    static constexpr QSize firstSize{800, 600};
    static constexpr QSize leastSize{600, 600};
    // Where the window first opens on a screen whose free area (without task bars) is
    // `available`: its first size, cut down to the area where that is larger, centred in it.
    static QRect firstGeometry(const QRect &available);
    // Gives the window its first geometry on that area; the least size too is cut down to the
    // area, so that no part of the window starts off screen.
    void placeOnScreen(const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Whether the screen of `key` holds unexported work.
    bool holdsUnsavedWork(const QString &key) const;
    void showPage(const QString &key);
    void dropClosedPages();
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    FrameServices &m_services;
    const ToolRegistry &m_tools;
    QStackedWidget *m_outer;
    QWidget *m_frame;
    ErrorPage *m_error;
    SideMenu *m_menu;
    TitleBar *m_titleBar;
    QStackedWidget *m_pages;
    QHash<QString, QWidget *> m_pageByKey;
    QHash<QString, QWidget *> m_screenByKey;
    bool m_resizeCursor = false;
};

} // namespace tolvane
