/*
 * Provides the shared frame of the workbook tool screens. From top to bottom it lays out the note
 * with an optional widget beside it, a slot above the drop area, the drop area, the button row, a
 * hidden progress bar and a stretching body. Dropped files go to the subclass's takeFile. The
 * job's busy callback drives startBusy and endBusy, which lock the drop area, show or hide the
 * progress bar, let the subclass refresh its buttons and emit busyChanged.
 */
#include "ExcelFileTools/screens/WorkbookToolScreen.h"

#include "ui/Theme.h"

#include "ExcelFileTools/WorkbookToolTexts.h"
#include "ui/FileDropArea.h"
#include "ui/MessageService.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/Services.h"
#include "ui/WorkbookPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

QString WorkbookToolScreen::dropText()
{
    return u"点击或拖拽表格文件"_s;
}

QString WorkbookToolScreen::unreadableText()
{
    return unreadableWorkbookText();
}

QString WorkbookToolScreen::noResultText()
{
    return u"导出失败。请检查文件是否正确"_s;
}

WorkbookToolScreen::WorkbookToolScreen(Services &services, const QString &note, bool multiple, QWidget *parent,
                                       QWidget *noteRow)
    : QWidget(parent), m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_note = new QLabel(note, this);
    m_note->setObjectName(u"note"_s);
    m_note->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    if (noteRow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        // The widget may arrive without a parent, so it is reparented here to be owned and deleted
        // with the screen.
        noteRow->setParent(this);
        row->addWidget(noteRow);
        row->addWidget(m_note);
        row->addStretch();
        layout->addLayout(row);
    } else {
        layout->addWidget(m_note);
    }
    m_aboveDrop = new QVBoxLayout;
    layout->addLayout(m_aboveDrop);
    m_drop = new FileDropArea(services, dropText(), u"xlsx"_s, multiple, this);
    layout->addWidget(m_drop);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(12);
    layout->addLayout(m_buttons);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"progress"_s);
    // A 0..0 range makes the bar indeterminate until showProgress receives a total.
    m_progress->setRange(0, 0);
    m_progress->setFormat(u"正在处理… %v/%m"_s);
    m_progress->setTextVisible(true);
    m_progress->hide();
    layout->addWidget(m_progress);
    m_body = new QVBoxLayout;
    // Stretch factor 1 gives the body the leftover height.
    layout->addLayout(m_body, 1);

    connect(m_drop, &FileDropArea::fileLoaded, this,
            [this](const QString &name, const QByteArray &bytes) { takeFile(name, bytes); });
}

QPushButton *WorkbookToolScreen::addLargeButton(const QString &text, const QString &objectName, bool primary)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setProperty("primary", primary);
    button->setMinimumHeight(40);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(u"font-size: 15px;"_s);
    m_buttons->addWidget(button);
    return button;
}

void WorkbookToolScreen::openPreview(const QByteArray &bytes)
{
    // The dialog is created on first use, parented to the screen, and reused for every later
    // preview.
    if (!m_preview)
        m_preview = new ResultPreviewDialog(this);
    m_preview->open(bytes);
}

void WorkbookToolScreen::startBusy()
{
    m_drop->setBusy(true);
    m_progress->setRange(0, 0); // turning until the work says how far it is
    m_progress->show();
    updateButtons();
    Q_EMIT busyChanged(true);
}

void WorkbookToolScreen::endBusy()
{
    m_drop->setBusy(false);
    m_progress->hide();
    updateButtons();
    Q_EMIT busyChanged(false);
}

void WorkbookToolScreen::showJobFailure(const Error &error)
{
    m_services.messages->error(error.message);
}

void WorkbookToolScreen::showProgress(int value, int maximum)
{
    // A total of 0 or less keeps the indeterminate bar. For example, (3, 10) sets the range to 10
    // and the value to 3, and the bar shows 3/10.
    if (maximum > 0) {
        m_progress->setRange(0, maximum);
        m_progress->setValue(value);
    }
}

} // namespace tolvane
