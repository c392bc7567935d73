/*
 * Builds the converters' input dialog on OverlayDialog's content and button layouts: an options
 * row, a fixed-height text box, and "取消" / "确定" wired to reject and accept. Options added later go
 * into the row, and text() reads the box back with paragraph breaks as LF.
 */
#include "DataConverter/screens/ConverterInputDialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

ConverterInputDialog::ConverterInputDialog(const QString &title, const QString &placeholder, QWidget *anchor)
    : OverlayDialog(title, anchor)
{
    setObjectName(u"converterInputDialog"_s);
    m_options = new QHBoxLayout;
    m_options->setSpacing(20);
    // The stretch stays last because addOption inserts before it, so options line up from the left
    // in the order they are added.
    m_options->addStretch();
    contentLayout()->addLayout(m_options);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"inputText"_s);
    m_text->setPlaceholderText(placeholder);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Keeping Tab in the box lets it type a tab character, the separator of columns pasted from a
    // spreadsheet, instead of moving focus.
    m_text->setTabChangesFocus(false);
    const int lineHeight = QFontMetrics(m_text->font()).lineSpacing();
    // Seven lines of the box's own font, plus a fixed 14 pixels.
    m_text->setFixedHeight(lineHeight * 7 + 14);
    contentLayout()->addWidget(m_text);

    auto *cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"inputCancel"_s);
    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"inputOk"_s);
    ok->setProperty("primary", true);
    buttonLayout()->addWidget(cancel);
    buttonLayout()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &ConverterInputDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ConverterInputDialog::accept);
}

QString ConverterInputDialog::text() const
{
    // The raw text keeps non-breaking spaces, which toPlainText() would turn into spaces.
    QString raw = m_text->document()->toRawText();
    // QTextDocument separates blocks with U+2029 in its raw text; each becomes a plain LF.
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void ConverterInputDialog::setText(const QString &text)
{
    m_text->setPlainText(text);
}

void ConverterInputDialog::addOption(QWidget *option)
{
    // Reparenting makes the dialog own the option, so an option made without a parent is freed
    // with it.
    option->setParent(this);
    m_options->insertWidget(m_options->count() - 1, option);
}

} // namespace tolvane
