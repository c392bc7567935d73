/*
 * Implements the host services on top of Qt: file dialogs that open in the last folder used, the
 * system clipboard, control of one main window, opening folders in the desktop's file manager, and
 * ending the process. The dialog service keeps the folder of each path the user chooses and starts
 * the next dialog there, falling back to the documents folder and then home. The window service
 * watches its window through an event filter so that size and state changes reach the resized
 * signal.
 */
#include "host/QtHostServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

namespace tolvane {

// Builds a Qt filter string with one "Name (*.a *.b)" entry per filter, joined by ";;". For
// example {"Sheets", {"xlsx", "xls"}} gives "Sheets (*.xlsx *.xls)". An empty list gives an empty
// string.
QString dialogFilterString(const QList<FileFilter> &filters)
{
    QStringList parts;
    for (const FileFilter &f : filters) {
        QStringList patterns;
        for (const QString &ext : f.extensions)
            patterns << QStringLiteral("*.") + ext;
        parts << QStringLiteral("%1 (%2)").arg(f.name, patterns.join(u' '));
    }
    return parts.join(QStringLiteral(";;"));
}

QString QtDialogService::startFolder() const
{
    // A remembered folder that has since been removed is skipped.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString QtDialogService::saveStartPath(const QString &defaultName) const
{
    // An absolute default name is used as is, so the dialog opens in that name's own folder rather
    // than the start folder.
    if (QDir::isAbsolutePath(defaultName))
        return defaultName;
    return QDir(startFolder()).filePath(defaultName);
}

void QtDialogService::remember(const QString &chosenPath)
{
    if (!chosenPath.isEmpty())
        m_lastFolder = QFileInfo(chosenPath).absolutePath();
}

std::optional<QString> QtDialogService::openFile(const QList<FileFilter> &filters)
{
    const QString path = QFileDialog::getOpenFileName(m_parent, QString(), startFolder(), dialogFilterString(filters));
    if (path.isEmpty())
        return std::nullopt;
    remember(path);
    return path;
}

QStringList QtDialogService::openFiles(const QList<FileFilter> &filters)
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(m_parent, QString(), startFolder(), dialogFilterString(filters));
    // Only the first path's folder is remembered.
    if (!paths.isEmpty())
        remember(paths.first());
    return paths;
}

std::optional<QString> QtDialogService::saveFile(const QString &defaultName, const QString &title,
                                                 const QList<FileFilter> &filters)
{
    const QString path =
        QFileDialog::getSaveFileName(m_parent, title, saveStartPath(defaultName), dialogFilterString(filters));
    if (path.isEmpty())
        return std::nullopt;
    remember(path);
    return path;
}

bool QtDialogService::confirm(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setButtonText(QMessageBox::Ok, QStringLiteral("确定"));
    box.setButtonText(QMessageBox::Cancel, QStringLiteral("取消"));
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtClipboardService::readText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboardService::writeText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtWindowService::setWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool QtWindowService::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

void QtWindowService::minimize()
{
    if (m_window)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

void QtWindowService::toggleMaximize()
{
    if (!m_window)
        return;
    // XOR flips only the maximized bit and keeps the other state flags as they are.
    m_window->setWindowState(m_window->windowState() ^ Qt::WindowMaximized);
}

void QtWindowService::close()
{
    if (m_window)
        m_window->close();
}

void QtWindowService::startMove()
{
    // startSystemMove needs the native window, which a widget may not have yet, so the call is
    // skipped then.
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->startSystemMove();
}

bool QtWindowService::eventFilter(QObject *watched, QEvent *event)
{
    // Both plain resizes and maximize or restore are reported; the event is passed on unchanged,
    // so the window still handles it.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        Q_EMIT resized();
    return QObject::eventFilter(watched, event);
}

void QtProcessService::exit(int code)
{
    QCoreApplication::exit(code);
}

Result<void> QtDesktopService::openFolder(const QString &folder)
{
    // The folder is checked first, so a missing folder and a missing handler give different
    // messages.
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("文件夹不存在"), ErrorKind::Io);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return fail(QStringLiteral("系统中没有可以打开文件夹的程序"), ErrorKind::Io);
    return {};
}

} // namespace tolvane
