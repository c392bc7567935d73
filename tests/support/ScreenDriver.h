#pragma once

#include "ExcelSearchTools/screens/LookupScreen.h"
#include "ui/PasteTableDialog.h"

#include <QPushButton>
#include <QTest>

namespace tolvane::test {

// Shows the widget as the active window, so clicks and focus changes arrive.
inline bool showActive(QWidget &widget, QSize size = {1000, 800})
{
    widget.resize(size);
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
}

// Pastes `text` through the screen's paste dialog and confirms it with "确定".
inline void paste(LookupScreen &screen, const QString &text)
{
    QTest::mouseClick(screen.pasteButton(), Qt::LeftButton);
    screen.pasteDialog()->setText(text);
    QTest::mouseClick(screen.pasteDialog()->findChild<QPushButton *>(QStringLiteral("pasteOk")), Qt::LeftButton);
}

// Types `text` key by key into a widget, also characters without a key of their own;
// "\n" presses Return.
inline void typeInto(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace tolvane::test
