// The pager under the tables: which page numbers it offers, the gaps, the jump box of long
// lists, and what clicks and typing do to the page.
#include "core/table/PageNumbers.h"
#include "ui/Pager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// The page numbers as the pager shows them, left to right, with "…" for a gap.
QStringList shownNumbers(const Pager &pager)
{
    // New buttons show and take their places once the posted layout requests have run.
    QCoreApplication::processEvents();
    QList<QWidget *> parts;
    for (QWidget *w : pager.findChildren<QWidget *>()) {
        if ((w->objectName() == u"pagerNumber"_s || w->objectName() == u"pagerGap"_s) && w->isVisible())
            parts << w;
    }
    std::ranges::sort(parts, [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList texts;
    for (QWidget *w : parts) {
        if (auto *button = qobject_cast<QToolButton *>(w))
            texts << (button->isChecked() ? u"[%1]"_s.arg(button->text()) : button->text());
        else
            texts << u"…"_s;
    }
    return texts;
}

QToolButton *numberButton(const Pager &pager, int page)
{
    for (QToolButton *b : pager.findChildren<QToolButton *>(u"pagerNumber"_s)) {
        if (b->text() == QString::number(page))
            return b;
    }
    return nullptr;
}

} // namespace

class PagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageNumbersNearTheCurrentOne_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one page") << 1 << 1 << QList<int>{1};
        QTest::newRow("empty list") << 1 << 0 << QList<int>{1};
        QTest::newRow("all fit") << 3 << 5 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("seven, at the start") << 1 << 7 << QList<int>{1, 2, 3, 0, 7};
        QTest::newRow("start of a long list") << 1 << 20 << QList<int>{1, 2, 3, 0, 20};
        QTest::newRow("middle") << 10 << 20 << QList<int>{1, 0, 8, 9, 10, 11, 12, 0, 20};
        QTest::newRow("end") << 20 << 20 << QList<int>{1, 0, 18, 19, 20};
        // A gap of one page shows that page: "1 … 3" would hide nothing but a number.
        QTest::newRow("lone page before") << 5 << 20 << QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 20};
        QTest::newRow("lone page after") << 16 << 20 << QList<int>{1, 0, 14, 15, 16, 17, 18, 19, 20};
        QTest::newRow("current beyond the end") << 99 << 20 << QList<int>{1, 0, 18, 19, 20};
    }
    void pageNumbersNearTheCurrentOne()
    {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        QCOMPARE(pageNumbersToShow(current, count), expected);
    }

    void clicksMoveThroughALongListAndTheNumbersFollow()
    {
        Pager pager(nullptr, 10);
        pager.resize(800, 40);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        QSignalSpy changed(&pager, &Pager::changed);
        pager.setTotal(195); // 20 pages
        QCOMPARE(pager.pageCount(), 20);
        QCOMPARE(shownNumbers(pager), (QStringList{u"[1]"_s, u"2"_s, u"3"_s, u"…"_s, u"20"_s}));
        QVERIFY(!pager.findChild<QToolButton *>(u"pagerPrev"_s)->isEnabled());

        QTest::mouseClick(numberButton(pager, 3), Qt::LeftButton);
        QCOMPARE(pager.page(), 3);
        QCOMPARE(pager.firstIndex(), 20);
        QCOMPARE(shownNumbers(pager), (QStringList{u"1"_s, u"2"_s, u"[3]"_s, u"4"_s, u"5"_s, u"…"_s, u"20"_s}));

        QTest::mouseClick(numberButton(pager, 20), Qt::LeftButton);
        QCOMPARE(pager.page(), 20);
        QVERIFY(!pager.findChild<QToolButton *>(u"pagerNext"_s)->isEnabled());
        QTest::mouseClick(pager.findChild<QToolButton *>(u"pagerPrev"_s), Qt::LeftButton);
        QCOMPARE(pager.page(), 19);
        QCOMPARE(shownNumbers(pager), (QStringList{u"1"_s, u"…"_s, u"17"_s, u"18"_s, u"[19]"_s, u"20"_s}));
        QCOMPARE(changed.size(), 3);
    }

    void theJumpBoxGoesToATypedPageOfALongList()
    {
        Pager pager(nullptr, 10);
        pager.resize(800, 40);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        auto *jump = pager.findChild<QLineEdit *>(u"pagerJump"_s);
        QVERIFY(jump);

        // Short lists show every number and no box.
        pager.setTotal(50);
        QVERIFY(!jump->isVisible());
        pager.setTotal(500); // 50 pages
        QVERIFY(jump->isVisible());

        QSignalSpy changed(&pager, &Pager::changed);
        jump->setFocus();
        QTest::keyClicks(jump, u"37"_s);
        QTest::keyClick(jump, Qt::Key_Return);
        QCOMPARE(pager.page(), 37);
        QCOMPARE(changed.size(), 1);
        QVERIFY(shownNumbers(pager).contains(u"[37]"_s));
        QVERIFY(jump->text().isEmpty());

        // Only pages there are can be typed: 0, letters and a number past the end are refused.
        for (const QString &typed : {u"0"_s, u"x"_s, u"51"_s, u"999"_s}) {
            jump->clear();
            QTest::keyClicks(jump, typed);
            QTest::keyClick(jump, Qt::Key_Return);
            QCOMPARE(pager.page(), 37);
        }
        QCOMPARE(changed.size(), 1);

        // The list shrinks under the current page: the pager moves to the new last page and
        // the box goes away when every number shows again.
        pager.setTotal(45);
        QCOMPARE(pager.page(), 5);
        QVERIFY(!jump->isVisible());
    }
};

QTEST_MAIN(PagerTest)
#include "PagerTest.moc"
