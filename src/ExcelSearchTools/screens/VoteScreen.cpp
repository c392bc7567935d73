/*
 * Keeps one optional count per pasted row and edits it through a − / field / + control in an extra
 * column. Toolbar buttons add or subtract one on every row. A check box, on by default, decides
 * whether each change raises a notification. Pasting resets the counts to one per table row before
 * the view is rebuilt. Export copies the table and counts when it starts. The field, the row
 * buttons and the toolbar all change the same vector and set the unsaved-work flag.
 */
#include "ExcelSearchTools/screens/VoteScreen.h"

#include "ui/Theme.h"

#include "ExcelSearchTools/LookupExport.h"
#include "ExcelSearchTools/LookupTools.h"
#include "core/table/SearchKey.h"
#include "core/text/JsNumber.h"
#include "ui/PasteTableDialog.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Room for a count of six digits and a sign; the column is as wide as the field and its buttons.
constexpr int voteFieldWidth = 72;

QString countText(std::optional<double> count)
{
    // An empty count, one the user cleared, shows as blank rather than 0.
    return count ? formatJsNumber(*count) : QString();
}

} // namespace

VoteScreen::VoteScreen(Services &services, QWidget *parent) : LookupScreen(services, parent)
{
    setObjectName(u"vote"_s);
    addExportButton(
        [this] { return ExportJob([table = table(), votes = m_votes] { return voteExport(table, votes); }); },
        u"投票统计.xlsx"_s);

    auto *allBox = new QWidget(this);
    auto *allLayout = new QHBoxLayout(allBox);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(0);
    auto *allMinus = new QPushButton(u"全部减1"_s, allBox);
    allMinus->setObjectName(u"allMinus"_s);
    allMinus->setProperty("danger", true);
    // The inner corners are squared and the layout has no spacing, so the two buttons read as one
    // split control.
    allMinus->setStyleSheet(u"QPushButton { border-top-right-radius: 0; border-bottom-right-radius: 0; }"_s);
    auto *allPlus = new QPushButton(u"全部加1"_s, allBox);
    allPlus->setObjectName(u"allPlus"_s);
    allPlus->setProperty("primary", true);
    allPlus->setStyleSheet(u"QPushButton { border-top-left-radius: 0; border-bottom-left-radius: 0; }"_s);
    allLayout->addWidget(allMinus);
    allLayout->addWidget(allPlus);
    addToolbarWidget(allBox);

    m_feedback = new QCheckBox(u"投票变动反馈"_s, this);
    m_feedback->setObjectName(u"feedbackCheck"_s);
    m_feedback->setChecked(true);
    m_feedback->setProperty("large", true);
    addToolbarWidget(m_feedback);

    connect(allMinus, &QPushButton::clicked, this, [this] { voteAll(-1); });
    connect(allPlus, &QPushButton::clicked, this, [this] { voteAll(1); });
}

void VoteScreen::pasteConfirmed()
{
    parseIntoTable(pasteDialog()->text());
    // This runs after the parse, so the vector has one entry per row before refresh indexes it
    // unchecked.
    m_votes = initialVotes(table());
    refresh();
}

void VoteScreen::refresh()
{
    LookupTableModel::Column votes{kVoteColumn.toString(), {}};
    votes.text = [this](qsizetype row) { return countText(m_votes[size_t(row)]); };
    votes.editor = [this](qsizetype row, QWidget *parent) { return makeField(row, parent); };
    showRows(pastedColumnsWith(std::move(votes)), filterRowsByKey(table(), query()));
}

QWidget *VoteScreen::makeField(qsizetype row, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    auto *minus = new QToolButton(box);
    minus->setObjectName(u"voteMinus"_s);
    minus->setText(u"−"_s);
    auto *field = new QLineEdit(box);
    field->setObjectName(u"voteField"_s);
    field->setFixedWidth(voteFieldWidth);
    field->setAlignment(Qt::AlignCenter);
    // The pattern also lets partial input such as "-", "." or "-." through, so the user can type
    // step by step.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(uR"(^-?\d*(\.\d*)?$)"_s), field));
    field->setText(countText(m_votes[size_t(row)]));
    auto *plus = new QToolButton(box);
    plus->setObjectName(u"votePlus"_s);
    plus->setText(u"+"_s);
    // Shared button style; minus then drops its right border and plus its left, so the field's own
    // border separates the three parts.
    const QString joined = theme::themed(
        u"QToolButton { border: 1px solid @border; background: @fill; min-width: 28px; min-height: 26px; }"
        "QToolButton:hover { color: @primary; }"_s);
    minus->setStyleSheet(
        joined + u"QToolButton { border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-right: none; }"_s);
    plus->setStyleSheet(
        joined
        + u"QToolButton { border-top-right-radius: 4px; border-bottom-right-radius: 4px; border-left: none; }"_s);
    field->setStyleSheet(u"QLineEdit { border-radius: 0; min-height: 18px; }"_s);
    layout->addWidget(minus);
    layout->addWidget(field);
    layout->addWidget(plus);
    layout->addStretch();

    // The field is checked before writing, so a click never writes into a field that no longer
    // exists.
    QPointer<QLineEdit> guard(field);
    connect(minus, &QToolButton::clicked, this, [this, row, guard] {
        vote(row, -1);
        if (guard)
            guard->setText(countText(m_votes[size_t(row)]));
    });
    connect(plus, &QToolButton::clicked, this, [this, row, guard] {
        vote(row, 1);
        if (guard)
            guard->setText(countText(m_votes[size_t(row)]));
    });
    connect(field, &QLineEdit::textEdited, this, [this, row](const QString &text) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        setCount(row, text.isEmpty() ? std::nullopt : std::optional<double>(ok ? value : 0.0));
    });
    return box;
}

void VoteScreen::setCount(qsizetype row, std::optional<double> count)
{
    if (row >= 0 && size_t(row) < m_votes.size()) {
        m_votes[size_t(row)] = count;
        setUnsavedWork(true);
    }
}

void VoteScreen::vote(qsizetype row, int delta)
{
    if (row < 0 || size_t(row) >= m_votes.size())
        return;
    // The new value comes from voteAfter, which starts from the row's current (possibly empty)
    // count.
    const double now = voteAfter(m_votes[size_t(row)], delta);
    m_votes[size_t(row)] = now;
    setUnsavedWork(true);
    if (m_feedback->isChecked()) {
        services().messages->notify(MessageKind::Info, notificationTitle(table(), keyColumn(), row),
                                    u"投票"_s + (delta > 0 ? u"+1"_s : u"-1"_s) + u"，当前票数"_s
                                        + formatJsNumber(now));
    }
}

void VoteScreen::voteAll(int delta)
{
    for (auto &count : m_votes)
        count = voteAfter(count, delta);
    // An empty table has nothing to change, so no unsaved work is flagged.
    setUnsavedWork(!m_votes.empty());
    showPage();
    if (m_feedback->isChecked())
        services().messages->notify(MessageKind::Info, u"投票已全部"_s + (delta > 0 ? u"加1"_s : u"减1"_s), QString());
}

} // namespace tolvane
