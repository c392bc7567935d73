// The dialog drawn inside the window: it covers the window that holds the widget that opened
// it, and it goes when that widget goes (a tool's tab closed with its preview open).
#include "ui/OverlayDialog.h"

#include <QPointer>
#include <QtTest>

using namespace tolvane;
using namespace Qt::StringLiterals;

class OverlayDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coversTheWindowAndGoesWithTheWidgetThatOpenedIt()
    {
        QWidget window;
        window.resize(640, 480);
        auto *screen = new QWidget(&window);
        auto *other = new QWidget(&window);
        window.show();

        QPointer<OverlayDialog> dialog = new OverlayDialog(u"表格预览"_s, screen);
        QPointer<OverlayDialog> kept = new OverlayDialog(u"提示"_s, other);
        dialog->open();
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->geometry(), window.rect());

        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
        QVERIFY(!kept.isNull()); // a dialog of a widget still there stays
    }
};

QTEST_MAIN(OverlayDialogTest)
#include "OverlayDialogTest.moc"
