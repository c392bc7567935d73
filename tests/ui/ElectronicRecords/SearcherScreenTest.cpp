// The records search end to end: reading or rebuilding the index, filtering and suggestions by
// search key, the pager and its sizes, the fixed type columns, the preview and saving a copy.
#include "ElectronicRecords/RecordsIndexFile.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/screens/PreviewBubble.h"
#include "ElectronicRecords/screens/RecordsTable.h"
#include "ElectronicRecords/screens/SearcherScreen.h"
#include "ui/Pager.h"
#include "ui/SuggestBox.h"
#include "support/Fakes.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// Bundles a test host with the resource paths; members are initialised in declaration order, so
// resource comes from host before library and indexFile are derived from it.
struct Fixture {
    TestHost host;
    QString resource = host.resourceDir.path();
    QString library = recordsLibraryPath(resource);
    QString indexFile = recordsIndexPath(resource);

    // The scan types in force and in config.json.
    void setTypes(const QStringList &types)
    {
        // For two types this builds {"types":["默认","户口本"]}, with a comma before every entry but
        // the first; the same list is put in the store, so the file and the list in force agree.
        QString json = u"{\"types\":["_s;
        for (qsizetype i = 0; i < types.size(); ++i)
            json += (i ? u","_s : QString()) + u'"' + types[i] + u'"';
        writeFile(library + u"/config.json"_s, (json + u"]}"_s).toUtf8());
        host.scanTypes.setScanImageTypies(types);
    }
    QString page(const QString &owner, const QString &type, const QString &file) const
    {
        // Pages sit at library/owner/type/file, so folder names give the owner and type.
        return library + u'/' + owner + u'/' + type + u'/' + file;
    }
    void putPage(const QString &owner, const QString &type, const QString &file,
                 const QByteArray &bytes = pngBytes(8, 8))
    {
        writeFile(page(owner, type, file), bytes);
    }

    // A screen shown once, after it has read its index (and rebuilt it when there was none).
    std::unique_ptr<SearcherScreen> open()
    {
        // Checked before the screen exists: with no index file the screen builds one while
        // opening, and the wait must then also cover that build's updateFinished.
        const bool rebuilds = !QFile::exists(indexFile);
        auto screen = std::make_unique<SearcherScreen>(host.services);
        QSignalSpy read(screen.get(), &SearcherScreen::indexRead);
        QSignalSpy updated(screen.get(), &SearcherScreen::updateFinished);
        screen->resize(900, 600);
        screen->show();
        // Both spies exist before show, so nothing emitted during it is missed; a timeout only
        // logs, and the test's comparisons then fail.
        if (!QTest::qWaitFor([&] { return read.size() == 1 && (!rebuilds || updated.size() == 1); }, 5000))
            qWarning("the index was not read");
        return screen;
    }
};

// Finds the files cell of an owner on the current page at a type column index, or gives null when
// the owner isn't shown.
QLabel *filesCell(SearcherScreen &screen, const QString &owner, int typeColumn)
{
    const QStringList owners = screen.shownOwners();
    const qsizetype row = owners.indexOf(owner);
    const QList<QLabel *> cells = screen.table()->findChildren<QLabel *>(u"filesCell"_s);
    const qsizetype columns = screen.typeColumns().size();
    // For row 1 and column 0 with two type columns, the wanted cell is number 1 × 2 + 0 = 2 among
    // all the cells found.
    for (QLabel *cell : cells) {
        // cells are made row by row, column by column
        if (cells.indexOf(cell) == row * columns + typeColumn)
            return cell;
    }
    return nullptr;
}

// setText alone doesn't emit textEdited, so the signal is raised by hand to act like typing.
void setQuery(SearcherScreen &screen, const QString &text)
{
    screen.searchBox()->setText(text);
    Q_EMIT screen.searchBox()->textEdited(text);
}

QStringList sizeChoices(SearcherScreen &screen)
{
    auto *sizes = screen.pager()->findChild<QComboBox *>(u"pagerSizes"_s);
    QStringList out;
    for (int i = 0; i < sizes->count(); ++i)
        out << sizes->itemText(i);
    return out;
}

// Picks the entry whose data is the size and emits activated, which setCurrentIndex does not emit,
// so the pager reacts as it would to a user's choice.
void choosePageSize(SearcherScreen &screen, int size)
{
    auto *sizes = screen.pager()->findChild<QComboBox *>(u"pagerSizes"_s);
    const int index = sizes->findData(size);
    QVERIFY(index >= 0);
    sizes->setCurrentIndex(index);
    Q_EMIT sizes->activated(index);
}

} // namespace

class SearcherScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstUseBuildsAndSavesTheIndex()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        f.putPage(u"张三"_s, u"默认"_s, u"第10页.jpg"_s);
        f.putPage(u"张三"_s, u"默认"_s, u"第2页.png"_s);
        QVERIFY(QDir().mkpath(f.library + u"/李四"_s));
        auto screen = f.open();
        QCOMPARE(f.host.toastTexts(), QStringList{u"更新成功"_s});
        // An owner folder holding no pages still gets a row.
        QCOMPARE(screen->shownOwners(), (QStringList{u"李四"_s, u"张三"_s}));
        // Files are ordered by their numbers, so 第2页 comes before 第10页 although plain text order
        // would put 第10页 first.
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"默认"_s), (QStringList{u"第2页.png"_s, u"第10页.jpg"_s}));
        QCOMPARE(screen->table()->shownFiles(u"李四"_s, u"默认"_s), QStringList());
        const Result<RecordsIndex> saved = parseRecordsIndex(readFile(f.indexFile));
        QVERIFY(saved);
        // The saved file parses back to exactly the rows shown.
        QCOMPARE(*saved, screen->rows());
    }

    void theSavedIndexIsUsedUntilUpdated()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.jpg"_s);
        // The stored index names an owner who is not on disk; showing that owner proves the file
        // is used as read, without scanning the library.
        writeFile(f.indexFile, R"([{"name":"王五","children":{"默认":["旧.jpg"]}}])");
        auto screen = f.open();
        // Reading a saved index shows no toast.
        QVERIFY(f.host.toastTexts().isEmpty());
        QCOMPARE(screen->shownOwners(), QStringList{u"王五"_s});

        auto *update = screen->findChild<QPushButton *>(u"updateData"_s);
        QSignalSpy updated(screen.get(), &SearcherScreen::updateFinished);
        QTest::mouseClick(update, Qt::LeftButton);
        // While the update runs, the button is disabled and shows an icon; both are checked right
        // after the click, before the update ends.
        QVERIFY(screen->isUpdating());
        QVERIFY(!update->isEnabled());
        QVERIFY(!update->icon().isNull()); // the spinning icon
        QVERIFY(updated.wait(5000));
        QVERIFY(update->isEnabled());
        QCOMPARE(f.host.toastTexts(), QStringList{u"更新成功"_s});
        QCOMPARE(screen->shownOwners(), QStringList{u"张三"_s});
        QVERIFY(readFile(f.indexFile).contains("第1页.jpg"));
    }

    void anIndexThatIsNoJsonLeavesTheTableEmpty()
    {
        Fixture f;
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.jpg"_s);
        writeFile(f.indexFile, "{broken");
        auto screen = f.open();
        // The short wait leaves time for any toast or rebuild that must not happen; the broken
        // file stays as it was.
        QTest::qWait(100);
        QVERIFY(screen->rows().isEmpty());
        QVERIFY(f.host.toastTexts().isEmpty());
        QVERIFY(screen->table()->findChild<QLabel *>(u"emptyText"_s)->isVisible());
        QCOMPARE(screen->table()->findChild<QLabel *>(u"emptyText"_s)->text(), u"暂无数据"_s);
        QCOMPARE(readFile(f.indexFile), QByteArray("{broken"));
    }

    void aLibraryThatCannotBeListedIsReported()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        writeFile(f.indexFile, "[]");
        auto screen = f.open();
        // With the library gone after opening, the update can't list it: it gives a failure toast,
        // enables the button again and leaves the old index file unchanged.
        QVERIFY(QDir(f.library).removeRecursively());
        QSignalSpy updated(screen.get(), &SearcherScreen::updateFinished);
        QTest::mouseClick(screen->findChild<QPushButton *>(u"updateData"_s), Qt::LeftButton);
        QVERIFY(updated.wait(5000));
        const QStringList toasts = f.host.toastTexts();
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts[0].startsWith(u"更新失败："_s), qPrintable(toasts[0]));
        QVERIFY(screen->findChild<QPushButton *>(u"updateData"_s)->isEnabled());
        QCOMPARE(readFile(f.indexFile), QByteArray("[]"));
    }

    void filtersAndSuggestsByNamePinyinAndInitials_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // For this row the test fills the expected list from the index order, and all four owners
        // must be there.
        QTest::newRow("empty: every owner in index order") << QString() << QStringList{};
        QTest::newRow("initials") << u"zs"_s << QStringList{u"张三"_s, u"张三丰"_s};
        QTest::newRow("han") << u"张"_s << QStringList{u"张三"_s, u"张三丰"_s};
        QTest::newRow("full pinyin") << u"zhangsanf"_s << QStringList{u"张三丰"_s};
        // Upper-case initials match nobody.
        QTest::newRow("upper case") << u"ZS"_s << QStringList{};
        QTest::newRow("latin") << u"Tom"_s << QStringList{u"Tom"_s};
    }
    void filtersAndSuggestsByNamePinyinAndInitials()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Fixture f;
        f.setTypes({u"默认"_s});
        for (const QString &owner : {u"张三"_s, u"李四"_s, u"张三丰"_s, u"Tom"_s})
            f.putPage(owner, u"默认"_s, u"第1页.jpg"_s);
        auto screen = f.open();
        // Ten rows a page keeps all four owners on one page, so shownOwners is the whole filtered
        // list.
        choosePageSize(*screen, 10);
        setQuery(*screen, query);
        if (query.isEmpty()) {
            for (const OwnerRecords &owner : screen->rows())
                shown << owner.name;
            QCOMPARE(shown.size(), 4);
        }
        QCOMPARE(screen->shownOwners(), shown);
        QStringList suggested;
        // Each suggestion shows and inserts the same name; with a query they must be exactly the
        // shown owners, and with none there are no suggestions.
        for (const SuggestBox::Option &o : screen->searchBox()->suggestions()) {
            QCOMPARE(o.label, o.value);
            suggested << o.value;
        }
        QCOMPARE(suggested, query.isEmpty() ? QStringList() : shown);
        // the filter keeps the index order
        QStringList inOrder;
        for (const OwnerRecords &owner : screen->rows())
            if (shown.contains(owner.name))
                inOrder << owner.name;
        QCOMPARE(shown, inOrder);
    }

    void pickingASuggestionPutsTheNameInTheBox()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        for (const QString &owner : {u"张三"_s, u"张三丰"_s, u"李四"_s})
            f.putPage(owner, u"默认"_s, u"第1页.jpg"_s);
        auto screen = f.open();
        // Only 张三丰 matches these initials, so suggestion 0 is that name.
        setQuery(*screen, u"zsf"_s);
        screen->searchBox()->pick(0);
        QCOMPARE(screen->searchBox()->text(), u"张三丰"_s);
        QCOMPARE(screen->shownOwners(), QStringList{u"张三丰"_s});
    }

    void pagesShowFiveRowsFirstAndOtherSizesOnChoice()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        // Twelve owner folders with no pages; at five rows a page the third page holds only the
        // last two.
        for (int i = 1; i <= 12; ++i)
            QVERIFY(QDir().mkpath(f.library + u"/档案%1"_s.arg(i)));
        auto screen = f.open();
        QCOMPARE(screen->shownOwners().size(), 5);
        QCOMPARE(screen->shownOwners().first(), u"档案1"_s);
        QCOMPARE(sizeChoices(*screen),
                 (QStringList{u"5 条/页"_s, u"10 条/页"_s, u"20 条/页"_s, u"50 条/页"_s, u"100 条/页"_s}));
        screen->pager()->setPage(3);
        QCOMPARE(screen->shownOwners(), (QStringList{u"档案11"_s, u"档案12"_s}));

        choosePageSize(*screen, 100);
        QCOMPARE(screen->shownOwners().size(), 12);
        choosePageSize(*screen, 10);
        QCOMPARE(screen->shownOwners().size(), 10);
        // After choosing 10, the 5 entry is no longer offered.
        QCOMPARE(sizeChoices(*screen), (QStringList{u"10 条/页"_s, u"20 条/页"_s, u"50 条/页"_s, u"100 条/页"_s}));

        // a new query starts again on the first page
        screen->pager()->setPage(2);
        // This matches 档案1 and 档案10 to 档案12, four owners, shown from page one in index order.
        setQuery(*screen, u"档案1"_s);
        QCOMPARE(screen->shownOwners(), (QStringList{u"档案1"_s, u"档案10"_s, u"档案11"_s, u"档案12"_s}));
    }

    void typeColumnsAreFixedAtCreation()
    {
        Fixture f;
        f.setTypes({u"默认"_s, u"户口本"_s});
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.jpg"_s);
        f.putPage(u"张三"_s, u"户口本"_s, u"首页.jpg"_s);
        auto screen = f.open();
        // The columns follow the types in force when the screen is made.
        QCOMPARE(screen->typeColumns(), (QStringList{u"默认"_s, u"户口本"_s}));
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"户口本"_s), QStringList{u"首页.jpg"_s});

        // a type taken off the list keeps its column, empty; a new type gets none
        f.host.scanTypes.setScanImageTypies({u"默认"_s, u"身份证"_s});
        QCOMPARE(screen->typeColumns(), (QStringList{u"默认"_s, u"户口本"_s}));
        // The 户口本 column stays but shows no files, though the page is still on disk.
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"户口本"_s), QStringList());
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"默认"_s), QStringList{u"第1页.jpg"_s});
        QStringList headers;
        for (QLabel *h : screen->table()->findChildren<QLabel *>(u"typeColumn"_s))
            headers << h->text();
        QCOMPARE(headers, (QStringList{u"默认"_s, u"户口本"_s}));
    }

    void anIndexBuiltBeforeATypeExistedShowsEmptyCells()
    {
        Fixture f;
        f.setTypes({u"默认"_s, u"户口本"_s});
        // The index lists only 默认 for 张三, so the 户口本 cell must come out empty rather than fail.
        writeFile(f.indexFile, R"([{"name":"张三","children":{"默认":["第1页.jpg"]}}])");
        auto screen = f.open();
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"默认"_s), QStringList{u"第1页.jpg"_s});
        QCOMPARE(screen->table()->shownFiles(u"张三"_s, u"户口本"_s), QStringList());
    }

    void pointingAtAPageShowsItsPreview_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("shown");
        // Worked sizes: 400×100 scales to 200×50 and is then raised to the 60 minimum height;
        // 100×300 fits unscaled; 800×1000 scales by a quarter to 200×250.
        QTest::newRow("wide: 200 wide, at least 60 high") << QSize(400, 100) << QSize(200, 60);
        QTest::newRow("tall") << QSize(100, 300) << QSize(100, 300);
        QTest::newRow("large") << QSize(800, 1000) << QSize(200, 250);
    }
    void pointingAtAPageShowsItsPreview()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, shown);
        Fixture f;
        f.setTypes({u"默认"_s});
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.png"_s, pngBytes(image.width(), image.height()));
        auto screen = f.open();
        QLabel *cell = filesCell(*screen, u"张三"_s, 0);
        QVERIFY(cell);
        QSignalSpy loaded(screen.get(), &SearcherScreen::previewLoaded);
        // Link 0 is the first file in the cell; the bubble opens at once in a loading state, and
        // the image arrives later through previewLoaded.
        Q_EMIT cell->linkHovered(u"0"_s);
        PreviewBubble *bubble = screen->previewBubble();
        QVERIFY(bubble && bubble->isVisible());
        QVERIFY(bubble->isLoading());
        QVERIFY(loaded.wait(5000));
        QVERIFY(!bubble->isLoading());
        // The bubble keeps the full image; only the shown picture is scaled.
        QCOMPARE(bubble->image().size(), image);
        QCOMPARE(bubble->findChild<QLabel *>(u"previewPicture"_s)->size(), shown);
        // leaving the link closes it shortly after
        Q_EMIT cell->linkHovered(QString());
        QTRY_VERIFY(!bubble->isVisible());
    }

    void aPageGoneSinceTheUpdateAsksForAnUpdate()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.jpg"_s);
        auto screen = f.open();
        // The page is deleted after the index was built, so the index still lists it.
        QVERIFY(QFile::remove(f.page(u"张三"_s, u"默认"_s, u"第1页.jpg"_s)));
        // Clearing the history drops the earlier update toast, so only messages from here on are
        // compared.
        f.host.messages.clearHistory();
        QLabel *cell = filesCell(*screen, u"张三"_s, 0);

        QSignalSpy loaded(screen.get(), &SearcherScreen::previewLoaded);
        Q_EMIT cell->linkHovered(u"0"_s);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(f.host.toastTexts(), QStringList{u"预览失败，请点击更新数据后再试"_s});

        QSignalSpy copied(screen.get(), &SearcherScreen::copyFinished);
        // Clicking the same link tries to save a copy; the missing file is reported without any
        // save dialog being asked for.
        Q_EMIT cell->linkActivated(u"0"_s);
        QVERIFY(copied.wait(5000));
        QCOMPARE(f.host.toastTexts().last(), u"下载失败，请点击更新数据后再试"_s);
        QVERIFY(f.host.dialogs.saveRequests.isEmpty());
    }

    void clickingAPageSavesACopy()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        // The copy must match these bytes exactly.
        const QByteArray bytes = pngBytes(30, 40);
        f.putPage(u"张三"_s, u"默认"_s, u"第1页.jpg"_s, bytes);
        auto screen = f.open();
        f.host.messages.clearHistory();
        const QString target = f.resource + u"/副本.jpg"_s;
        // The fake dialog answers the next save request with this path.
        f.host.dialogs.saveAnswers.enqueue(target);
        QSignalSpy copied(screen.get(), &SearcherScreen::copyFinished);
        Q_EMIT filesCell(*screen, u"张三"_s, 0)->linkActivated(u"0"_s);
        QVERIFY(copied.wait(5000));

        QCOMPARE(f.host.dialogs.saveRequests.size(), 1);
        const FakeDialogs::SaveRequest &asked = f.host.dialogs.saveRequests[0];
        // The suggested name joins owner, type and file with underscores.
        QCOMPARE(asked.defaultName, u"张三_默认_第1页.jpg"_s);
        QCOMPARE(asked.title, u"导出文件"_s);
        QCOMPARE(asked.filters.size(), 1);
        QCOMPARE(asked.filters[0].name, u"image"_s);
        QCOMPARE(asked.filters[0].extensions, (QStringList{u"jpeg"_s, u"jpg"_s, u"png"_s}));
        QCOMPARE(readFile(target), bytes);
        QCOMPARE(f.host.toastTexts(), QStringList{u"下载成功"_s});
        // The source page is left as it was.
        QCOMPARE(readFile(f.page(u"张三"_s, u"默认"_s, u"第1页.jpg"_s)), bytes);

        // cancelling the dialog saves nothing and says nothing
        Q_EMIT filesCell(*screen, u"张三"_s, 0)->linkActivated(u"0"_s);
        QVERIFY(copied.wait(5000));
        QCOMPARE(f.host.dialogs.saveRequests.size(), 2);
        QCOMPARE(f.host.toastTexts(), QStringList{u"下载成功"_s});
    }

    void anIndexNamingPathsOutsideTheLibraryReadsNothing()
    {
        Fixture f;
        f.setTypes({u"默认"_s});
        writeFile(f.resource + u"/secret.jpg"_s, pngBytes(5, 5));
        // Owner .. and file ../secret.jpg together point outside the library at a real image; even
        // with a save answer queued, the copy must be refused with the update prompt and nothing
        // written.
        writeFile(f.indexFile, R"([{"name":"..","children":{"默认":["../secret.jpg"]}}])");
        auto screen = f.open();
        QSignalSpy copied(screen.get(), &SearcherScreen::copyFinished);
        f.host.dialogs.saveAnswers.enqueue(f.resource + u"/out.jpg"_s);
        Q_EMIT filesCell(*screen, u".."_s, 0)->linkActivated(u"0"_s);
        QVERIFY(copied.wait(5000));
        QCOMPARE(f.host.toastTexts(), QStringList{u"下载失败，请点击更新数据后再试"_s});
        QVERIFY(!QFile::exists(f.resource + u"/out.jpg"_s));
    }
};

QTEST_MAIN(SearcherScreenTest)
#include "SearcherScreenTest.moc"
