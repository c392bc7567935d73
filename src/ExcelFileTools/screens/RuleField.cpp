#include "ExcelFileTools/screens/RuleField.h"
#include "ui/Theme.h"

#include "ExcelFileTools/screens/GrowingTextBox.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

RuleField::RuleField(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    m_box = new GrowingTextBox(this);
    m_box->setPlainText(text);
    layout->addWidget(m_box);
    m_message = new QLabel(this);
    m_message->setObjectName(u"ruleMessage"_s);
    m_message->setStyleSheet(theme::themed(u"color: @danger; font-size: 12px;"_s));
    m_message->hide();
    layout->addWidget(m_message);
}

void RuleField::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_box->setError(!message.isEmpty());
}

QString RuleField::message() const
{
    return m_message->text();
}

} // namespace tolvane
