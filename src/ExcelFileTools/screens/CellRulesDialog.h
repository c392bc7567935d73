#pragma once

#include "ExcelFileTools/CellRule.h"
#include "ExcelFileTools/screens/ExtractionRulesDialog.h"

namespace tolvane {

class RuleField;

// The rules dialog of the worksheet data extraction: per rule a title ("列标题") and a cell
// address ("单元格"), each checked when its box loses the focus; "删除" says "删除成功".
class CellRulesDialog : public ExtractionRulesDialog {
    Q_OBJECT
public:
    // A rule with its validation messages ("" when valid or not checked yet).
    struct Entry {
        quint64 id = 0;
        CellRule rule;
        QString titleMessage;
        QString cellMessage;
    };

    CellRulesDialog(Services &services, QWidget *anchor);

    // The rules in order.
    QList<CellRule> rules() const;
    // The rules with their marks.
    const QList<Entry> &entries() const { return m_entries; }
    // Replaces the rules (unmarked).
    void setRules(const QList<CellRule> &rules);
    bool checkAll() override;
    // The title and address fields of rule `index` on the page shown, or null.
    RuleField *titleField(int index) const;
    RuleField *cellField(int index) const;

protected:
    int ruleCount() const override { return int(m_entries.size()); }
    void appendRule() override;
    QList<QWidget *> makeRow(int index) override;
    QByteArray rulesJson() const override;
    bool takeRulesJson(const QByteArray &json) override;

private:
    qsizetype indexOf(quint64 id) const;
    void checkTitle(qsizetype index);
    void recheckTitles(qsizetype changed);
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace tolvane
