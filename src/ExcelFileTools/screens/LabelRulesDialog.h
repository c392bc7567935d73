#pragma once

#include "ExcelFileTools/LabelRule.h"
#include "ExcelFileTools/screens/ExtractionRulesDialog.h"

class QCheckBox;

namespace tolvane {

class RuleField;

// The rules dialog of the document table data extraction: per rule a label ("标签名", checked
// when its box loses the focus) and the check box "严格匹配"; "删除" removes without a message.
class LabelRulesDialog : public ExtractionRulesDialog {
    Q_OBJECT
public:
    // A rule with its validation message ("" when valid or not checked yet).
    struct Entry {
        quint64 id = 0;
        LabelRule rule;
        QString message;
    };

    LabelRulesDialog(Services &services, QWidget *anchor);

    // The rules in order.
    QList<LabelRule> rules() const;
    const QList<Entry> &entries() const { return m_entries; }
    // Replaces the rules (unmarked).
    void setRules(const QList<LabelRule> &rules);
    bool checkAll() override;
    // The label field and the strict check box of rule `index` on the page shown, or null.
    RuleField *labelField(int index) const;
    QCheckBox *strictBox(int index) const;

protected:
    int ruleCount() const override { return int(m_entries.size()); }
    void appendRule() override;
    QList<QWidget *> makeRow(int index) override;
    QByteArray rulesJson() const override;
    bool takeRulesJson(const QByteArray &json) override;

private:
    qsizetype indexOf(quint64 id) const;
    void recheckLabels(qsizetype changed);
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace tolvane
