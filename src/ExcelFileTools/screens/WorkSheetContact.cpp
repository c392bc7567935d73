/*
 * Merges every sheet of a dropped workbook into one on a worker through runJob. It keeps the
 * dropped bytes so that the width option can rebuild from them, and keeps the merged result for
 * the export and preview buttons. A new file is kept only once its merge succeeds, so a failed
 * drop leaves the earlier file and result in place. Toggling the width box reruns the merge on the
 * kept bytes.
 */
#include "ExcelFileTools/screens/WorkSheetContact.h"

#include "ExcelFileTools/WorksheetMerge.h"
#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

WorkSheetContact::WorkSheetContact(Services &services, QWidget *parent)
    : WorkbookToolScreen(services, u"注意：只支持 xlsx 格式文件"_s, false, parent)
{
    setObjectName(u"WorkSheetContact"_s);
    m_export = addLargeButton(u"点击导出"_s, u"exportButton"_s, true);
    m_previewButton = addLargeButton(u"预览结果"_s, u"previewButton"_s, false);
    m_widths = new QCheckBox(u"根据第一张表设置列宽"_s, this);
    m_widths->setObjectName(u"setColWidth"_s);
    m_widths->setProperty("large", true);
    body()->addWidget(m_widths);
    body()->addStretch();

    // Toggling before any file is kept only changes the setting, which the next dropped file's
    // merge picks up.
    connect(m_widths, &QCheckBox::toggled, this, [this] {
        if (!m_bytes.isEmpty())
            build(m_bytes, false);
    });
    connect(m_export, &QPushButton::clicked, this, &WorkSheetContact::exportClicked);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openPreview(m_result.value_or(QByteArray())); });
    updateButtons();
}

void WorkSheetContact::updateButtons()
{
    // Both buttons need a kept file and no running job. The base also calls this on every busy
    // change.
    const bool ready = !isBusy() && !m_bytes.isEmpty();
    m_export->setEnabled(ready);
    m_previewButton->setEnabled(ready);
}

void WorkSheetContact::takeFile(const QString &, const QByteArray &bytes)
{
    build(bytes, true);
}

void WorkSheetContact::build(const QByteArray &bytes, bool newFile)
{
    using Built = Result<WorksheetMergeResult>;
    runJob<Built>(
        [bytes, widths = m_widths->isChecked()](const ToolProgress &progress) {
            return mergeWorksheets(bytes, widths, progress);
        },
        [this, bytes, newFile](Built built) {
            if (!built) {
                // A file that is not a workbook leaves the screen as it was.
                services().messages->error(newFile ? unreadableText() : u"生成失败："_s + built.error().message);
                return;
            }
            // The bytes and result are replaced only here, on success, so a failed rebuild keeps
            // the previous pair.
            m_bytes = bytes;
            m_result = built->bytes;
            updateButtons();
            for (const QString &w : built->warnings)
                services().messages->notify(MessageKind::Warning, u"警告"_s, w);
            services().messages->success(u"生成成功"_s);
        });
}

void WorkSheetContact::exportClicked()
{
    if (!m_result) {
        services().messages->error(noResultText());
        return;
    }
    exportResult(services(), *m_result, u"工作表合并.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
}

} // namespace tolvane
