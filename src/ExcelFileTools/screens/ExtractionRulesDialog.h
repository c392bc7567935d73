#pragma once

#include "ExcelFileTools/screens/PagedRowTable.h"
#include "ui/OverlayDialog.h"

#include <QByteArray>

class QPushButton;
class QScrollArea;

namespace tolvane {

struct Services;

// The rules dialog "提取规则" that both extraction tools share: 80% of the window wide, the
// buttons "添加规则", "导入" and "导出", a paged table of the rules, and "取消" / "确定".
// "确定" checks every rule and closes only when all are valid; "取消" keeps the rules as edited.
// The tools' dialogs say what a rule looks like.
class ExtractionRulesDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `note` is shown after the buttons ("" for none).
    ExtractionRulesDialog(Services &services, QWidget *anchor, const QList<PagedRowTable::ColumnSpec> &columns,
                          const QString &note);

    // Opens the dialog over the window, 80% of its width.
    void openRules();
    // Checks every rule, setting every mark; true when all are valid.
    virtual bool checkAll() = 0;

    QPushButton *addButton() const { return m_add; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    PagedRowTable *table() const { return m_table; }
    // The area in which the rules scroll.
    QScrollArea *rulesScroll() const { return m_scroll; }

Q_SIGNALS:
    // "确定" with all rules valid; the dialog has closed.
    void confirmed();
    // The rules were added, removed, imported or edited.
    void rulesEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The number of rules.
    virtual int ruleCount() const = 0;
    // Appends an empty, unmarked rule.
    virtual void appendRule() = 0;
    // The widgets of the row of rule `index`.
    virtual QList<QWidget *> makeRow(int index) = 0;
    // The rules file of the rules.
    virtual QByteArray rulesJson() const = 0;
    // Replaces the rules by those of a rules file; false (rules kept) when it is no JSON array.
    virtual bool takeRulesJson(const QByteArray &json) = 0;

    // Shows the rules again after they changed in number or content.
    void showRules();
    // Fits the panel to its content again (after a mark appeared or went).
    void refit();
    // A small red "删除" button.
    QPushButton *deleteButton();
    // A label with the index of rule `index` (shown from 1).
    QWidget *indexLabel(int index);
    Services &services() { return m_services; }

private:
    void importRules();
    void exportRules();
    void fitWidth();

    Services &m_services;
    QScrollArea *m_scroll;
    PagedRowTable *m_table;
    QPushButton *m_add;
    QPushButton *m_import;
    QPushButton *m_export;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace tolvane
