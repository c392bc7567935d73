/*
 * Builds a paste dialog on OverlayDialog with three parts: a row for the tool's own option
 * widgets, a plain-text box that does not wrap and is about seven lines high, and cancel/confirm
 * buttons wired to reject and accept. Callers add option widgets with addOption after
 * construction. Each one goes in before the row's trailing stretch, so the options stay packed to
 * the left in the order they were added. text() reads the box's raw document, so pasted
 * tab-separated cells come back unchanged except for line breaks.
 */
#include "ui/PasteTableDialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

QString PasteTableDialog::defaultTitle()
{
    return u"放入表格数据"_s;
}

QString PasteTableDialog::defaultPlaceholder()
{
    return u"直接将Excel表格内的数据框选后复制粘贴进此文本框（注意第一行必须是列标题）"_s;
}

PasteTableDialog::PasteTableDialog(QWidget *anchor, const QString &title, const QString &placeholder)
    : OverlayDialog(title, anchor)
{
    setObjectName(u"pasteTableDialog"_s);
    m_options = new QHBoxLayout;
    m_options->setSpacing(20);
    // The stretch must stay the last item of the row, because addOption inserts in front of it by
    // index.
    m_options->addStretch();
    contentLayout()->addLayout(m_options);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"pasteText"_s);
    m_text->setPlaceholderText(placeholder);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setTabChangesFocus(false);
    const int lineHeight = QFontMetrics(m_text->font()).lineSpacing();
    // Seven text lines plus 14 px for the frame and document margins. For example, a line spacing
    // of 17 gives 17*7+14 = 133 px. The height is fixed, so long pastes scroll instead of growing
    // the dialog.
    m_text->setFixedHeight(lineHeight * 7 + 14);
    contentLayout()->addWidget(m_text);

    auto *cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"pasteCancel"_s);
    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"pasteOk"_s);
    ok->setProperty("primary", true);
    buttonLayout()->addWidget(cancel);
    buttonLayout()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &PasteTableDialog::reject);
    connect(ok, &QPushButton::clicked, this, &PasteTableDialog::accept);
    // Ctrl+Enter confirms from the text box; Tab keeps typing a tab, as pasted data needs.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *confirm = new QShortcut(keys, this);
        // This context fires the shortcut while focus is anywhere inside the dialog, the text box
        // included, but not elsewhere in the window.
        confirm->setContext(Qt::WidgetWithChildrenShortcut);
        connect(confirm, &QShortcut::activated, this, &PasteTableDialog::accept);
    }
}

void PasteTableDialog::addOption(QWidget *option)
{
    option->setParent(this);
    // count()-1 is the stretch's index. With two options already added, count is 3, so the new
    // option goes to index 2, after them and before the stretch.
    m_options->insertWidget(m_options->count() - 1, option);
}

QString PasteTableDialog::text() const
{
    // The raw text keeps non-breaking spaces, which toPlainText() would turn into spaces;
    // only the paragraph separators become the line feeds they stand for.
    QString raw = m_text->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void PasteTableDialog::setText(const QString &text)
{
    // setPlainText replaces the whole content, and QPlainTextEdit also clears its undo history
    // here.
    m_text->setPlainText(text);
}

} // namespace tolvane
