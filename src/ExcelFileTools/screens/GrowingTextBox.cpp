/*
 * Sizes a plain text box to its laid-out line count, clamped to one through twelve lines, and
 * refits at every text change. The scroll bars are always off. The error flag only switches
 * between two style sheets.
 */
#include "ExcelFileTools/screens/GrowingTextBox.h"
#include "ui/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace tolvane {

GrowingTextBox::GrowingTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Applies the normal frame from the start.
    setError(false);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextBox::fitHeight);
    fitHeight();
}

void GrowingTextBox::setError(bool error)
{
    m_error = error;
    setStyleSheet(
        theme::themed(error ? u"QPlainTextEdit { border: 1px solid @danger; border-radius: 4px; padding: 2px 4px; }"_s
                            : u"QPlainTextEdit { border: 1px solid @border; border-radius: 4px; padding: 2px 4px; }"
                              "QPlainTextEdit:focus { border-color: @primary; }"_s));
}

QSize GrowingTextBox::sizeHint() const
{
    int lines = 0;
    // Counts wrapped display lines per paragraph; a block with no layout yet counts as one.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = qBound(1, lines, 12);
    // Example: 3 lines, line spacing 17 and document margin 4 give 3·17 + 8 + 8 = 67 pixels. The
    // width of 160 is a hint only, since the Expanding policy stretches it.
    const int height = lines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + 8;
    return {160, height};
}

void GrowingTextBox::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void GrowingTextBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusLost();
}

} // namespace tolvane
