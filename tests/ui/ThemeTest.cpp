// One theme for every control, under the program's own style sheet: the focus ring on buttons
// and tables, the disabled look of text fields, the danger style kept to its own button, and the
// named colours behind the style sheets.
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ui/ConfirmBubble.h"
#include "ui/LookupTableModel.h"
#include "ui/LookupTableView.h"
#include "ui/Theme.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// How far apart two colours are, channel by channel.
int distance(const QColor &a, const QColor &b)
{
    // Sums the absolute red, green and blue differences and ignores alpha, so the result runs from
    // 0 for equal colours to 765 for black against white; the tests below treat under 40 as the
    // same colour and over 60 or 120 as clearly different.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The colour of the widget's left edge, halfway down, as drawn.
QColor leftEdge(QWidget *widget)
{
    // grab() paints the widget off screen with its style sheet applied, so column 0 is the
    // outermost drawn pixel, where a border or focus ring shows.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once before any test function runs, so every widget built in the tests below picks up
    // the themed style sheet.
    void initTestCase() { qApp->setStyleSheet(applicationStyleSheet()); }

    void themedNamesEveryColourOnce()
    {
        // Each @name is swapped for its own colour, and a longer name such as @primaryHover must
        // not be cut short at its prefix @primary.
        QCOMPARE(theme::themed(u"a { color: @primary; background: @primaryHover; border: @primaryLight; }"_s),
                 u"a { color: #11b4a0; background: #41c3b3; border: #88d9cf; }"_s);
        // No placeholder may be left unresolved in the finished application sheet.
        QVERIFY(!applicationStyleSheet().contains(u'@'));
    }

    void buttonsAndTablesShowAFocusRing()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(u"导出"_s, &window);
        auto *other = new QPushButton(u"取消"_s, &window);
        LookupTableModel model;
        FakeClipboard clipboard;
        auto *table = new LookupTableView(&model, clipboard, &window);
        layout->addWidget(button);
        layout->addWidget(other);
        layout->addWidget(table);
        QVERIFY(showActive(window, {300, 300}));
        const QColor primary(theme::primary);

        // Focus goes to the other button first, so the one under test starts without a ring; the
        // gap between the thresholds of 60 and 40 keeps a near miss from passing either way.
        other->setFocus();
        QVERIFY(distance(leftEdge(button), primary) > 60);
        button->setFocus();
        QVERIFY(button->hasFocus());
        QVERIFY2(distance(leftEdge(button), primary) < 40, qPrintable(leftEdge(button).name()));

        // The table has no focus yet, because the button holds it, so its edge must not be in the
        // primary colour.
        QVERIFY(distance(leftEdge(table), primary) > 60);
        table->setFocus();
        QVERIFY(table->hasFocus());
        QVERIFY2(distance(leftEdge(table), primary) < 40, qPrintable(leftEdge(table).name()));
    }

    void disabledTextFieldsLookDisabled()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *enabled = new QLineEdit(&window);
        auto *disabled = new QLineEdit(&window);
        disabled->setEnabled(false);
        layout->addWidget(enabled);
        layout->addWidget(disabled);
        QVERIFY(showActive(window, {300, 120}));
        const QImage on = enabled->grab().toImage();
        const QImage off = disabled->grab().toImage();
        // The same centre point is sampled in both grabs, away from the borders, so only the fill
        // colour is compared.
        const QPoint inside(on.width() / 2, on.height() / 2);
        QCOMPARE(on.pixelColor(inside), QColor(Qt::white));
        QCOMPARE(off.pixelColor(inside), QColor(theme::fillDisabled));
    }

    void theDeleteButtonsColourStaysOffItsConfirmation()
    {
        TestHost host;
        CategorizerScreen screen(host.services);
        QVERIFY(showActive(screen, {900, 700}));
        auto *remove = screen.findChild<QPushButton *>(u"deleteScan"_s);
        QVERIFY(remove);
        // The bubble is anchored to the delete button; the check is that the danger colour of that
        // button does not spread to the cancel button inside the bubble.
        ConfirmBubble *bubble = ConfirmBubble::ask(u"确定要删除此图片吗？"_s, remove);
        QVERIFY(QTest::qWaitForWindowExposed(bubble));
        const QImage cancel = bubble->cancelButton()->grab().toImage();
        // Sampled a few pixels in from the left, past the border, to read the button's background
        // fill.
        const QColor ground = cancel.pixelColor(4, cancel.height() / 2);
        QVERIFY2(distance(ground, QColor(theme::danger)) > 120, qPrintable(ground.name()));
        // Closed here so the bubble window does not outlive the screen it points at.
        bubble->close();
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
