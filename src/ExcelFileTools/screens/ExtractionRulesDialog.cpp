/*
 * Base of the rules dialogs: it builds the toolbar, a scrolling paged table whose rows the
 * subclass makes, and the cancel and confirm buttons, and keeps the panel width fitted to the
 * window. Subclasses hold the rules and supply ruleCount, appendRule, makeRow, checkAll and the
 * JSON pair; this code calls them and then showRules or refit so the row count and panel width
 * follow. Confirm and export both run checkAll and refresh the table so marks show, and go on only
 * when every rule is valid. Resize events of the parent widget refit the width while the dialog is
 * visible.
 */
#include "ExcelFileTools/screens/ExtractionRulesDialog.h"
#include "ui/Theme.h"

#include "host/DialogService.h"
#include "host/FileService.h"
#include "ui/MessageService.h"
#include "ui/Pager.h"
#include "ui/Services.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A scroll area that asks for the whole height of its content, so that the dialog grows with
// the rules as far as the window allows and scrolls only beyond that.
class RulesScrollArea : public QScrollArea {
public:
    explicit RulesScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        // The content takes the viewport's width; horizontal scrolling stays off because fitWidth
        // widens the panel instead.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        // Content width plus room for the vertical bar, so the bar never covers the rules; e.g.
        // content 600×900 and a 12-pixel bar give 612×900.
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
    // A minimum height of 80 lets the layout shrink the area and scroll it, rather than pushing
    // the buttons out of view.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 80}; }
};

} // namespace

ExtractionRulesDialog::ExtractionRulesDialog(Services &services, QWidget *anchor,
                                             const QList<PagedRowTable::ColumnSpec> &columns, const QString &note)
    : OverlayDialog(u"提取规则"_s, anchor), m_services(services)
{
    setObjectName(u"rulesDialog"_s);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(10);
    m_add = new QPushButton(u"添加规则"_s, this);
    m_add->setObjectName(u"addRule"_s);
    m_add->setProperty("primary", true);
    m_import = new QPushButton(u"导入"_s, this);
    m_import->setObjectName(u"importRules"_s);
    m_export = new QPushButton(u"导出"_s, this);
    m_export->setObjectName(u"exportRules"_s);
    tools->addWidget(m_add);
    tools->addWidget(m_import);
    tools->addWidget(m_export);
    // The note label is made only for a non-empty note.
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, this);
        label->setObjectName(u"rulesNote"_s);
        label->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
        tools->addWidget(label);
    }
    tools->addStretch();
    contentLayout()->addLayout(tools);

    // The rules scroll inside the dialog, so that it fits a small window with "取消" and
    // "确定" in view and every box at its height.
    m_scroll = new RulesScrollArea(this);
    m_scroll->setObjectName(u"rulesScroll"_s);
    m_table = new PagedRowTable(
        columns, [this](int index) { return makeRow(index); }, m_scroll);
    m_table->setObjectName(u"rulesTable"_s);
    m_scroll->setWidget(m_table);
    // On the panel's white, as the rules stood before they scrolled.
    m_table->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Stretch factor 1 gives the rules all the spare height of the panel.
    contentLayout()->addWidget(m_scroll, 1);

    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"rulesCancel"_s);
    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setObjectName(u"rulesOk"_s);
    m_ok->setProperty("primary", true);
    buttonLayout()->addWidget(m_cancel);
    buttonLayout()->addWidget(m_ok);

    connect(m_add, &QPushButton::clicked, this, [this] {
        appendRule();
        showRules();
        // Asks the table to show the new last rule, index ruleCount() - 1, so an added rule comes
        // into view.
        m_table->showRow(ruleCount() - 1);
        Q_EMIT rulesEdited();
    });
    connect(m_import, &QPushButton::clicked, this, &ExtractionRulesDialog::importRules);
    connect(m_export, &QPushButton::clicked, this, &ExtractionRulesDialog::exportRules);
    connect(m_cancel, &QPushButton::clicked, this, &ExtractionRulesDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // checkAll sets the marks; refresh redraws the rows so they show, and on failure refit
        // makes room for them and the dialog stays open.
        const bool valid = checkAll();
        m_table->refresh();
        if (!valid) {
            refit();
            return;
        }
        // Dismisses before emitting, so handlers of confirmed find the dialog closed.
        dismiss();
        Q_EMIT confirmed();
    });
    // Another page can need another width, so the panel is fitted again.
    connect(m_table->pager(), &Pager::changed, this, &ExtractionRulesDialog::fitWidth);
    anchor->window()->installEventFilter(this);
}

void ExtractionRulesDialog::openRules()
{
    // The row count is set before opening, so the first fit accounts for every rule.
    m_table->setRowCount(ruleCount());
    open();
    fitWidth();
}

bool ExtractionRulesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget() && isVisible())
        fitWidth();
    // The event is always passed on to the base filter and never consumed here.
    return OverlayDialog::eventFilter(watched, event);
}

void ExtractionRulesDialog::fitWidth()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // The scroll area hides its content's changes from the panel's layout: tell it.
    m_scroll->updateGeometry();
    // 80% of the window, wider in a small window where the rules need it (the panel's margins
    // and the scroll bar besides).
    const int needed = m_table->minimumSizeHint().width() + 40 + m_scroll->verticalScrollBar()->sizeHint().width();
    // At least 320 and at least 80% of the window, raised to what the rules need but not past the
    // window less 40; e.g. window 1000 and need 900 give max(800, min(900, 960)) = 900, while need
    // 1200 gives 960.
    setPanelWidth(qMax(qMax(320, window->width() * 8 / 10), qMin(needed, window->width() - 40)));
}

void ExtractionRulesDialog::refit()
{
    // While hidden nothing is fitted; openRules fits the width on opening.
    if (isVisible())
        fitWidth();
}

void ExtractionRulesDialog::showRules()
{
    m_table->setRowCount(ruleCount());
    if (isVisible())
        fitWidth();
}

QPushButton *ExtractionRulesDialog::deleteButton()
{
    // Returned without a parent, for a subclass's makeRow to place in its row.
    auto *button = new QPushButton(u"删除"_s);
    button->setObjectName(u"deleteRule"_s);
    button->setProperty("danger", true);
    button->setStyleSheet(theme::themed(
        u"QPushButton { color: @danger; border: 1px solid @dangerBorder; background: @dangerPale; border-radius: 3px; padding: 3px 10px; margin-top: 8px; }"_s));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *ExtractionRulesDialog::indexLabel(int index)
{
    // Shows index + 1, so rule 0 reads 1.
    auto *label = new QLabel(QString::number(index + 1));
    label->setObjectName(u"ruleIndex"_s);
    label->setContentsMargins(8, 8, 8, 8);
    return label;
}

void ExtractionRulesDialog::importRules()
{
    const std::optional<QString> path = m_services.dialogs->openFile({{u"json"_s, {u"json"_s}}});
    // A cancelled file dialog leaves the rules untouched.
    if (!path)
        return;
    auto text = m_services.files->readTextFile(*path);
    // A failed read and a rejected file give the same message; a false takeRulesJson keeps the old
    // rules.
    if (!text || !takeRulesJson(text->toUtf8())) {
        m_services.messages->error(u"导入失败，请检查导入的文件是否正确"_s);
        return;
    }
    showRules();
    // After an import the first rule is shown.
    m_table->showRow(0);
    m_services.messages->success(u"导入成功"_s);
    Q_EMIT rulesEdited();
}

void ExtractionRulesDialog::exportRules()
{
    // Invalid rules are never written: marks and width update first, then the error shows, before
    // any file dialog.
    const bool valid = checkAll();
    m_table->refresh();
    refit();
    if (!valid) {
        m_services.messages->error(u"导出失败，请检查规则是否有误"_s);
        return;
    }
    const std::optional<QString> path =
        m_services.dialogs->saveFile(u"导出规则.json"_s, u"导出文件"_s, {{u"json"_s, {u"json"_s}}});
    if (!path)
        return;
    // The write error's own message follows the prefix.
    if (auto written = m_services.files->writeFile(*path, rulesJson()); !written) {
        m_services.messages->error(u"导出失败："_s + written.error().message);
        return;
    }
    m_services.messages->success(u"导出成功"_s);
}

} // namespace tolvane
