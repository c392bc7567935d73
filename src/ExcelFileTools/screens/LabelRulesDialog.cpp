/*
 * Keeps each rule as an entry with its own id, so a row's handlers find their rule by id after
 * deletions shift the indices. The base dialog builds the rows through ruleCount and makeRow.
 * Edits write straight into m_entries and emit rulesEdited. Labels are validated by
 * labelRuleMessage in checkAll or when a label box loses the focus.
 */
#include "ExcelFileTools/screens/LabelRulesDialog.h"

#include "ExcelFileTools/screens/GrowingTextBox.h"
#include "ExcelFileTools/screens/RuleField.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane {

// Column 1 holds the label field and column 2 the strict holder; labelField and strictBox depend
// on these positions.
LabelRulesDialog::LabelRulesDialog(Services &services, QWidget *anchor)
    : ExtractionRulesDialog(
        services, anchor,
        {{u"序号"_s, 60, false}, {u"标签名"_s, 0, false}, {u"严格匹配"_s, 100, true}, {u"操作"_s, 80, true}},
        u"注意：提取的逻辑为匹配对应标签名右边一格的单元格"_s)
{}

QList<LabelRule> LabelRulesDialog::rules() const
{
    QList<LabelRule> list;
    for (const Entry &e : m_entries)
        list.append(e.rule);
    return list;
}

void LabelRulesDialog::setRules(const QList<LabelRule> &rules)
{
    m_entries.clear();
    // Every rule gets a fresh id and an empty message.
    for (const LabelRule &r : rules)
        m_entries.append({m_nextId++, r, {}});
    showRules();
}

bool LabelRulesDialog::checkAll()
{
    const QList<LabelRule> list = rules();
    bool valid = true;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Each rule is checked against the whole list, since a duplicate depends on the others.
        // Every entry gets its message, even after an earlier failure.
        m_entries[i].message = labelRuleMessage(list, i);
        valid = valid && m_entries[i].message.isEmpty();
    }
    return valid;
}

// A changed label can make or end a duplicate elsewhere: the changed rule is checked, and so
// is every rule that carries a mark or now shares its label; a rule not checked yet gets no
// other mark than that.
void LabelRulesDialog::recheckLabels(qsizetype changed)
{
    const QList<LabelRule> list = rules();
    for (qsizetype j = 0; j < m_entries.size(); ++j) {
        const QString message = labelRuleMessage(list, j);
        // Example: row 0 "x" unmarked, then row 1 changed to "x": row 0 now has a message with a
        // non-empty label, so both rows get marked.
        const bool shared = !list[j].label.isEmpty() && !message.isEmpty();
        if (j != changed && m_entries[j].message.isEmpty() && !shared)
            continue;
        m_entries[j].message = message;
        if (RuleField *field = labelField(int(j)))
            field->setMessage(message);
    }
}

RuleField *LabelRulesDialog::labelField(int index) const
{
    // Null when the row is not on the page shown.
    return qobject_cast<RuleField *>(table()->cellWidget(index, 1));
}

QCheckBox *LabelRulesDialog::strictBox(int index) const
{
    QWidget *holder = table()->cellWidget(index, 2);
    // The check box sits inside a holder widget in column 2.
    return holder ? holder->findChild<QCheckBox *>() : nullptr;
}

void LabelRulesDialog::appendRule()
{
    // A blank rule with no message, so it shows unmarked.
    m_entries.append({m_nextId++, {}, {}});
}

qsizetype LabelRulesDialog::indexOf(quint64 id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return i;
    }
    // -1 once the entry has been removed.
    return -1;
}

QList<QWidget *> LabelRulesDialog::makeRow(int index)
{
    const Entry &entry = m_entries[index];
    const quint64 id = entry.id;
    auto *label = new RuleField(entry.rule.label);
    label->setObjectName(u"ruleLabel"_s);
    label->setMessage(entry.message);
    auto *strictHolder = new QWidget;
    strictHolder->setFixedWidth(100);
    auto *strictLayout = new QHBoxLayout(strictHolder);
    strictLayout->setContentsMargins(0, 8, 0, 0);
    auto *strict = new QCheckBox(strictHolder);
    strict->setObjectName(u"ruleStrict"_s);
    strict->setChecked(entry.rule.strict);
    strictLayout->addWidget(strict, 0, Qt::AlignHCenter | Qt::AlignTop);
    QPushButton *remove = deleteButton();

    // The handlers capture the id, not the index. Each connection's context is a row widget, so
    // the handler goes away with the widget at the next refresh.
    connect(label->box(), &QPlainTextEdit::textChanged, label, [this, id, label] {
        if (qsizetype i = indexOf(id); i >= 0)
            m_entries[i].rule.label = label->box()->text();
        Q_EMIT rulesEdited();
    });
    connect(label->box(), &GrowingTextBox::focusLost, label, [this, id] {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return;
        recheckLabels(i);
        refit();
    });
    connect(strict, &QCheckBox::toggled, strict, [this, id](bool on) {
        if (qsizetype i = indexOf(id); i >= 0)
            m_entries[i].rule.strict = on;
        Q_EMIT rulesEdited();
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return;
        m_entries.removeAt(i);
        // -1 marks no rule as changed, so only marked rules and shared labels are rechecked.
        // Deleting one of two duplicates clears the mark on the other.
        recheckLabels(-1);
        showRules();
        Q_EMIT rulesEdited();
    });
    return {indexLabel(index), label, strictHolder, remove};
}

QByteArray LabelRulesDialog::rulesJson() const
{
    return labelRulesToJson(rules());
}

bool LabelRulesDialog::takeRulesJson(const QByteArray &json)
{
    auto parsed = labelRulesFromJson(json);
    // Unreadable JSON leaves the current rules untouched.
    if (!parsed)
        return false;
    setRules(*parsed);
    return true;
}

} // namespace tolvane
