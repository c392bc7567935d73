/*
 * Splits the first sheet of a dropped workbook by a header row number and a match value, building
 * on a worker through runJob. The typed inputs become the applied options only when editing
 * finishes and they differ from the last applied pair. Only then is the kept file rebuilt. A
 * dropped file is kept only when its split succeeds, and the result feeds the export and preview
 * buttons.
 */
#include "ExcelFileTools/screens/WorkSheetDivide.h"

#include "ui/MessageService.h"
#include "ui/SaveFile.h"
#include "ui/Services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

WorkSheetDivide::WorkSheetDivide(Services &services, QWidget *parent)
    : WorkbookToolScreen(services, u"注意：只支持 xlsx 格式文件，只会根据导入表格的第一张表进行拆分"_s, false, parent)
{
    setObjectName(u"WorkSheetDivide"_s);
    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(8);
    inputs->addWidget(new QLabel(u"表头位于第"_s, this));
    m_header = new QSpinBox(this);
    m_header->setObjectName(u"headerNumber"_s);
    m_header->setRange(1, 1048576);
    m_header->setValue(1);
    // With keyboard tracking off, typing digits does not emit value changes per keystroke; the
    // value settles when editing ends.
    m_header->setKeyboardTracking(false);
    m_header->setFixedWidth(96);
    inputs->addWidget(m_header);
    inputs->addWidget(new QLabel(u"行"_s, this));
    inputs->addSpacing(16);
    inputs->addWidget(new QLabel(u"匹配项"_s, this));
    m_match = new QLineEdit(this);
    m_match->setObjectName(u"matchValue"_s);
    // Up to 220 px, narrower in a small window rather than widening the page.
    m_match->setMinimumWidth(80);
    m_match->setMaximumWidth(220);
    inputs->addWidget(m_match, 1);
    inputs->addStretch();
    aboveDrop()->addLayout(inputs);

    m_export = addLargeButton(u"点击导出"_s, u"exportButton"_s, true);
    m_previewButton = addLargeButton(u"预览结果"_s, u"previewButton"_s, false);
    body()->addStretch();

    // Each input counts when it loses the focus (or on Enter).
    connect(m_header, &QSpinBox::editingFinished, this, &WorkSheetDivide::applyOptions);
    connect(m_match, &QLineEdit::editingFinished, this, &WorkSheetDivide::applyOptions);
    connect(m_export, &QPushButton::clicked, this, &WorkSheetDivide::exportClicked);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openPreview(m_result.value_or(QByteArray())); });
    updateButtons();
}

void WorkSheetDivide::updateButtons()
{
    const bool ready = !isBusy() && !m_bytes.isEmpty();
    m_export->setEnabled(ready);
    m_previewButton->setEnabled(ready);
}

void WorkSheetDivide::applyOptions()
{
    const WorksheetSplitOptions typed{m_header->value(), m_match->text()};
    // Comparing with the applied pair stops a focus change without edits from rebuilding. For
    // example, leaving the box still at 1 with the same match text returns here.
    if (typed.headerNumber == m_applied.headerNumber && typed.matchValue == m_applied.matchValue)
        return;
    m_applied = typed;
    // Without a kept file, the options are only stored, and the next dropped file's build uses
    // them.
    if (!m_bytes.isEmpty())
        build(m_bytes, false);
}

void WorkSheetDivide::takeFile(const QString &, const QByteArray &bytes)
{
    build(bytes, true);
}

void WorkSheetDivide::build(const QByteArray &bytes, bool newFile)
{
    using Built = Result<WorksheetSplitResult>;
    runJob<Built>(
        [bytes, options = m_applied](const ToolProgress &progress) { return splitWorksheet(bytes, options, progress); },
        [this, bytes, newFile](Built built) {
            if (!built) {
                // A file that is not a workbook leaves the screen as it was.
                services().messages->error(newFile ? unreadableText() : u"生成失败："_s + built.error().message);
                return;
            }
            // The bytes and result change only on success, so a failed rebuild keeps the earlier
            // file, result and buttons.
            m_bytes = bytes;
            m_result = built->bytes;
            updateButtons();
            for (const QString &w : built->warnings)
                services().messages->notify(MessageKind::Warning, u"警告"_s, w);
            // Warnings are shown either way. Success is announced only when the split reports that
            // it generated output.
            if (built->generated)
                services().messages->notify(MessageKind::Success, u"成功"_s, u"生成成功"_s);
        });
}

void WorkSheetDivide::exportClicked()
{
    if (!m_result) {
        services().messages->error(noResultText());
        return;
    }
    exportResult(services(), *m_result, u"工作表拆分.xlsx"_s, FileFilter{u"xlsx"_s, {u"xlsx"_s}});
}

} // namespace tolvane
