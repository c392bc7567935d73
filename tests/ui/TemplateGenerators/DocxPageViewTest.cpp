// The page view of a laid out document as a user meets it: pages one under the other, centred
// on a grey ground, only the pages in view painted (with a few page images kept), scrolling to
// the last of sixty pages, the width fitted to the view or a fixed zoom, and clearing.
#include "TemplateGenerators/screens/DocxPageView.h"
#include "core/docx/DocxFixture.h"

#include <QScrollBar>
#include <QTest>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// Sixty A4 pages by page breaks, then one landscape page in a section of its own.
DocxPageLayout sixtyOnePages()
{
    test::DocxFixture fixture;
    for (int i = 0; i < 60; ++i)
        fixture.body +=
            test::para(QStringLiteral("第%1页").arg(i + 1)) + u"<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"_s;
    fixture.body.chop(QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>").size());
    fixture.body =
        fixture.body.replace(
            u"<w:p><w:r><w:t xml:space=\"preserve\">第60页</w:t></w:r></w:p>"_s,
            u"<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr><w:r><w:t>第60页</w:t></w:r></w:p>"_s)
        + test::para(u"横向"_s) + u"<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>"_s;
    auto layout = layoutDocxPages(fixture.bytes());
    return layout ? *layout : DocxPageLayout();
}

} // namespace

class DocxPageViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesCentredOneUnderTheOther()
    {
        const DocxPageLayout pages = sixtyOnePages();
        QCOMPARE(pages.pageCount(), 61);
        DocxPageView view;
        view.resize(1300, 700); // room for the landscape page: no horizontal scrolling
        view.setZoom(1.0);
        view.show();
        view.showPages(pages);
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // A4 at 96 dpi: 794 × 1123 pixels; centred in the view.
        const QRect first = view.pageRect(0);
        QCOMPARE(first.size(), QSize(794, 1123));
        QVERIFY(std::abs(first.center().x() - view.viewport()->width() / 2) <= 1);
        QCOMPARE(view.visiblePages(), QList<int>{0});
        for (int i = 0; i + 1 < pages.pageCount(); ++i)
            QVERIFY2(view.pageRect(i + 1).top() > view.pageRect(i).bottom(), qPrintable(QString::number(i)));
        // The landscape page is wider and centred as well.
        const QRect last = view.pageRect(60);
        QCOMPARE(last.size(), QSize(1123, 794));
        QVERIFY(std::abs(last.center().x() - view.viewport()->width() / 2) <= 1);

        // The grey ground around a white page.
        const QImage shot = view.viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(first.center()), QColor(Qt::white));
        QVERIFY(shot.pixelColor(first.left() - 8, first.top() + 20) != QColor(Qt::white));
    }

    void scrollingPaintsOnlyWhatIsInView()
    {
        DocxPageView view;
        view.resize(800, 600);
        view.show();
        view.showPages(sixtyOnePages());
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar *bar = view.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Page by page to the end: each step shows one or two pages, the kept images stay few.
        int lastSeen = -1;
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            view.viewport()->repaint();
            const QList<int> visible = view.visiblePages();
            QVERIFY(!visible.isEmpty());
            QVERIFY(visible.size() <= 3);
            QVERIFY(visible.first() >= lastSeen - 1);
            lastSeen = visible.last();
            QVERIFY(view.cachedPageCount() <= 8);
        }
        bar->setValue(bar->maximum());
        view.viewport()->repaint();
        QCOMPARE(view.visiblePages().last(), 60);
    }

    void fitsTheWidthOrKeepsAZoom()
    {
        DocxPageView view;
        view.resize(500, 600);
        view.show();
        view.showPages(sixtyOnePages());
        QVERIFY(view.fitsWidth());
        // The widest page (landscape) fits the view's width, less the margins.
        QVERIFY(view.pageRect(60).width() <= view.viewport()->width());
        QVERIFY(view.pageRect(60).width() >= view.viewport()->width() - 40);
        const int narrow = view.pageRect(0).width();
        view.resize(1400, 600);
        QVERIFY(view.pageRect(0).width() > narrow);
        // Never more than 1.5 times the 96 dpi size.
        view.resize(4000, 600);
        QVERIFY(view.pageRect(0).width() <= int(794 * 1.5) + 1);
        view.setZoom(0.5);
        QVERIFY(!view.fitsWidth());
        QCOMPARE(view.pageRect(0).width(), 397);
        view.setZoom(100);
        QCOMPARE(view.zoom(), 4.0);
    }

    void clearShowsNothing()
    {
        DocxPageView view;
        view.resize(400, 400);
        view.show();
        view.showPages(sixtyOnePages());
        view.clear();
        QCOMPARE(view.pages().pageCount(), 0);
        QVERIFY(view.visiblePages().isEmpty());
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
        QCOMPARE(view.cachedPageCount(), 0);
        const QImage shot = view.viewport()->grab().toImage();
        QVERIFY(shot.pixelColor(200, 200) != QColor(Qt::white));
    }
};

QTEST_MAIN(DocxPageViewTest)
#include "DocxPageViewTest.moc"
