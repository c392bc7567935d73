/*
 * A settings screen that edits the scan-image types as removable tags in a flow layout, and shows
 * the data folder path with a button to open it. The constructor starts busy, reads the list in
 * the background, then rebuilds the tags and emits idle. Each edit, whether an add through the
 * inline line edit or a removal through a tag's ×, changes only m_types in memory and rebuilds
 * every tag from it. save hands a copy of the list to a background write; on success it reloads
 * the scan-type store from the same folder. m_busy disables the save button and turns save into a
 * no-op until the pending read or write returns.
 */
#include "ElectronicRecords/screens/RecordsSettingScreen.h"

#include "ui/Theme.h"

#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ui/FlowLayout.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "host/DesktopService.h"
#include "host/FileService.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async/RunInBackground.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// The "新类型" tag: a dashed frame that acts on a click.
class AddTag : public QLabel {
public:
    explicit AddTag(QWidget *parent) : QLabel(u"＋ 新类型"_s, parent)
    {
        setObjectName(u"addTypeTag"_s);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(theme::themed(
            u"#addTypeTag { border: 1px dashed @textPlaceholder; border-radius: 4px; padding: 3px 9px;"
            " color: @textRegular; background: white; } #addTypeTag:hover { color: @primary; border-color: @primary; }"_s));
    }
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts only if the button is released inside the tag, so dragging off it
        // cancels the click; an unset onClick does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

QString RecordsSettingScreen::tagText(const QString &type)
{
    // Sizes count QChar units. A 25-unit type becomes its first 20 units plus "...", 23 in all; a
    // type of exactly 20 stays whole.
    if (type.size() <= maxTagChars)
        return type;
    return type.left(maxTagChars) + u"..."_s;
}

RecordsSettingScreen::RecordsSettingScreen(Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(u"recordsSetting"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);

    auto *heading = new QLabel(u"档案类型"_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    layout->addWidget(heading);

    m_tagArea = new QWidget(this);
    m_tags = new FlowLayout(m_tagArea, 8);
    m_tags->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tagArea);

    auto *addTag = new AddTag(m_tagArea);
    // The add tag and the line edit are created once. rebuildTags keeps them and re-adds them
    // after the type tags.
    addTag->onClick = [this] { startAdding(); };
    m_addTag = addTag;
    m_newType = new QLineEdit(m_tagArea);
    m_newType->setObjectName(u"newType"_s);
    m_newType->setFixedWidth(78);
    m_newType->hide();
    // editingFinished fires on Enter and on focus loss, and either one commits the typed text.
    connect(m_newType, &QLineEdit::editingFinished, this, &RecordsSettingScreen::finishAdding);

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_save = new QPushButton(u"保存"_s, this);
    m_save->setObjectName(u"saveTypes"_s);
    m_save->setProperty("primary", true);
    m_save->setMinimumWidth(96);
    connect(m_save, &QPushButton::clicked, this, &RecordsSettingScreen::save);
    row->addWidget(m_save);
    row->addStretch();
    layout->addLayout(row);

    addDataFolderSection(layout);
    layout->addStretch();

    // Save stays disabled until the read returns; this first rebuild shows only the add tag.
    setBusy(true);
    rebuildTags();
    const QString resourceDir = services.files->resourceDir();
    // The background work captures only a copy of the folder path, not this.
    runInBackground(
        this, [resourceDir] { return readRecordsConfigForEditing(resourceDir); },
        [this](const Result<QStringList> &types) {
            // If the read fails, the list stays empty and an error is shown; the screen still
            // leaves the busy state and emits idle.
            if (types)
                m_types = *types;
            else
                m_services.messages->error(u"读取失败："_s + types.error().message);
            rebuildTags();
            setBusy(false);
            Q_EMIT idle();
        });
}

void RecordsSettingScreen::addDataFolderSection(QVBoxLayout *layout)
{
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(theme::themed(u"color: @borderLight;"_s));
    layout->addWidget(divider);

    auto *heading = new QLabel(u"数据文件夹"_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto *note = new QLabel(u"扫描件收件箱 file-watcher 和档案库 electronic-records 都在这个文件夹中。"_s, this);
    note->setWordWrap(true);
    note->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    layout->addWidget(note);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_dataFolder = new QLineEdit(QDir::toNativeSeparators(m_services.files->resourceDir()), this);
    m_dataFolder->setObjectName(u"dataFolderPath"_s);
    m_dataFolder->setReadOnly(true);
    m_dataFolder->setCursorPosition(0);
    row->addWidget(m_dataFolder, 1);
    auto *open = new QPushButton(u"打开文件夹"_s, this);
    open->setObjectName(u"openDataFolder"_s);
    connect(open, &QPushButton::clicked, this, &RecordsSettingScreen::openDataFolder);
    row->addWidget(open);
    layout->addLayout(row);
}

void RecordsSettingScreen::openDataFolder()
{
    // Without a desktop service, the button silently does nothing.
    if (!m_services.desktop)
        return;
    if (Result<void> opened = m_services.desktop->openFolder(m_services.files->resourceDir()); !opened)
        m_services.messages->error(u"打开失败："_s + opened.error().message);
}

void RecordsSettingScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
}

void RecordsSettingScreen::rebuildTags()
{
    // takeAt(0) returns null once the layout is empty, which ends the loop. Only the layout items
    // are deleted for the add tag and line edit; the widgets themselves are kept.
    while (QLayoutItem *item = m_tags->takeAt(0)) {
        QWidget *w = item->widget();
        if (w && w != m_addTag && w != m_newType) {
            // A tag may be the sender of the click being handled: it goes later.
            w->hide();
            // Detaching and hiding take the tag off the screen at once, while deleteLater waits
            // until control returns to the event loop.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &type : std::as_const(m_types)) {
        auto *tag = new QFrame(m_tagArea);
        tag->setObjectName(u"typeTag"_s);
        tag->setProperty("type", type);
        tag->setStyleSheet(theme::themed(
            u"#typeTag { background: @primarySoft; border: 1px solid @primaryBorder; border-radius: 4px; }"
            "QLabel { color: @primary; border: none; background: transparent; }"
            "QToolButton { border: none; color: @primary; background: transparent; padding: 0; }"
            "QToolButton:hover { color: white; background: @primary; border-radius: 7px; }"_s));
        auto *row = new QHBoxLayout(tag);
        row->setContentsMargins(9, 3, 5, 3);
        row->setSpacing(4);
        auto *label = new QLabel(tagText(type), tag);
        label->setObjectName(u"typeTagText"_s);
        if (type.size() > maxTagChars)
            label->setToolTip(type);
        row->addWidget(label);
        auto *close = new QToolButton(tag);
        close->setObjectName(u"removeType"_s);
        close->setText(u"×"_s);
        close->setFixedSize(14, 14);
        close->setCursor(Qt::PointingHandCursor);
        // The type is captured by text, not by position, so removeType drops every entry equal to
        // it.
        connect(close, &QToolButton::clicked, this, [this, type] { removeType(type); });
        row->addWidget(close);
        m_tags->addWidget(tag);
    }
    m_tags->addWidget(m_addTag);
    m_tags->addWidget(m_newType);
    // Visibility follows m_adding, so a rebuild that happens while the line edit is open, such as
    // after a removal, keeps it open.
    m_addTag->setVisible(!m_adding);
    m_newType->setVisible(m_adding);
    m_tagArea->updateGeometry();
}

void RecordsSettingScreen::startAdding()
{
    m_adding = true;
    m_addTag->hide();
    m_newType->show();
    m_newType->setFocus();
}

void RecordsSettingScreen::finishAdding()
{
    // A call made while not adding, such as a second editingFinished, does nothing.
    if (!m_adding)
        return;
    m_adding = false;
    const QString text = m_newType->text();
    m_newType->clear();
    // Empty text and exact duplicates are dropped. The comparison is case-sensitive and the text
    // is not trimmed, so "a" and " a" can both be kept.
    if (!text.isEmpty() && !m_types.contains(text))
        m_types.append(text);
    rebuildTags();
}

void RecordsSettingScreen::removeType(const QString &type)
{
    m_types.removeAll(type);
    rebuildTags();
}

void RecordsSettingScreen::save()
{
    // Clicks are ignored while a read or save is pending.
    if (m_busy)
        return;
    setBusy(true);
    const QString resourceDir = m_services.files->resourceDir();
    runInBackground(
        this, [resourceDir, types = m_types] { return saveScanImageTypes(resourceDir, types); },
        [this, resourceDir](const Result<void> &saved) {
            if (saved) {
                // The store is reloaded only after a successful write, from the same folder that
                // was written.
                m_services.scanTypes->reloadScanImageTypies(resourceDir);
                m_services.messages->success(u"保存成功"_s);
            } else {
                m_services.messages->error(u"保存失败："_s + saved.error().message);
            }
            setBusy(false);
            Q_EMIT idle();
        });
}

} // namespace tolvane
