#pragma once

#include "host/ClipboardService.h"
#include "host/DesktopService.h"
#include "host/DialogService.h"
#include "host/WindowService.h"

#include <QPointer>
#include <QWidget>

namespace tolvane {

// The system's dialogs, modal to `parent`, with Chinese buttons.
class QtDialogService : public DialogService {
public:
    // Dialogs are modal to `parent` (the main window, set once it exists).
    void setParent(QWidget *parent) { m_parent = parent; }
    std::optional<QString> openFile(const QList<FileFilter> &filters) override;
    QStringList openFiles(const QList<FileFilter> &filters) override;
    std::optional<QString> saveFile(const QString &defaultName, const QString &title,
                                    const QList<FileFilter> &filters) override;
    bool confirm(const QString &title, const QString &text) override;

    // The folder the next dialog opens in: the last folder used, or the user's documents.
    QString startFolder() const;
    // Where the save dialog starts: `defaultName` in the start folder (a name that is already
    // an absolute path is kept).
    QString saveStartPath(const QString &defaultName) const;
    // Notes the folder of a path the user chose.
    void remember(const QString &chosenPath);

private:
    QPointer<QWidget> m_parent;
    QString m_lastFolder;
};

// The system clipboard.
class QtClipboardService : public ClipboardService {
public:
    std::optional<QString> readText() override;
    void writeText(const QString &text) override;
};

// The main window's controls.
class QtWindowService : public WindowService {
    Q_OBJECT
public:
    // Controls `window` from now on.
    void setWindow(QWidget *window);
    bool isMaximized() const override;
    void minimize() override;
    void toggleMaximize() override;
    void close() override;
    void startMove() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

// The desktop's file manager.
class QtDesktopService : public DesktopService {
public:
    Result<void> openFolder(const QString &folder) override;
};

// Ends the process through the application's event loop.
class QtProcessService : public ProcessService {
public:
    void exit(int code) override;
};

} // namespace tolvane
