// One theme for every control, under the program's own style sheet: the focus ring on buttons
// and tables, the disabled look of text fields, the danger style kept to its own button, and the
// named colours behind the style sheets.
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ui/ConfirmBubble.h"
#include "ui/LookupTableModel.h"
#include "ExcelSearchTools/screens/LookupTableView.h"
#include "ui/Pager.h"
#include "ui/Theme.h"
#include "support/Fakes.h"
#include "support/ScreenDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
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
    // 0 for the same colour to 765; these tests take under 40 as the colour itself and over 60 as
    // a clearly different one.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The colour of the widget's left edge, halfway down, as drawn.
QColor leftEdge(QWidget *widget)
{
    // grab() renders the widget as it would paint now, with its focus and style-sheet state, so
    // the pixel read is what a user sees; column 0 halfway down is where a left border or focus
    // ring is drawn.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The program's whole style sheet is installed once before any test, so every widget made
    // afterwards is styled as in the program and not by the platform style alone.
    void initTestCase() { qApp->setStyleSheet(applicationStyleSheet()); }

    void themedNamesEveryColourOnce()
    {
        // The three names share the prefix "primary", so the expected text shows each longer name
        // replaced whole, never its "@primary" part followed by the rest.
        QCOMPARE(theme::themed(u"a { color: @primary; background: @primaryHover; border: @primaryLight; }"_s),
                 u"a { color: #11b4a0; background: #41c3b3; border: #88d9cf; }"_s);
        // After substitution no '@' may remain anywhere in the application sheet, so every
        // placeholder it uses has a named colour.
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

        // The other button takes the focus first so the unfocused edge is measured; it must sit
        // over 60 away from the primary colour before the ring can be told apart.
        other->setFocus();
        QVERIFY(distance(leftEdge(button), primary) > 60);
        button->setFocus();
        QVERIFY(button->hasFocus());
        // On failure the message names the colour actually drawn at the edge.
        QVERIFY2(distance(leftEdge(button), primary) < 40, qPrintable(leftEdge(button).name()));

        // The table is still unfocused here because the button holds the focus.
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
        // The centre is taken from the enabled field's image and used on both, as the two fields
        // are laid out alike; it lies away from the border and any focus ring.
        const QPoint inside(on.width() / 2, on.height() / 2);
        // Exact comparisons with no tolerance: the enabled fill is plain white and the disabled
        // fill is exactly theme::fillDisabled.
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
        // The confirmation opens from the delete button; its cancel button must not take on the
        // danger colour of the button that opened it.
        ConfirmBubble *bubble = ConfirmBubble::ask(u"确定要删除此图片吗？"_s, remove);
        QVERIFY(QTest::qWaitForWindowExposed(bubble));
        const QImage cancel = bubble->cancelButton()->grab().toImage();
        // Four pixels in from the left, halfway down, reads the button's ground past its edge; a
        // distance over 120 means it is nowhere near the danger colour.
        const QColor ground = cancel.pixelColor(4, cancel.height() / 2);
        QVERIFY2(distance(ground, QColor(theme::danger)) > 120, qPrintable(ground.name()));
        bubble->close();
    }

    // The open "条/页" list of a pager: the highlighted choice shows its text, as the others do,
    // under the program's palette.
    void thePageSizeListShowsItsHighlightedChoice()
    {
        // The palette is changed for this test only and put back at the end, so later tests start
        // from the palette they had.
        const QPalette saved = qApp->palette();
        QPalette palette = saved;
        // With Highlight in the primary colour the highlighted row's ground becomes that colour,
        // and its text must still show on it.
        palette.setColor(QPalette::Highlight, QColor(theme::primary));
        qApp->setPalette(palette);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *pager = new Pager(&window, 5);
        pager->setPageSizes({5, 10, 20, 50});
        pager->setTotal(80);
        layout->addWidget(pager);
        QVERIFY(showActive(window, {600, 200}));
        auto *sizes = pager->findChild<QComboBox *>(u"pagerSizes"_s);
        QVERIFY(sizes);
        // The popup appears asynchronously, hence the waiting check on its view.
        sizes->showPopup();
        QAbstractItemView *list = sizes->view();
        QTRY_VERIFY(list->isVisible());
        // Row 1 becomes the current, highlighted choice; row 2 stays unhighlighted.
        list->setCurrentIndex(list->model()->index(1, 0));
        const QImage shot = list->viewport()->grab().toImage();
        for (int row : {1, 2}) { // the highlighted choice, and one that is not
            // The item's rectangle is clipped to the grabbed image so every pixel read stays in
            // range.
            const QRect item = list->visualRect(list->model()->index(row, 0)).intersected(shot.rect());
            // The item's ground is its most common colour; the text is what stands out from it.
            QHash<QRgb, int> colours;
            for (int y = item.top(); y <= item.bottom(); ++y) {
                for (int x = item.left(); x <= item.right(); ++x)
                    ++colours[shot.pixel(x, y)];
            }
            // Starts from key 0, whose count is 0 if that colour is absent; the strict comparison
            // keeps the first key met on ties, in the hash's order.
            QRgb most = 0;
            for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
                if (it.value() > colours.value(most))
                    most = it.key();
            }
            const QColor ground = QColor::fromRgb(most);
            // Counts pixels more than 200 from the ground, strong contrast only; over 30 of them
            // means text is drawn on that row.
            int ink = 0;
            for (int y = item.top(); y <= item.bottom(); ++y) {
                for (int x = item.left(); x <= item.right(); ++x)
                    ink += distance(shot.pixelColor(x, y), ground) > 200 ? 1 : 0;
            }
            QVERIFY2(ink > 30, qPrintable(u"row %1: %2 pixels of text on %3"_s.arg(row).arg(ink).arg(ground.name())));
        }
        sizes->hidePopup();
        qApp->setPalette(saved);
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
