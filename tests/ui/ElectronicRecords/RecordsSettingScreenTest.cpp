// The records settings: reading the types (repairing a damaged file), editing them as tags,
// saving, which refuses unusable type names and puts a saved list in force at once, and the
// data folder in use with its button.
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/screens/RecordsSettingScreen.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

namespace {

// Makes the library folder if needed and writes config.json byte for byte, so a test can plant a
// valid, empty or malformed file before the screen reads it.
void writeConfig(TestHost &host, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(recordsLibraryPath(host.resourceDir.path())));
    QFile f(recordsConfigPath(host.resourceDir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives "<missing>" when the file can't be opened, so a comparison with expected JSON fails
// visibly instead of matching an empty array.
QByteArray readConfig(TestHost &host)
{
    QFile f(recordsConfigPath(host.resourceDir.path()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The screen once it has read the list.
std::unique_ptr<RecordsSettingScreen> openScreen(TestHost &host)
{
    // The read may already be over once show returns, so the idle spy is made only while isBusy
    // reports work still running; waiting on idle then covers the read and any repair of the file.
    // A timeout is not checked here, and the test's own comparisons catch it.
    auto screen = std::make_unique<RecordsSettingScreen>(host.services);
    screen->show();
    if (screen->isBusy()) {
        QSignalSpy idle(screen.get(), &RecordsSettingScreen::idle);
        idle.wait(5000);
    }
    return screen;
}

// Only labels whose parent frame carries a type property count as tags, so other labels with the
// same object name are left out.
QStringList tagTexts(RecordsSettingScreen &screen)
{
    QStringList texts;
    for (QLabel *label : screen.findChildren<QLabel *>(u"typeTagText"_s))
        if (!label->parentWidget()->property("type").isNull())
            texts << label->text();
    return texts;
}

// Acts as a user would: clicking the add label swaps it for the newType editor, and Return
// commits; after that the editor must be hidden and emptied, ready for the next addition.
void addType(RecordsSettingScreen &screen, const QString &text)
{
    QLabel *add = screen.findChild<QLabel *>(u"addTypeTag"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    QLineEdit *edit = screen.findChild<QLineEdit *>(u"newType"_s);
    QVERIFY(edit->isVisible());
    QVERIFY(!add->isVisible());
    edit->insert(text); // typed (keyClicks knows only ASCII)
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!edit->isVisible());
    QVERIFY(edit->text().isEmpty());
}

// Clicks the remove button of the first tag whose type property equals the given type, and fails
// the test when no tag matches.
void removeType(RecordsSettingScreen &screen, const QString &type)
{
    for (QFrame *tag : screen.findChildren<QFrame *>(u"typeTag"_s)) {
        if (tag->property("type").toString() == type) {
            QTest::mouseClick(tag->findChild<QToolButton *>(u"removeType"_s), Qt::LeftButton);
            return;
        }
    }
    QFAIL("no such tag");
}

// The button must be disabled as soon as it is clicked, and enabled again once idle arrives within
// five seconds, which marks the end of the save whether it worked or not.
void save(TestHost &host, RecordsSettingScreen &screen)
{
    QSignalSpy idle(&screen, &RecordsSettingScreen::idle);
    QPushButton *button = screen.findChild<QPushButton *>(u"saveTypes"_s);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled()); // busy while saving
    QVERIFY(idle.wait(5000));
    QVERIFY(button->isEnabled());
    Q_UNUSED(host);
}

} // namespace

class RecordsSettingScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the file before opening (empty means none is written), the list the screen
    // must show, and the bytes expected on disk afterwards: a file kept as is, an empty list kept,
    // and a missing or malformed file replaced by the default type.
    void startsFromTheFileOrRepairsIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::newRow("types") << QByteArray(R"({"types":["户口本","身份证"]})")
                               << QStringList{u"户口本"_s, u"身份证"_s}
                               << QByteArray(R"({"types":["户口本","身份证"]})");
        QTest::newRow("empty list kept") << QByteArray(R"({"types":[]})") << QStringList{}
                                         << QByteArray(R"({"types":[]})");
        QTest::newRow("missing") << QByteArray() << QStringList{u"默认"_s} << QByteArray(R"({"types":["默认"]})");
        QTest::newRow("damaged") << QByteArray("{types:") << QStringList{u"默认"_s}
                                 << QByteArray(R"({"types":["默认"]})");
    }
    void startsFromTheFileOrRepairsIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, fileAfter);
        TestHost host;
        // In the missing case only the library folder is made, so the screen must create
        // config.json itself.
        if (!file.isEmpty())
            writeConfig(host, file);
        else
            QVERIFY(QDir().mkpath(recordsLibraryPath(host.resourceDir.path())));
        auto screen = openScreen(host);
        QVERIFY(!screen->isBusy());
        QCOMPARE(screen->editingList(), shown);
        QCOMPARE(tagTexts(*screen), shown);
        QCOMPARE(readConfig(host), fileAfter);
        // Reading the file or repairing it shows no toast.
        QVERIFY(host.toastTexts().isEmpty());
    }

    void addingAndRemovingEditsOnlyTheList()
    {
        TestHost host;
        // The file holds a duplicate, and it is shown as read; only additions are checked against
        // the list.
        writeConfig(host, R"({"types":["默认","户口本","默认"]})");
        auto screen = openScreen(host);
        addType(*screen, u"身份证"_s);
        addType(*screen, u"户口本"_s);  // already there: nothing happens
        addType(*screen, u" 户口本"_s); // a leading space makes another type
        addType(*screen, QString());    // nothing typed: nothing added
        QCOMPARE(screen->editingList(), (QStringList{u"默认"_s, u"户口本"_s, u"默认"_s, u"身份证"_s, u" 户口本"_s}));
        removeType(*screen, u"默认"_s); // every equal entry goes
        QCOMPARE(screen->editingList(), (QStringList{u"户口本"_s, u"身份证"_s, u" 户口本"_s}));
        // The tags follow the list, in the same order.
        QCOMPARE(tagTexts(*screen), screen->editingList());
        // nothing is written while editing
        QCOMPARE(readConfig(host), QByteArray(R"({"types":["默认","户口本","默认"]})"));
        QVERIFY(host.toastTexts().isEmpty());
    }

    void leavingTheBoxAlsoEndsAdding()
    {
        TestHost host;
        writeConfig(host, R"({"types":["默认"]})");
        auto screen = openScreen(host);
        QTest::mouseClick(screen->findChild<QLabel *>(u"addTypeTag"_s), Qt::LeftButton);
        QLineEdit *edit = screen->findChild<QLineEdit *>(u"newType"_s);
        edit->insert(u"合同"_s);
        Q_EMIT edit->editingFinished(); // what losing the focus does
        // Ending the edit commits the text just as Return does, appending it to the list.
        QCOMPARE(screen->editingList(), (QStringList{u"默认"_s, u"合同"_s}));
        // isVisibleTo checks that the add label is back without depending on the window being on
        // screen.
        QVERIFY(screen->findChild<QLabel *>(u"addTypeTag"_s)->isVisibleTo(screen.get()));
    }

    void longTypesAreCutWithTheWholeTextInTheTooltip()
    {
        TestHost host;
        // Twenty characters is the longest text shown whole: the 21-character type is cut to its
        // first twenty plus "...", and only that cut label gets a tooltip, holding the full text.
        const QString twenty = u"一二三四五六七八九十一二三四五六七八九十"_s;
        const QString twentyOne = twenty + u"甲"_s;
        // The JSON is assembled from the UTF-8 bytes, so the names stand in the file unescaped.
        writeConfig(host, "{\"types\":[\"" + twenty.toUtf8() + "\",\"" + twentyOne.toUtf8() + "\"]}");
        auto screen = openScreen(host);
        QCOMPARE(tagTexts(*screen), (QStringList{twenty, twenty + u"..."_s}));
        // Labels come back in tag order, matching the two types as written.
        const QList<QLabel *> labels = screen->findChildren<QLabel *>(u"typeTagText"_s);
        QCOMPARE(labels.at(0)->toolTip(), QString());
        QCOMPARE(labels.at(1)->toolTip(), twentyOne);
    }

    void savingWritesTheFileAndPutsTheListInForce()
    {
        TestHost host;
        writeConfig(host, R"({"types":["默认"]})");
        auto screen = openScreen(host);
        addType(*screen, u"户口本"_s);
        removeType(*screen, u"默认"_s);
        QSignalSpy changed(&host.scanTypes, &ScanImageTypesStore::scanImageTypiesChanged);
        // Saving writes the edited list and shows the success toast; the store takes the new list
        // in later, so its list is polled with QTRY_COMPARE.
        save(host, *screen);
        QCOMPARE(host.toastTexts(), QStringList{u"保存成功"_s});
        QCOMPARE(readConfig(host), QByteArray(R"({"types":["户口本"]})"));
        QTRY_COMPARE(host.scanTypes.scanImageTypies(), QStringList{u"户口本"_s});
    }

    void anEmptyListIsSavedButTheListInForceStays()
    {
        TestHost host;
        writeConfig(host, R"({"types":["默认"]})");
        auto screen = openScreen(host);
        // Removing the only type leaves an empty list to save.
        removeType(*screen, u"默认"_s);
        QSignalSpy reloaded(&host.scanTypes, &ScanImageTypesStore::reloadFinished);
        save(host, *screen);
        QCOMPARE(host.toastTexts(), QStringList{u"保存成功"_s});
        QCOMPARE(readConfig(host), QByteArray(R"({"types":[]})"));
        // Waiting for reloadFinished makes sure the store has read the empty file; an empty list
        // from disk leaves the earlier list in force.
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(host.scanTypes.scanImageTypies(), QStringList{u"默认"_s});
    }

    void savingRefusesATypeThatIsNoFolderName_data()
    {
        QTest::addColumn<QString>("type");
        // Each row is a name that can't serve as one folder name: a path separator of either kind,
        // the parent entry, or a character that some file systems refuse.
        QTest::newRow("slash") << u"户口/本"_s;
        QTest::newRow("backslash") << u"..\\x"_s;
        QTest::newRow("dot dot") << u".."_s;
        QTest::newRow("question mark") << u"哪种?"_s;
    }
    void savingRefusesATypeThatIsNoFolderName()
    {
        QFETCH(QString, type);
        TestHost host;
        writeConfig(host, R"({"types":["默认"]})");
        auto screen = openScreen(host);
        addType(*screen, type);
        save(host, *screen);
        const QStringList toasts = host.toastTexts();
        QCOMPARE(toasts.size(), 1);
        // The failure toast must quote the offending type.
        QVERIFY2(toasts[0].startsWith(u"保存失败："_s) && toasts[0].contains(type) && toasts[0].contains(u"类型"_s),
                 qPrintable(toasts[0]));
        // A refused save writes nothing; the short wait gives any stray reload time to show before
        // the list in force is checked.
        QCOMPARE(readConfig(host), QByteArray(R"({"types":["默认"]})"));
        QTest::qWait(50);
        QCOMPARE(host.scanTypes.scanImageTypies(), QStringList{u"默认"_s});
        // the edits are still there to be corrected
        QVERIFY(screen->editingList().contains(type));
    }

    void aFailedWriteIsReportedAndChangesNothing()
    {
        TestHost host;
        writeConfig(host, R"({"types":["默认"]})");
        auto screen = openScreen(host);
        // the library folder turns into a file: config.json cannot be written any more
        const QString library = recordsLibraryPath(host.resourceDir.path());
        QVERIFY(QDir(library).removeRecursively());
        // The empty file takes the library folder's place.
        QFile blocker(library);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        addType(*screen, u"户口本"_s);
        save(host, *screen);
        const QStringList toasts = host.toastTexts();
        QCOMPARE(toasts.size(), 1);
        // The failure prefix is five characters, so a longer toast must also carry a reason.
        QVERIFY2(toasts[0].startsWith(u"保存失败："_s) && toasts[0].size() > 5, qPrintable(toasts[0]));
        // The list in force keeps the default type because the save failed.
        QCOMPARE(host.scanTypes.scanImageTypies(), QStringList{u"默认"_s});
    }

    // The folder in use is shown whole and read-only; the button hands exactly that folder to
    // the file manager, and a desktop that cannot open it is reported.
    void showsTheDataFolderAndOpensIt()
    {
        TestHost host;
        auto screen = openScreen(host);
        auto *path = screen->findChild<QLineEdit *>(u"dataFolderPath"_s);
        QVERIFY(path);
        // The field shows the resource folder with native separators.
        QCOMPARE(path->text(), QDir::toNativeSeparators(host.resourceDir.path()));
        QVERIFY(path->isReadOnly());
        auto *open = screen->findChild<QPushButton *>(u"openDataFolder"_s);
        QVERIFY(open);
        QCOMPARE(open->text(), u"打开文件夹"_s);

        QTest::mouseClick(open, Qt::LeftButton);
        // The fake desktop records the folder in Qt's separators, not in the form the field
        // displays.
        QCOMPARE(host.desktop.openedFolders, QStringList{host.resourceDir.path()});
        QVERIFY(host.toastTexts().isEmpty());

        // Once failure is set the fake reports that reason; the attempt is still recorded, and the
        // toast joins the failure prefix to the reason as given.
        host.desktop.failure = u"系统中没有可以打开文件夹的程序"_s;
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(host.desktop.openedFolders.size(), 2);
        QCOMPARE(host.toastTexts(), QStringList{u"打开失败：系统中没有可以打开文件夹的程序"_s});
    }
};

QTEST_MAIN(RecordsSettingScreenTest)
#include "RecordsSettingScreenTest.moc"
