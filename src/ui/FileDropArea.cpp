/*
 * Implements the file drop area. Clicks open the dialog service's picker and drops collect local
 * file paths. Both go through takeFiles, which filters by extension, trims the list to one file
 * when only one is taken, reads each file whole and emits it. Drag enter and leave switch the
 * themed stylesheet between its hover and plain looks. An optional check mark label is pinned to
 * the top right corner on every resize.
 */
#include "ui/FileDropArea.h"

#include "ui/Theme.h"

#include "ui/MessageService.h"
#include "ui/Services.h"
#include "host/DialogService.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

QLabel *FileDropArea::addCheckMark(const QString &objectName)
{
    m_checkMark = new QLabel(QStringLiteral("✓"), this);
    m_checkMark->setObjectName(objectName);
    m_checkMark->setAlignment(Qt::AlignCenter);
    m_checkMark->setFixedSize(28, 28);
    m_checkMark->setStyleSheet(
        theme::themed(u"background: @success; color: white; border-radius: 14px; font-size: 17px; font-weight: bold;"));
    m_checkMark->hide();
    placeCheckMark();
    return m_checkMark;
}

void FileDropArea::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeCheckMark();
}

void FileDropArea::placeCheckMark()
{
    if (!m_checkMark)
        return;
    // 10 pixels in from the top and right edges; raise keeps it above the icon and text labels.
    m_checkMark->move(width() - m_checkMark->width() - 10, 10);
    m_checkMark->raise();
}

QByteArray readFileBytes(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // ok is optional. A file that cannot be opened gives an empty array, which can't be told apart
    // from an empty file without ok.
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

FileDropArea::FileDropArea(Services &services, const QString &text, const QString &extension, bool multiple,
                           QWidget *parent)
    : QFrame(parent), m_services(services), m_extension(extension), m_multiple(multiple)
{
    setObjectName(u"fileDropArea"_s);
    // The look goes by this mark rather than the name, which screens give areas of their own.
    setProperty("dropArea", true);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(150);
    setHover(false);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    // A drawn icon rather than an emoji: not every system has a font with that picture.
    auto *icon = new QLabel(this);
    icon->setObjectName(u"dropIcon"_s);
    icon->setPixmap(QIcon(u":/ui/upload-file.svg"_s).pixmap(QSize(48, 48), devicePixelRatioF()));
    icon->setStyleSheet(u"border: none; background: transparent;"_s);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *label = new QLabel(text, this);
    label->setObjectName(u"dropText"_s);
    label->setStyleSheet(theme::themed(u"color: @textRegular; border: none; background: transparent;"_s));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void FileDropArea::setHover(bool hover)
{
    // The whole stylesheet is replaced on each hover change; the disabled rule keeps the busy look
    // whatever the hover state.
    setStyleSheet(
        theme::themed(u"QFrame[dropArea=\"true\"] { border: 1px dashed %1; border-radius: 6px; background: %2; }"
                      "QFrame[dropArea=\"true\"]:disabled { background: @fill; }"_s.arg(
                          hover ? u"@primary"_s : u"@border"_s, hover ? u"@primaryPale"_s : u"@dropArea"_s)));
}

void FileDropArea::setBusy(bool busy)
{
    setEnabled(!busy);
}

void FileDropArea::takeFiles(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        // The match needs the dot: with extension xlsx, "notxlsx" is dropped and "A.XLSX" is kept.
        if (path.endsWith(u'.' + m_extension, Qt::CaseInsensitive))
            kept << path;
    }
    // In single-file mode the first matching path wins and later ones are ignored without a
    // message.
    if (!m_multiple && kept.size() > 1)
        kept = kept.mid(0, 1);
    for (const QString &path : kept) {
        bool ok = false;
        const QByteArray bytes = readFileBytes(path, &ok);
        const QString name = QFileInfo(path).fileName();
        // An unreadable file is reported and skipped; the remaining files are still handed over.
        if (!ok) {
            m_services.messages->error(u"读取文件失败："_s + name);
            continue;
        }
        Q_EMIT fileLoaded(name, bytes);
    }
}

void FileDropArea::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when it is released inside the area, so a press that drags out does
    // nothing.
    if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->position().toPoint()))
        return;
    // One filter, named after the extension, that takes only that extension.
    const QList<FileFilter> filters{{m_extension, {m_extension}}};
    if (m_multiple) {
        takeFiles(m_services.dialogs->openFiles(filters));
    } else if (std::optional<QString> path = m_services.dialogs->openFile(filters)) {
        takeFiles({*path});
    }
}

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag with URLs is accepted here; non-local files and wrong extensions are filtered out
    // only on drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setHover(true);
    }
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHover(false);
    QFrame::dragLeaveEvent(event);
}

void FileDropArea::dropEvent(QDropEvent *event)
{
    setHover(false);
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    takeFiles(paths);
}

} // namespace tolvane
