#include "ExcelFileTools/screens/RuleField.h"
#include "ui/Theme.h"

#include "ExcelFileTools/screens/GrowingTextBox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

RuleField::RuleField(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    m_box = new GrowingTextBox(this);
    m_box->setPlainText(text);
    layout->addWidget(m_box);
    // The line of the message keeps its room while empty, so that a message appearing or
    // going moves nothing under the pointer.
    m_message = new QLabel(this);
    m_message->setObjectName(u"ruleMessage"_s);
    QFont small = m_message->font();
    small.setPixelSize(12);
    m_message->setFont(small);
    m_message->setStyleSheet(theme::themed(u"color: @danger;"_s));
    m_message->setFixedHeight(QFontMetrics(small).height() + 2);
    layout->addWidget(m_message);
}

void RuleField::setMessage(const QString &message)
{
    m_message->setText(message);
    m_box->setError(!message.isEmpty());
}

QString RuleField::message() const
{
    return m_message->text();
}

} // namespace tolvane
