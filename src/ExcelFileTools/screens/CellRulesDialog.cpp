/*
 * Keeps the extraction rules as entries, each with a stable id, and builds a table row with a
 * title field and an address field for each. Edits in a field are written back into the entry
 * found by its id, so a row's handlers stay correct after earlier rows are removed. Checks run
 * when a field loses focus or when checkAll is called, and their messages are stored in the entry,
 * so a rebuilt page shows them again. Removing a rule rechecks the titles, then rebuilds the rows
 * through showRules.
 */
#include "ExcelFileTools/screens/CellRulesDialog.h"

#include "ExcelFileTools/screens/GrowingTextBox.h"
#include "ExcelFileTools/screens/RuleField.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane {

// Column 1 holds the title field and column 2 the address field; titleField and cellField read
// those columns.
CellRulesDialog::CellRulesDialog(Services &services, QWidget *anchor)
    : ExtractionRulesDialog(
        services, anchor,
        {{u"序号"_s, 60, false}, {u"列标题"_s, 0, false}, {u"单元格"_s, 0, false}, {u"操作"_s, 80, true}}, QString())
{}

QList<CellRule> CellRulesDialog::rules() const
{
    QList<CellRule> list;
    for (const Entry &e : m_entries)
        list.append(e.rule);
    return list;
}

void CellRulesDialog::setRules(const QList<CellRule> &rules)
{
    m_entries.clear();
    for (const CellRule &r : rules)
        m_entries.append({m_nextId++, r, {}, {}});
    showRules();
}

bool CellRulesDialog::checkAll()
{
    bool valid = true;
    // Every entry is checked rather than stopping at the first invalid one, so all marks get set.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        checkTitle(i);
        m_entries[i].cellMessage = cellAddressMessage(m_entries[i].rule.cell);
        valid = valid && m_entries[i].titleMessage.isEmpty() && m_entries[i].cellMessage.isEmpty();
    }
    return valid;
}

void CellRulesDialog::checkTitle(qsizetype index)
{
    QStringList titles;
    for (const Entry &e : m_entries)
        titles << e.rule.title;
    // The whole title list is passed, so ruleTitleMessage can compare this title with the others.
    m_entries[index].titleMessage = ruleTitleMessage(titles, index);
}

// A changed title can make or end a duplicate elsewhere: the changed rule is checked, and so
// is every rule that carries a mark or now shares its title; a rule not checked yet gets no
// other mark than that.
void CellRulesDialog::recheckTitles(qsizetype changed)
{
    QStringList titles;
    for (const Entry &e : m_entries)
        titles << e.rule.title;
    for (qsizetype j = 0; j < m_entries.size(); ++j) {
        const QString message = ruleTitleMessage(titles, j);
        // Example: with titles "a", "b", "a" and rule 0 just changed, rule 2 has no mark yet but
        // now shares its title, so it gets its message too.
        const bool shared = !titles[j].isEmpty() && !message.isEmpty();
        if (j != changed && m_entries[j].titleMessage.isEmpty() && !shared)
            continue;
        m_entries[j].titleMessage = message;
        // The field is null when the row is not on the page shown; the message stays in the entry
        // for when it is.
        if (RuleField *field = titleField(int(j)))
            field->setMessage(message);
    }
}

RuleField *CellRulesDialog::titleField(int index) const
{
    return qobject_cast<RuleField *>(table()->cellWidget(index, 1));
}

RuleField *CellRulesDialog::cellField(int index) const
{
    return qobject_cast<RuleField *>(table()->cellWidget(index, 2));
}

void CellRulesDialog::appendRule()
{
    m_entries.append({m_nextId++, {}, {}, {}});
}

qsizetype CellRulesDialog::indexOf(quint64 id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return i;
    }
    // -1 means the row's rule has already been removed.
    return -1;
}

QList<QWidget *> CellRulesDialog::makeRow(int index)
{
    const Entry &entry = m_entries[index];
    const quint64 id = entry.id;
    auto *title = new RuleField(entry.rule.title);
    title->setObjectName(u"ruleTitle"_s);
    title->setMessage(entry.titleMessage);
    auto *cell = new RuleField(entry.rule.cell);
    cell->setObjectName(u"ruleCell"_s);
    cell->setMessage(entry.cellMessage);
    QPushButton *remove = deleteButton();

    // The handlers capture the id, not the index, and use the field as their context, so they are
    // disconnected when the field is destroyed.
    connect(title->box(), &QPlainTextEdit::textChanged, title, [this, id, title] {
        if (qsizetype i = indexOf(id); i >= 0)
            m_entries[i].rule.title = title->box()->text();
        Q_EMIT rulesEdited();
    });
    connect(cell->box(), &QPlainTextEdit::textChanged, cell, [this, id, cell] {
        if (qsizetype i = indexOf(id); i >= 0)
            m_entries[i].rule.cell = cell->box()->text();
        Q_EMIT rulesEdited();
    });
    // Titles are checked when the box loses focus, not on each keystroke.
    connect(title->box(), &GrowingTextBox::focusLost, title, [this, id] {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return;
        recheckTitles(i);
        refit();
    });
    connect(cell->box(), &GrowingTextBox::focusLost, cell, [this, id, cell] {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return;
        m_entries[i].cellMessage = cellAddressMessage(m_entries[i].rule.cell);
        cell->setMessage(m_entries[i].cellMessage);
        refit();
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        const qsizetype i = indexOf(id);
        if (i < 0)
            return;
        m_entries.removeAt(i);
        // Passing -1 rechecks only marked rules and rules sharing a title, so removing one of two
        // "a" rules rechecks the other.
        recheckTitles(-1);
        showRules();
        services().messages->success(u"删除成功"_s);
        Q_EMIT rulesEdited();
    });
    return {indexLabel(index), title, cell, remove};
}

QByteArray CellRulesDialog::rulesJson() const
{
    return cellRulesToJson(rules());
}

bool CellRulesDialog::takeRulesJson(const QByteArray &json)
{
    auto parsed = cellRulesFromJson(json);
    // JSON that does not parse leaves the current rules untouched.
    if (!parsed)
        return false;
    setRules(*parsed);
    return true;
}

} // namespace tolvane
