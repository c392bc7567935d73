/*
 * Covers the form side of the categorizer: it keeps the type combo in step with m_type, checks the
 * three name fields, files the selected scan and deletes it. Each field has a message label in
 * m_messages that validateField fills and shows only on failure. fileSelected checks the whole
 * form, then tries fileScan without overwriting and asks before a second, overwriting try.
 * Deletion goes through a confirmation bubble and acts only if the scan asked about is still
 * selected.
 */
#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/RecordNames.h"
#include "ElectronicRecords/ScanFiling.h"
#include "ui/ConfirmBubble.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "ui/SuggestBox.h"
#include "host/DialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane {

void CategorizerScreen::setTypes(const QStringList &types)
{
    // The blocker keeps clear and addItems from sending index or text changes to whatever listens
    // to the combo.
    const QSignalBlocker block(m_typeBox);
    m_typeBox->clear();
    m_typeBox->addItems(types);
    // A type taken off the list can no longer be chosen.
    chooseType(types.contains(m_type) ? m_type : QString());
}

void CategorizerScreen::chooseType(const QString &type)
{
    m_type = type;
    const QSignalBlocker block(m_typeBox);
    // findText gives -1 for a type not in the list, so no item is current while setEditText still
    // shows the typed text.
    m_typeBox->setCurrentIndex(type.isEmpty() ? -1 : m_typeBox->findText(type, Qt::MatchExactly));
    m_typeBox->setEditText(type);
    // A field is revalidated only when its error is already showing, so picking a type can clear
    // an error but never raises one before submit.
    if (m_messages[TypeField]->isVisible())
        validateField(TypeField);
}

bool CategorizerScreen::validateField(int field)
{
    Result<void> ok;
    switch (field) {
    case FileNameField: ok = validateRecordName(RecordNameField::FileName, m_fileName->text()); break;
    case OwnerField: ok = validateRecordName(RecordNameField::Owner, m_owner->text()); break;
    // Every field other than the file name and owner, TypeField included, checks m_type.
    default: ok = validateRecordName(RecordNameField::Type, m_type); break;
    }
    QLabel *message = m_messages[field];
    message->setText(ok ? QString() : ok.error().message);
    message->setVisible(!ok);
    return bool(ok);
}

bool CategorizerScreen::validateForm()
{
    bool ok = true;
    for (int field : {FileNameField, OwnerField, TypeField})
        ok = validateField(field) && ok;
    return ok;
}

void CategorizerScreen::fileSelected()
{
    if (m_selected.isEmpty() || !validateForm())
        return;
    const FilingRequest request{m_selected, m_fileName->text(), m_owner->text(), m_type};
    // The first try never overwrites; an existing target comes back as a successful TargetExists
    // outcome rather than an error.
    Result<FilingOutcome> filed = fileScan(m_resourceDir, request, false);
    if (filed && *filed == FilingOutcome::TargetExists) {
        // Declining leaves the form and selection as they were.
        if (!m_services.dialogs->confirm(u"警告"_s, u"文件名已存在，是否要覆盖"_s))
            return;
        filed = fileScan(m_resourceDir, request, true);
    }
    // Errors from either attempt end here.
    if (!filed) {
        m_services.messages->error(u"归类失败："_s + filed.error().message);
        return;
    }
    m_services.messages->success(u"归类成功"_s);
    m_fileName->clear();
    select(QString());
    // The inbox watcher reports the move; refresh anyway should it be silent.
    scheduleRefresh();
}

void CategorizerScreen::askDelete()
{
    if (m_selected.isEmpty())
        return;
    // The scan is captured now, so a confirmation that arrives after the selection changed does
    // nothing.
    ConfirmBubble *bubble = ConfirmBubble::ask(u"确定要删除此图片吗？"_s, m_delete);
    const QString scan = m_selected;
    connect(bubble, &ConfirmBubble::confirmed, this, [this, scan] {
        if (scan == m_selected)
            deleteSelected();
    });
}

void CategorizerScreen::deleteSelected()
{
    const Result<DeleteOutcome> deleted = deleteScan(m_resourceDir, m_selected);
    if (!deleted) {
        m_services.messages->error(u"删除失败："_s + deleted.error().message);
        return;
    }
    // The list is stale, so it is refreshed at once rather than through the timer.
    if (*deleted == DeleteOutcome::AlreadyGone) {
        m_services.messages->error(u"当前文件已不存在"_s);
        refreshWaiting();
        return;
    }
    m_services.messages->success(u"删除成功"_s);
    scheduleRefresh();
}

} // namespace tolvane
