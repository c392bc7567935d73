// The scan categorizer end to end: the waiting list and its delayed refresh, showing a scan,
// filing (with the overwrite question and the checks of the typed names), deleting, the type list
// and owner suggestions, the resizable panel, and text recognition against a stand-in service or
// through the built-in engine.
#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsSearch.h"
#include "ElectronicRecords/ScanImageTypesStore.h"
#include "ElectronicRecords/screens/CategorizerScreen.h"
#include "ui/ConfirmBubble.h"
#include "ElectronicRecords/screens/ImageViewer.h"
#include "ElectronicRecords/screens/OcrTextLayer.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "ui/SuggestBox.h"
#include "support/FakeOcrServer.h"
#include "support/FakeRecognizer.h"
#include "support/Fakes.h"
#include "app/ToolTable.h"
#include "frame/MainWindow.h"
#include "support/ScreenDriver.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;
using Mode = FakeOcrServer::Mode;

namespace {

// Each fixture gets its own TestHost resource directory, and the inbox and library paths are
// derived from it.
struct Fixture {
    TestHost host;
    QString inbox = scanInboxPath(host.resourceDir.path());
    QString library = recordsLibraryPath(host.resourceDir.path());

    // Only the library is created here, so the inbox exists only after a scan is put into it. The
    // missing-inbox test relies on this.
    Fixture() { QDir().mkpath(library); }
    QString inboxFile(const QString &name) const { return inbox + u'/' + name; }
    void putScan(const QString &name, const QByteArray &bytes) { writeFile(inboxFile(name), bytes); }

    // A screen that has listed the inbox and shown its first scan.
    std::unique_ptr<CategorizerScreen> open()
    {
        auto screen = std::make_unique<CategorizerScreen>(host.services);
        // The spies are attached before show() so that signals from the first listing are not
        // missed.
        QSignalSpy refreshed(screen.get(), &CategorizerScreen::waitingScansRefreshed);
        QSignalSpy owners(screen.get(), &CategorizerScreen::ownersLoaded);
        screen->resize(1000, 700);
        screen->show();
        // A timeout here only warns. The test carries on, and its own checks then report what is
        // missing.
        if (!QTest::qWaitFor([&] { return refreshed.size() > 0 && owners.size() > 0; }, 5000))
            qWarning("the screen did not list the inbox");
        if (!QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000))
            qWarning("the first scan was not shown");
        // Returned only after the inbox is listed, the owners are loaded and the first scan has
        // finished loading, so tests can read the form at once.
        return screen;
    }
};

template <typename T>
T *child(QWidget *screen, const QString &name)
{
    T *w = screen->findChild<T *>(name);
    // qFatal ends the whole test run when a named child is missing, instead of letting a null
    // pointer be dereferenced.
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

void fillForm(CategorizerScreen &screen, const QString &fileName, const QString &owner, const QString &type)
{
    child<QLineEdit>(&screen, u"fileName"_s)->setText(fileName);
    child<SuggestBox>(&screen, u"owner"_s)->setText(owner);
    auto *types = child<QComboBox>(&screen, u"type"_s);
    // findText returns -1 for an empty or unknown type. Setting index -1 clears the choice, and
    // the "all empty" row relies on this.
    types->setCurrentIndex(types->findText(type));
}

QStringList fieldMessages(CategorizerScreen &screen)
{
    QStringList out;
    for (QLabel *label : screen.findChildren<QLabel *>(u"fieldMessage"_s))
        out << (label->isVisibleTo(&screen) ? label->text() : QString());
    return out;
}

void waitShown(CategorizerScreen &screen)
{
    // A failed QTRY_VERIFY here leaves only this helper, as with QVERIFY.
    QTRY_VERIFY(!screen.isLoading());
}

QStringList comboItems(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

ConfirmBubble *openDeleteBubble(CategorizerScreen &screen)
{
    QTest::mouseClick(child<QPushButton>(&screen, u"deleteScan"_s), Qt::LeftButton);
    // Bubbles from earlier clicks may still exist as hidden children, so only a visible one is
    // taken. Null is returned when none is visible.
    for (ConfirmBubble *b : screen.findChildren<ConfirmBubble *>())
        if (b->isVisible())
            return b;
    return nullptr;
}

// A picture whose left half is red and right half blue.
QByteArray halvesPng(int width, int height)
{
    // The whole image is filled blue first, then the left width/2 columns are painted red. With a
    // width of 300, columns 0 to 149 are red.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The colour the viewer draws at a point given as fractions of the picture's rectangle.
QColor drawnAt(ImageViewer *viewer, qreal fx, qreal fy)
{
    const QRectF r = viewer->pictureRect();
    const QImage shot = viewer->grab().toImage();
    // The grab is in widget coordinates, so the fractions are applied to pictureRect. This keeps
    // samples on the picture at any zoom, turn or flip.
    return shot.pixelColor(QPointF(r.left() + fx * r.width(), r.top() + fy * r.height()).toPoint());
}

bool isReddish(const QColor &c)
{
    // The thresholds leave room for smoothing while still telling red from blue.
    return c.red() > 150 && c.blue() < 100;
}
bool isBluish(const QColor &c)
{
    return c.blue() > 150 && c.red() < 100;
}

quint16 closedPort()
{
    // Port 0 lets the system choose a free port. Once the server is closed nothing listens there,
    // so the client's check finds no service.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Checks "文本识别" and waits until the service check has ended.
void switchRecognitionOn(CategorizerScreen &screen)
{
    // The spy is attached before the click. Its first signal marks the end of the service check,
    // not the reading of the page.
    QSignalSpy finished(&screen, &CategorizerScreen::recognitionFinished);
    auto *box = child<QCheckBox>(&screen, u"recognition"_s);
    QTest::mouseClick(box, Qt::LeftButton);
    // unchecked and disabled while the service is asked
    QVERIFY(!box->isChecked());
    QVERIFY(!box->isEnabled());
    QVERIFY(finished.wait(10000));
    QVERIFY(box->isEnabled());
}

} // namespace

class CategorizerScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsThePageImagesDirectlyInTheInboxAndShowsTheFirst()
    {
        Fixture f;
        f.putScan(u"扫描2.jpg"_s, pngBytes(20, 10, Qt::red));
        f.putScan(u"扫描10.JPG"_s, pngBytes(20, 10, Qt::green));
        f.putScan(u"扫描1.png"_s, pngBytes(40, 30, Qt::blue));
        // A non-image file and a scan in a subfolder are put in so that both can be shown to stay
        // off the list.
        f.putScan(u"notes.txt"_s, "text");
        f.putScan(u"sub/扫描3.jpg"_s, pngBytes(20, 10, Qt::red));
        auto screen = f.open();
        // Natural order puts 扫描10 after 扫描2, and the upper-case JPG extension is still taken as an
        // image.
        const QStringList expected{u"扫描1.png"_s, u"扫描2.jpg"_s, u"扫描10.JPG"_s};
        QCOMPARE(screen->waitingScans(), expected);
        QCOMPARE(comboItems(child<QComboBox>(screen.get(), u"waitingScans"_s)), expected);
        QCOMPARE(child<QLabel>(screen.get(), u"waitingCount"_s)->text(), u"待处理图片：3"_s);
        QCOMPARE(screen->selectedScan(), u"扫描1.png"_s);
        QCOMPARE(screen->naturalSize(), QSize(40, 30));
        QCOMPARE(screen->extension(), u"png"_s);
        QVERIFY(child<QPushButton>(screen.get(), u"reloadScan"_s)->isEnabled());
        QVERIFY(child<QLineEdit>(screen.get(), u"fileName"_s)->isEnabled());

        // picking another entry shows it, its extension with its letter case
        auto *scans = child<QComboBox>(screen.get(), u"waitingScans"_s);
        scans->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would emit it.
        Q_EMIT scans->activated(2);
        waitShown(*screen);
        QCOMPARE(screen->selectedScan(), u"扫描10.JPG"_s);
        QCOMPARE(screen->extension(), u"JPG"_s);
        QCOMPARE(screen->naturalSize(), QSize(20, 10));
    }

    void aMissingInboxShowsNothingAndDisablesTheActions()
    {
        Fixture f;
        auto screen = f.open();
        QVERIFY(screen->waitingScans().isEmpty());
        QCOMPARE(child<QLabel>(screen.get(), u"waitingCount"_s)->text(), u"待处理图片：0"_s);
        // The missing inbox is pointed out, and the empty picture area says why it is empty.
        auto *hint = child<QLabel>(screen.get(), u"inboxHint"_s);
        QVERIFY(hint->isVisible());
        // The hint names the file-watcher folder that the inbox is derived from.
        QVERIFY(hint->text().contains(u"file-watcher"_s));
        const QImage empty = child<QWidget>(screen.get(), u"scanImage"_s)->grab().toImage();
        bool hasText = false;
        // The empty picture area counts as showing text if any pixel differs from the top-left
        // one.
        for (int y = 0; y < empty.height() && !hasText; ++y) {
            for (int x = 0; x < empty.width() && !hasText; ++x)
                hasText = empty.pixelColor(x, y) != empty.pixelColor(0, 0);
        }
        QVERIFY(hasText);
        QVERIFY(screen->selectedScan().isEmpty());
        for (const QString &name : {u"reloadScan"_s, u"deleteScan"_s, u"fileScan"_s})
            QVERIFY2(!child<QPushButton>(screen.get(), name)->isEnabled(), qPrintable(name));
        QVERIFY(!child<QLineEdit>(screen.get(), u"fileName"_s)->isEnabled());
        QVERIFY(f.host.toastTexts().isEmpty());
    }

    void aBurstOfEventsGivesOneRefreshHalfASecondAfterTheLast()
    {
        Fixture f;
        f.putScan(u"a.jpg"_s, pngBytes(10, 10, Qt::red));
        auto screen = f.open();
        QSignalSpy refreshed(screen.get(), &CategorizerScreen::waitingScansRefreshed);
        f.putScan(u"b.jpg"_s, pngBytes(10, 10, Qt::red));
        QElapsedTimer clock;
        clock.start();
        qint64 lastEvent = 0;
        for (int i = 0; i < 10; ++i) {
            // Ten events are sent 20 ms apart, and the time of the last one is recorded.
            lastEvent = clock.elapsed();
            f.host.events.emitEvent(u"file-change-event"_s, u"create %1"_s.arg(i));
            QTest::qWait(20);
        }
        // None of the events refreshes the list by itself while the burst lasts. A refresh is only
        // pending.
        QCOMPARE(refreshed.size(), 0);
        QVERIFY(screen->refreshPending());
        QVERIFY(refreshed.wait(3000));
        // The single refresh comes at least refreshDelayMsecs after the last event. The further
        // 700 ms wait shows no second refresh follows.
        QVERIFY2(clock.elapsed() - lastEvent >= CategorizerScreen::refreshDelayMsecs,
                 qPrintable(QString::number(clock.elapsed() - lastEvent)));
        QCOMPARE(screen->waitingScans(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
        QTest::qWait(700);
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(screen->selectedScan(), u"a.jpg"_s); // the selection stays while it is there
    }

    void filingMovesTheScanAndKeepsOwnerAndType()
    {
        Fixture f;
        const QByteArray bytes = pngBytes(30, 20, Qt::green);
        f.putScan(u"扫描10.JPG"_s, bytes);
        f.putScan(u"扫描11.jpg"_s, pngBytes(30, 20, Qt::red));
        auto screen = f.open();
        QCOMPARE(screen->selectedScan(), u"扫描10.JPG"_s);
        fillForm(*screen, u"户口本第1页"_s, u"张三"_s, u"默认"_s);
        QTest::mouseClick(child<QPushButton>(screen.get(), u"fileScan"_s), Qt::LeftButton);

        QCOMPARE(f.host.toastTexts(), QStringList{u"归类成功"_s});
        // The page goes to library/owner/type/name, keeping the scan's own extension with its
        // letter case.
        QCOMPARE(readFile(f.library + u"/张三/默认/户口本第1页.JPG"_s), bytes);
        QVERIFY(!QFile::exists(f.inboxFile(u"扫描10.JPG"_s)));
        QVERIFY(f.host.dialogs.confirmTexts.isEmpty());
        // After filing, the file name is cleared while the owner and type stay for the next page.
        QVERIFY(screen->selectedScan().isEmpty());
        QVERIFY(child<QLineEdit>(screen.get(), u"fileName"_s)->text().isEmpty());
        QCOMPARE(child<SuggestBox>(screen.get(), u"owner"_s)->text(), u"张三"_s);
        QCOMPARE(screen->chosenType(), u"默认"_s);
        QVERIFY(fieldMessages(*screen).join(QString()).isEmpty());

        // the inbox events refresh the list, which selects the first waiting scan
        f.host.events.emitEvent(u"file-change-event"_s, u"remove"_s);
        QTRY_COMPARE(screen->selectedScan(), u"扫描11.jpg"_s);
        QCOMPARE(screen->waitingScans(), QStringList{u"扫描11.jpg"_s});
    }

    void filingOntoAnExistingNameAsksFirst_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void filingOntoAnExistingNameAsksFirst()
    {
        QFETCH(bool, overwrite);
        Fixture f;
        const QByteArray oldPage = pngBytes(10, 10, Qt::red);
        const QByteArray newPage = pngBytes(12, 12, Qt::blue);
        writeFile(f.library + u"/张三/默认/第1页.png"_s, oldPage);
        f.putScan(u"scan.png"_s, newPage);
        auto screen = f.open();
        fillForm(*screen, u"第1页"_s, u"张三"_s, u"默认"_s);
        // The queued answer decides the overwrite question. The question is asked in both rows.
        f.host.dialogs.confirmAnswers.enqueue(overwrite);
        QTest::mouseClick(child<QPushButton>(screen.get(), u"fileScan"_s), Qt::LeftButton);

        QCOMPARE(f.host.dialogs.confirmTexts, QStringList{u"文件名已存在，是否要覆盖"_s});
        if (overwrite) {
            QCOMPARE(f.host.toastTexts(), QStringList{u"归类成功"_s});
            QCOMPARE(readFile(f.library + u"/张三/默认/第1页.png"_s), newPage);
            QVERIFY(!QFile::exists(f.inboxFile(u"scan.png"_s)));
        } else {
            QVERIFY(f.host.toastTexts().isEmpty());
            QCOMPARE(readFile(f.library + u"/张三/默认/第1页.png"_s), oldPage);
            QCOMPARE(readFile(f.inboxFile(u"scan.png"_s)), newPage);
            // A cancelled overwrite leaves both files, the selection and the typed name as they
            // were.
            QCOMPARE(screen->selectedScan(), u"scan.png"_s);
            QCOMPARE(child<QLineEdit>(screen.get(), u"fileName"_s)->text(), u"第1页"_s);
        }
    }

    void namesAreCheckedUnderTheirFields_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("type");
        // "*" accepts any non-empty message, because only the fact of refusal is checked for those
        // names.
        QTest::addColumn<QStringList>("messages"); // per field; "*" = any refusal
        QTest::newRow("all empty") << QString() << QString() << QString()
                                   << QStringList{u"请输入文件名！"_s, u"请输入所属者！"_s, u"请选择类型"_s};
        QTest::newRow("file name with a slash")
            << u"a/b"_s << u"张三"_s << u"默认"_s << QStringList{u"*"_s, QString(), QString()};
        // ".." as owner would place the page above the library.
        QTest::newRow("owner climbing out")
            << u"第1页"_s << u".."_s << u"默认"_s << QStringList{QString(), u"*"_s, QString()};
        QTest::newRow("owner with a backslash")
            << u"第1页"_s << u"..\\..\\x"_s << u"默认"_s << QStringList{QString(), u"*"_s, QString()};
        // CON is a reserved Windows device name, so it is refused as a file name.
        QTest::newRow("device name") << u"CON"_s << u"张三"_s << u"默认"_s << QStringList{u"*"_s, QString(), QString()};
        QTest::newRow("windows character")
            << u"第1页?"_s << u"张*三"_s << u"默认"_s << QStringList{u"*"_s, u"*"_s, QString()};
    }
    void namesAreCheckedUnderTheirFields()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, owner);
        QFETCH(QString, type);
        QFETCH(QStringList, messages);
        Fixture f;
        const QByteArray bytes = pngBytes(10, 10, Qt::red);
        f.putScan(u"scan.png"_s, bytes);
        auto screen = f.open();
        fillForm(*screen, fileName, owner, type);
        QTest::mouseClick(child<QPushButton>(screen.get(), u"fileScan"_s), Qt::LeftButton);

        const QStringList shown = fieldMessages(*screen);
        // Exactly three message labels exist, one each for file name, owner and type.
        QCOMPARE(shown.size(), 3);
        for (int i = 0; i < 3; ++i) {
            if (messages[i] == u"*")
                QVERIFY2(!shown[i].isEmpty(), qPrintable(u"field %1"_s.arg(i)));
            else
                QCOMPARE(shown[i], messages[i]);
        }
        // nothing moved, nothing created
        QVERIFY(f.host.toastTexts().isEmpty());
        QCOMPARE(readFile(f.inboxFile(u"scan.png"_s)), bytes);
        QCOMPARE(QDir(f.library).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        // Only the two folders derived from the resource dir exist. A refused owner such as
        // "..\\..\\x" therefore created nothing outside the library.
        QCOMPARE(QDir(f.host.resourceDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{u"electronic-records"_s, u"file-watcher"_s}));

        // correcting a field takes its message away
        child<QLineEdit>(screen.get(), u"fileName"_s)->setText(u"第2页"_s);
        QCOMPARE(fieldMessages(*screen).at(0), QString());
    }

    void deletingAsksInABubble()
    {
        Fixture f;
        f.putScan(u"a.png"_s, pngBytes(10, 10, Qt::red));
        f.putScan(u"b.png"_s, pngBytes(10, 10, Qt::red));
        auto screen = f.open();
        ConfirmBubble *bubble = openDeleteBubble(*screen);
        QVERIFY(bubble);
        // The bubble must carry an icon label and the question text.
        QVERIFY(bubble->findChild<QLabel *>(u"confirmIcon"_s));
        bool asked = false;
        for (QLabel *l : bubble->findChildren<QLabel *>())
            asked = asked || l->text() == u"确定要删除此图片吗？"_s;
        QVERIFY(asked);
        // Cancelling deletes nothing and shows no toast.
        QTest::mouseClick(bubble->cancelButton(), Qt::LeftButton);
        QVERIFY(QFile::exists(f.inboxFile(u"a.png"_s)));
        QVERIFY(f.host.toastTexts().isEmpty());

        bubble = openDeleteBubble(*screen);
        QVERIFY(bubble);
        QTest::mouseClick(bubble->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.host.toastTexts(), QStringList{u"删除成功"_s});
        QVERIFY(!QFile::exists(f.inboxFile(u"a.png"_s)));
        // Deleting triggers a refresh, and the next waiting scan becomes the selection.
        QTRY_COMPARE(screen->waitingScans(), QStringList{u"b.png"_s});
        QTRY_COMPARE(screen->selectedScan(), u"b.png"_s);
    }

    void deletingAScanThatVanishedSaysSoAndRefreshes()
    {
        Fixture f;
        f.putScan(u"a.png"_s, pngBytes(10, 10, Qt::red));
        f.putScan(u"b.png"_s, pngBytes(10, 10, Qt::red));
        auto screen = f.open();
        // The file is removed behind the screen's back while it is still listed and selected.
        QVERIFY(QFile::remove(f.inboxFile(u"a.png"_s))); // another program took it
        ConfirmBubble *bubble = openDeleteBubble(*screen);
        QVERIFY(bubble);
        QSignalSpy refreshed(screen.get(), &CategorizerScreen::waitingScansRefreshed);
        QTest::mouseClick(bubble->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.host.toastTexts(), QStringList{u"当前文件已不存在"_s});
        QVERIFY(refreshed.wait(1000)); // at once, not after the delay
        QCOMPARE(screen->waitingScans(), QStringList{u"b.png"_s});
    }

    void aFailedMoveIsReportedAndChangesNothing()
    {
        Fixture f;
        const QByteArray bytes = pngBytes(10, 10, Qt::red);
        f.putScan(u"scan.png"_s, bytes);
        // a folder of the page's name sits where the page would go
        QVERIFY(QDir().mkpath(f.library + u"/张三/默认/第1页.png"_s));
        auto screen = f.open();
        fillForm(*screen, u"第1页"_s, u"张三"_s, u"默认"_s);
        QTest::mouseClick(child<QPushButton>(screen.get(), u"fileScan"_s), Qt::LeftButton);
        const QStringList toasts = f.host.toastTexts();
        QCOMPARE(toasts.size(), 1);
        // The prefix "归类失败：" is five characters, so a size above 5 shows a reason follows it.
        QVERIFY2(toasts[0].startsWith(u"归类失败："_s) && toasts[0].size() > 5, qPrintable(toasts[0]));
        QCOMPARE(readFile(f.inboxFile(u"scan.png"_s)), bytes);
        // After the failure the scan, its selection and the typed name all stay.
        QCOMPARE(screen->selectedScan(), u"scan.png"_s);
        QCOMPARE(child<QLineEdit>(screen.get(), u"fileName"_s)->text(), u"第1页"_s);
    }

    void theTypeListFollowsTheScanTypesAtOnce()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(10, 10, Qt::red));
        auto screen = f.open();
        auto *types = child<QComboBox>(screen.get(), u"type"_s);
        QCOMPARE(comboItems(types), QStringList{u"默认"_s});
        // The combo follows the store as soon as the types are set, with no waiting.
        f.host.scanTypes.setScanImageTypies({u"户口本"_s, u"身份证"_s, u"默认"_s});
        QCOMPARE(comboItems(types), (QStringList{u"户口本"_s, u"身份证"_s, u"默认"_s}));
        types->setCurrentIndex(1);
        QCOMPARE(screen->chosenType(), u"身份证"_s);
        f.host.scanTypes.setScanImageTypies({u"户口本"_s, u"身份证"_s});
        // A chosen type stays chosen while it is still offered, and is cleared once it is removed.
        QCOMPARE(screen->chosenType(), u"身份证"_s); // still offered: kept
        f.host.scanTypes.setScanImageTypies({u"户口本"_s});
        QCOMPARE(screen->chosenType(), QString()); // no longer offered
        QCOMPARE(types->currentText(), QString());

        // typing a name that is no entry does not choose it
        types->setEditText(u"别的"_s);
        Q_EMIT types->lineEdit()->editingFinished();
        QCOMPARE(screen->chosenType(), QString());
        types->setEditText(u"户口本"_s);
        Q_EMIT types->lineEdit()->editingFinished();
        QCOMPARE(screen->chosenType(), u"户口本"_s);
    }

    void ownersAreSuggestedBySearchKey()
    {
        Fixture f;
        for (const QString &owner : {u"张三"_s, u"李四"_s, u"张三丰"_s, u"王五"_s})
            QVERIFY(QDir().mkpath(f.library + u'/' + owner));
        // A file in the library, even one whose name fits the key, is not an owner; only folders
        // are.
        writeFile(f.library + u"/config.json"_s, R"({"types":["默认"]})");
        writeFile(f.library + u"/zs.txt"_s, "not an owner");
        auto screen = f.open();
        auto *owner = child<SuggestBox>(screen.get(), u"owner"_s);
        // The text is set and textEdited emitted, as typing would do, and the suggested values are
        // returned.
        const auto suggest = [&](const QString &typed) {
            owner->setText(typed);
            Q_EMIT owner->textEdited(typed);
            QStringList values;
            for (const SuggestBox::Option &o : owner->suggestions())
                values << o.value;
            return values;
        };
        // "zs" matches both 张三 and 张三丰, and "wang" matches 王五. Upper-case "ZS" matches nothing,
        // and an empty text suggests nothing.
        QCOMPARE(suggest(u"zs"_s), (QStringList{u"张三"_s, u"张三丰"_s}));
        QCOMPARE(suggest(u"ZS"_s), QStringList());
        QCOMPARE(suggest(u"wang"_s), QStringList{u"王五"_s});
        QCOMPARE(suggest(u"config"_s), QStringList());
        QCOMPARE(suggest(QString()), QStringList());
    }

    void theFilingPanelKeepsToItsShareOfANarrowPage()
    {
        TestHost host;
        MainWindow window(host.frame, tolvaneTools());
        QVERIFY(showActive(window, {600, 600}));
        // The welcome route is made active first, then the categorizer route is jumped to, so the
        // screen is built inside the main window.
        host.manage.getActive(u"/"_s, u"欢迎"_s);
        host.manage.jump(u"/ElectronicRecords/categorizer"_s, u"档案归类"_s);
        auto *screen = qobject_cast<CategorizerScreen *>(window.currentScreen());
        QVERIFY(screen);
        QCoreApplication::processEvents();
        // The screen's page is the scroll area two parents up.
        auto *page = qobject_cast<QScrollArea *>(screen->parentWidget()->parentWidget());
        QVERIFY(page);
        // In a 600-wide window the stored width stays initialPanelWidth while only the shown width
        // shrinks to minPanelWidth. No horizontal scroll bar appears.
        QCOMPARE(screen->panelWidth(), CategorizerScreen::initialPanelWidth);
        QTRY_COMPARE(screen->shownPanelWidth(), CategorizerScreen::minPanelWidth);
        QVERIFY(!page->horizontalScrollBar()->isVisible());
        auto *inbox = child<QWidget>(screen, u"inboxPanel"_s);
        QVERIFY(inbox->width() >= CategorizerScreen::minPanelWidth);
        // The inbox panel keeps at least the least width and ends left of the filing panel, so the
        // two do not overlap.
        QVERIFY(inbox->geometry().right() < child<QWidget>(screen, u"filingPanel"_s)->geometry().left());

        window.resize(1280, 800);
        // A wider window brings the shown width back to the stored one.
        QTRY_COMPARE(screen->shownPanelWidth(), CategorizerScreen::initialPanelWidth);
        QVERIFY(!page->horizontalScrollBar()->isVisible());
    }

    void aPortraitScanFitsTheColumnsHeightAndIsScaledDownSmoothly()
    {
        // A tall page of fine vertical stripes, one dark column in three: scaled down by
        // averaging it turns an even light grey; sampled, it would show stripes again.
        QImage stripes(1800, 2600, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x) {
            // Every third column is black and the other two are white.
            const QRgb colour = x % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, colour);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        stripes.save(&buffer, "PNG");

        Fixture f;
        f.putScan(u"portrait.png"_s, bytes);
        MainWindow window(f.host.frame, tolvaneTools());
        QVERIFY(showActive(window, {1280, 800}));
        f.host.manage.getActive(u"/"_s, u"欢迎"_s);
        f.host.manage.jump(u"/ElectronicRecords/categorizer"_s, u"档案归类"_s);
        auto *screen = qobject_cast<CategorizerScreen *>(window.currentScreen());
        QVERIFY(screen);
        auto *view = child<ScanImageView>(screen, u"scanImage"_s);
        // Waits until the picture is decoded and the screen's loading has ended.
        QTRY_VERIFY(!view->image().isNull() && !screen->isLoading());
        QCoreApplication::processEvents();

        // "刷新图片" and the check boxes stay in view below the picture, without scrolling.
        auto *inbox = child<QScrollArea>(screen, u"inboxPanel"_s);
        // Each control must lie wholly inside the inbox column's viewport.
        for (const QString &name : {u"reloadScan"_s, u"recognition"_s, u"preview"_s}) {
            QWidget *w = child<QWidget>(screen, name);
            const QRect inViewport(w->mapTo(inbox->viewport(), QPoint(0, 0)), w->size());
            QVERIFY2(inbox->viewport()->rect().contains(inViewport), qPrintable(name));
        }
        QVERIFY(!inbox->verticalScrollBar()->isVisible());
        // The picture keeps its proportions: narrower than the column, centred in it.
        const QRect picture = view->pictureRect();
        QVERIFY(picture.width() < view->width());
        // The picture's proportions match 1800:2600 within 2 pixels.
        QVERIFY(qAbs(picture.height() * 1800.0 / 2600.0 - picture.width()) <= 2);
        // The left and right margins differ by at most one pixel, so the picture is centred.
        QVERIFY(qAbs(picture.left() - (view->width() - picture.right() - 1)) <= 1);
        QCOMPARE(view->displayedWidth(), qreal(picture.width()));
        // At less than a third of 1800 columns, each drawn pixel covers more than one full
        // black-white-white period.
        QVERIFY(picture.width() * 3 < 1800);

        // Averaged, each drawn pixel is near the page's mean grey (two thirds light, about
        // 170); sampled, the pixels would be black, white or half and half.
        const QImage drawn = view->grab(picture).toImage();
        double sum = 0;
        double spread = 0;
        for (int x = 0; x < drawn.width(); ++x)
            sum += qGray(drawn.pixel(x, drawn.height() / 2));
        const double mean = sum / drawn.width();
        for (int x = 0; x < drawn.width(); ++x)
            spread += qAbs(qGray(drawn.pixel(x, drawn.height() / 2)) - mean);
        spread /= drawn.width();
        QVERIFY2(qAbs(mean - 170) <= 15 && spread <= 30, qPrintable(u"mean %1, spread %2"_s.arg(mean).arg(spread)));

        // A taller window gives the picture more height; a short one keeps a least height
        // and lets the column scroll.
        window.resize(1280, 1000);
        QTRY_VERIFY(view->pictureRect().height() > picture.height());
        window.resize(1280, 600);
        QTRY_VERIFY(view->pictureRect().height() < picture.height());
        // The picture never drops below minimumPictureHeight, even in a 600-high window.
        QVERIFY(view->pictureRect().height() >= CategorizerScreen::minimumPictureHeight);
    }

    void theFilingPanelIsResizedFromItsLeftEdge()
    {
        Fixture f;
        auto screen = f.open();
        QCOMPARE(screen->panelWidth(), CategorizerScreen::initialPanelWidth);
        auto *edge = child<QWidget>(screen.get(), u"panelEdge"_s);
        // The edge shows the horizontal split cursor.
        QCOMPARE(edge->cursor().shape(), Qt::SplitHCursor);
        const auto at = [&](int fromRight) {
            // Maps a point `fromRight` pixels left of the screen's right edge into the edge's
            // coordinates. The panel width then equals that distance.
            return edge->mapFrom(screen.get(), QPoint(screen->width() - fromRight, 50));
        };
        QTest::mousePress(edge, Qt::LeftButton, {}, QPoint(1, 50));
        QTest::mouseMove(edge, at(300));
        QCOMPARE(screen->panelWidth(), 300);
        // 150 is below the least width and 200 is accepted, so the minimum lies between them.
        QTest::mouseMove(edge, at(150)); // below the least width: ignored
        QCOMPARE(screen->panelWidth(), 300);
        QTest::mouseMove(edge, at(200));
        QCOMPARE(screen->panelWidth(), 200);
        QTest::mouseMove(edge, at(700));
        QCOMPARE(screen->panelWidth(), 700);
        QTest::mouseRelease(edge, Qt::LeftButton, {}, at(700));
        // After release, moving the mouse resizes nothing.
        QTest::mouseMove(edge, at(500)); // the drag has ended
        QCOMPARE(screen->panelWidth(), 700);
    }

    void previewOpensTheFullWindowViewer()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, halvesPng(300, 200));
        auto screen = f.open();
        auto *view = child<ScanImageView>(screen.get(), u"scanImage"_s);
        QSignalSpy opened(view, &ScanImageView::viewerOpened);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        // Clicking the view emits viewerOpened once.
        QCOMPARE(opened.size(), 1);
        ImageViewer *viewer = screen->findChild<ImageViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        // The viewer covers the whole screen.
        QCOMPARE(viewer->geometry(), screen->rect()); // the whole window

        // never smaller than the fitted size
        const QRectF fitted = viewer->pictureRect();
        QVERIFY(fitted.width() <= screen->width() && fitted.height() <= screen->height());
        // Zooming out at the fitted size changes nothing.
        viewer->zoomOut();
        QCOMPARE(viewer->pictureRect(), fitted);
        viewer->zoomIn();
        QVERIFY(viewer->pictureRect().width() > fitted.width());
        viewer->zoomOut();
        viewer->zoomOut();
        // After one zoom in, two zoom outs stop at the fitted size again.
        QCOMPARE(viewer->pictureRect(), fitted);

        // what is drawn follows the turns and flips
        QVERIFY(isReddish(drawnAt(viewer, 0.1, 0.5)));
        QVERIFY(isBluish(drawnAt(viewer, 0.9, 0.5)));
        viewer->flipHorizontally();
        QVERIFY(isBluish(drawnAt(viewer, 0.1, 0.5)));
        viewer->flipHorizontally();
        viewer->rotateRight(); // a quarter turn clockwise: the left half goes to the top
        QCOMPARE(viewer->quarterTurns(), 1);
        // After a quarter turn, the drawn rectangle's width-to-height ratio becomes 200:300.
        QVERIFY(qAbs(viewer->pictureRect().width() / viewer->pictureRect().height() - 200.0 / 300.0) < 0.01);
        QVERIFY(isReddish(drawnAt(viewer, 0.5, 0.1)));
        viewer->flipVertically();
        QVERIFY(isBluish(drawnAt(viewer, 0.5, 0.1)));
        viewer->rotateLeft();
        viewer->rotateLeft();
        // From one quarter turn, two left turns count down to 3, so the count wraps within 0 to 3.
        QCOMPARE(viewer->quarterTurns(), 3);

        QTest::keyClick(viewer, Qt::Key_Escape);
        // Escape closes the viewer and it is deleted, so findChild no longer finds one.
        QTRY_VERIFY(!screen->findChild<ImageViewer *>());

        // with preview off the picture is only shown
        QTest::mouseClick(child<QCheckBox>(screen.get(), u"preview"_s), Qt::LeftButton);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        // With preview unticked, the click emits no second viewerOpened and opens no viewer.
        QCOMPARE(opened.size(), 1);
        QVERIFY(!screen->findChild<ImageViewer *>());
    }

    void recognitionLaysTheTextOverTheScan()
    {
        Fixture f;
        const QByteArray bytes = pngBytes(400, 300, Qt::white);
        f.putScan(u"scan.png"_s, bytes);
        FakeOcrServer server;
        QVERIFY(server.start());
        // Three boxes: the third field is the text that follows each block, so the second and
        // third blocks end a line.
        server.ocrAnswers = {{Mode::Json,
                              FakeOcrServer::boxesAnswer({{QRect(10, 20, 100, 20), u"姓名"_s, QString()},
                                                          {QRect(120, 20, 60, 20), u"张三"_s, u"\n"_s},
                                                          {QRect(10, 60, 90, 30), u"户口本"_s, u"\n"_s}})}};
        auto screen = f.open();
        screen->ocrClient()->setPort(server.port());
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        switchRecognitionOn(*screen);
        QVERIFY(child<QCheckBox>(screen.get(), u"recognition"_s)->isChecked());
        QVERIFY(screen->recognitionOn());
        QCOMPARE(f.host.toastTexts(), QStringList{u"文本识别开启成功"_s});
        QTRY_COMPARE(screen->textBoxes().size(), 3);

        // what the service was asked
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(server.requests[0].method, QByteArray("GET"));
        QCOMPARE(server.requests[0].path, QByteArray("/api/ocr/get_options"));
        QCOMPARE(server.requests[0].contentType, QByteArray("application/json"));
        QCOMPARE(server.requests[1].method, QByteArray("POST"));
        QCOMPARE(server.requests[1].contentType, QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(server.requests[1].body).object();
        QCOMPARE(body.value(u"base64").toString().toLatin1(), bytes.toBase64());

        // the layer lies over the image at its scale
        auto *view = child<ScanImageView>(screen.get(), u"scanImage"_s);
        OcrTextLayer *layer = view->textLayer();
        QVERIFY(layer->isVisible());
        // The layer's scale is the drawn width over the scan's natural width of 400.
        const qreal scale = view->displayedWidth() / 400.0;
        QVERIFY(qFuzzyCompare(screen->layerScale(), scale));
        QVERIFY(qFuzzyCompare(layer->scale(), scale));
        QCOMPARE(layer->blocks()[0].rect, QRectF(10 * scale, 20 * scale, 100 * scale, 20 * scale));
        // The font size is three quarters of the box height; for the 30-pixel box that is 22.5
        // times the scale.
        QVERIFY(qFuzzyCompare(layer->blocks()[2].fontPixelSize, 0.75 * 30 * scale));

        // selecting and copying keeps the lines
        QMenu *menu = layer->createContextMenu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), u"复制"_s);
        // Copy is offered but disabled while nothing is selected.
        QVERIFY(!menu->actions()[0]->isEnabled());
        delete menu;
        layer->selectAll();
        // Each block's following text joins the blocks, giving 姓名 and 张三 directly together with a
        // line break before 户口本. The last block's following text is left off.
        QCOMPARE(layer->selectedText(), u"姓名张三\n户口本"_s);
        menu = layer->createContextMenu();
        QVERIFY(menu->actions()[0]->isEnabled());
        menu->actions()[0]->trigger();
        delete menu;
        QCOMPARE(f.host.clipboard.content, std::optional<QString>(u"姓名张三\n户口本"_s));

        // dragging over the text selects part of it
        const QPoint from = layer->pointOf({1, 0}).toPoint() + QPoint(1, 0);
        const QPoint to = layer->pointOf({2, 2}).toPoint() + QPoint(1, 0);
        QTest::mousePress(layer, Qt::LeftButton, {}, from);
        QTest::mouseMove(layer, to);
        QTest::mouseRelease(layer, Qt::LeftButton, {}, to);
        QCOMPARE(layer->selectedText(), u"张三\n户口"_s);

        // the scale follows the column's width
        screen->setPanelWidth(600);
        QTRY_VERIFY(view->displayedWidth() < scale * 400.0 - 100);
        QVERIFY(qFuzzyCompare(layer->scale(), view->displayedWidth() / 400.0));
        QCOMPARE(layer->blocks()[0].rect.width(), 100 * layer->scale());

        // switching it off hides the text and asks nothing
        const qsizetype asked = server.requests.size();
        QTest::mouseClick(child<QCheckBox>(screen.get(), u"recognition"_s), Qt::LeftButton);
        QVERIFY(!screen->recognitionOn());
        QVERIFY(screen->textBoxes().isEmpty());
        QVERIFY(!layer->isVisible());
        // After switching off, a short wait shows no further requests reach the server.
        QTest::qWait(100);
        QCOMPARE(server.requests.size(), asked);
    }

    void withoutServiceAndEngineRecognitionStaysOff()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        auto screen = f.open();
        screen->ocrClient()->setPort(closedPort());
        switchRecognitionOn(*screen);
        QVERIFY(!screen->recognitionOn());
        QCOMPARE(screen->ocrEngine(), CategorizerScreen::OcrEngine::None);
        QVERIFY(!child<QCheckBox>(screen.get(), u"recognition"_s)->isChecked());
        // The built-in engine is loaded once and finds its data missing, so nothing is recognised.
        QCOMPARE(f.host.recognizer->loads(), 1);
        QCOMPARE(f.host.recognizer->recognitions(), 0);
        const QList<ShownMessage> &toasts = f.host.messages.toasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0].kind, MessageKind::Error);
        // the service's advice, and what the built-in engine is missing
        QCOMPARE(toasts[0].text,
                 u"文本识别失败！请开启Umi-OCR并且启用HTTP服务（"_s + FakeRecognizer::missingDataText() + u"）"_s);
        QCOMPARE(toasts[0].links.size(), 2);
        QCOMPARE(toasts[0].links[0].text, u"下载地址1："_s + ocrDownloadAddress1());
        QCOMPARE(toasts[0].links[0].url, ocrDownloadAddress1());
        QCOMPARE(toasts[0].links[1].text, u"下载地址2："_s + ocrDownloadAddress2());
        QCOMPARE(toasts[0].links[1].url, ocrDownloadAddress2());
    }

    void aCheckAnswerThatIsNoJsonCountsAsNoService_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("not json") << int(Mode::NotJson);
        QTest::newRow("error status") << int(Mode::Status500);
    }
    void aCheckAnswerThatIsNoJsonCountsAsNoService()
    {
        QFETCH(int, mode);
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        FakeOcrServer server;
        QVERIFY(server.start());
        // The options answer fails the check, so the service counts as absent. No recognition is
        // asked for, and the same two-link toast is shown.
        server.optionsAnswer = {Mode(mode), {}};
        auto screen = f.open();
        screen->ocrClient()->setPort(server.port());
        switchRecognitionOn(*screen);
        QVERIFY(!screen->recognitionOn());
        QCOMPARE(f.host.messages.toasts().size(), 1);
        QCOMPARE(f.host.messages.toasts()[0].links.size(), 2);
        QCOMPARE(server.recognitionRequests(), 0);
    }

    void aFailedRecognitionSwitchesItOff_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("not json") << int(Mode::NotJson);
        QTest::newRow("error status") << int(Mode::Status500);
        QTest::newRow("no answer within the time-out") << int(Mode::Stall);
    }
    void aFailedRecognitionSwitchesItOff()
    {
        QFETCH(int, mode);
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        FakeOcrServer server;
        QVERIFY(server.start());
        server.ocrAnswers = {{Mode(mode), {}}};
        auto screen = f.open();
        screen->ocrClient()->setPort(server.port());
        // The 300 ms timeout makes the stalled answer fail quickly.
        screen->ocrClient()->setTimeout(300);
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        switchRecognitionOn(*screen);
        // The service check passed, so recognition is on until the page's recognition fails.
        QVERIFY(screen->recognitionOn());
        QVERIFY(finished.wait(5000)); // the recognition itself
        QVERIFY(!screen->recognitionOn());
        QVERIFY(!child<QCheckBox>(screen.get(), u"recognition"_s)->isChecked());
        QVERIFY(screen->textBoxes().isEmpty());
        const QList<ShownMessage> &toasts = f.host.messages.toasts();
        QCOMPARE(toasts.size(), 2);
        // The second toast is the failure text, with no download links, and recognition is
        // switched off again.
        QCOMPARE(toasts[1].text, CategorizerScreen::ocrFailureText());
        QVERIFY(toasts[1].links.isEmpty());
    }

    void anAnswerWithAnotherCodeShowsItsMessage()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        FakeOcrServer server;
        QVERIFY(server.start());
        // A code other than success with a message in data is shown as an error toast.
        server.ocrAnswers = {{Mode::Json, R"({"code":101,"data":"未识别到文字"})"}};
        auto screen = f.open();
        screen->ocrClient()->setPort(server.port());
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        switchRecognitionOn(*screen);
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.host.toastTexts(), (QStringList{u"文本识别开启成功"_s, u"未识别到文字"_s}));
        QCOMPARE(f.host.messages.toasts()[1].kind, MessageKind::Error);
        QVERIFY(screen->recognitionOn()); // still on for the next scan
        QVERIFY(screen->textBoxes().isEmpty());
    }

    void aLateAnswerForAnotherScanIsIgnored()
    {
        Fixture f;
        f.putScan(u"a.png"_s, pngBytes(40, 30, Qt::white));
        f.putScan(u"b.png"_s, pngBytes(50, 30, Qt::white));
        FakeOcrServer server;
        QVERIFY(server.start());
        // The server holds each recognition answer until releaseHeld(), and hands the queued
        // answers out in request order.
        server.holdRecognition = true;
        // a.png is answered with text, b.png with "no text": a wrongly applied answer shows
        server.ocrAnswers = {{Mode::Json, FakeOcrServer::boxesAnswer({{QRect(1, 1, 20, 10), u"旧"_s, QString()}})},
                             {Mode::Json, R"({"code":101,"data":"没有文字"})"}};
        auto screen = f.open();
        screen->ocrClient()->setPort(server.port());
        switchRecognitionOn(*screen);
        QTRY_COMPARE(server.recognitionRequests(), 1);

        auto *scans = child<QComboBox>(screen.get(), u"waitingScans"_s);
        // Choosing b.png while a.png's answer is held starts a second request.
        Q_EMIT scans->activated(1);
        QTRY_COMPARE(server.recognitionRequests(), 2);
        QCOMPARE(screen->selectedScan(), u"b.png"_s);
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        server.releaseHeld();
        // Both recognitions finish. Only b.png's "no text" answer applies, so the text from
        // a.png's answer never appears.
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(screen->textBoxes().isEmpty());
        QCOMPARE(f.host.toastTexts(), (QStringList{u"文本识别开启成功"_s, u"没有文字"_s}));
        QVERIFY(screen->recognitionOn());
    }

    void withoutServiceTheBuiltInEngineReadsTheScan()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(400, 300, Qt::white));
        // An empty missing-text makes the built-in engine usable.
        f.host.recognizer->setMissing(QString());
        // Each box gives two corner points, its text, its following text and a score.
        f.host.recognizer->setBoxes({{QPointF(10, 20), QPointF(110, 40), u"姓名：张三"_s, u" "_s, 0.9},
                                     {QPointF(150, 20), QPointF(210, 40), u"性别：男"_s, u"\n"_s, 0.8}});
        auto screen = f.open();
        screen->ocrClient()->setPort(closedPort());
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        switchRecognitionOn(*screen);
        QVERIFY(screen->recognitionOn());
        QCOMPARE(screen->ocrEngine(), CategorizerScreen::OcrEngine::BuiltIn);
        QVERIFY(child<QCheckBox>(screen.get(), u"recognition"_s)->isChecked());
        QCOMPARE(f.host.toastTexts(), QStringList{u"文本识别开启成功（内置识别）"_s});
        QTRY_COMPARE(screen->textBoxes().size(), 2);
        // The engine is asked for the scan at its natural size of 400×300.
        QCOMPARE(f.host.recognizer->askedSizes(), QList<QSize>{QSize(400, 300)});
        // the text layer shows the engine's boxes as it shows the service's
        OcrTextLayer *layer = child<ScanImageView>(screen.get(), u"scanImage"_s)->textLayer();
        QVERIFY(layer->isVisible());
        layer->selectAll();
        QCOMPARE(layer->selectedText(), u"姓名：张三\n性别：男"_s);

        // the picture read again goes to the same engine, loaded once
        QTest::mouseClick(child<QPushButton>(screen.get(), u"reloadScan"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.recognizer->recognitions(), 2);
        // Reloading recognises the page again without loading the engine a second time.
        QCOMPARE(f.host.recognizer->loads(), 1);
    }

    void theServiceIsPreferredAndAskedAgainAtEachSwitch()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        f.host.recognizer->setMissing(QString());
        auto screen = f.open();
        // not answering: the built-in engine
        screen->ocrClient()->setPort(closedPort());
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        switchRecognitionOn(*screen);
        QCOMPARE(screen->ocrEngine(), CategorizerScreen::OcrEngine::BuiltIn);
        // Two finishes: the switch-on check, then the page read by the built-in engine.
        QTRY_COMPARE(finished.size(), 2); // switched on, then the page read
        QCOMPARE(f.host.recognizer->recognitions(), 1);
        QTest::mouseClick(child<QCheckBox>(screen.get(), u"recognition"_s), Qt::LeftButton);
        // Unticking resets the engine to None, so the next switch asks the service again.
        QCOMPARE(screen->ocrEngine(), CategorizerScreen::OcrEngine::None);

        // the service has started meanwhile: it is used, exactly as without the engine
        FakeOcrServer server;
        QVERIFY(server.start());
        server.ocrAnswers = {{Mode::Json, FakeOcrServer::boxesAnswer({{QRect(1, 2, 30, 10), u"服务"_s, u"\n"_s}})}};
        screen->ocrClient()->setPort(server.port());
        switchRecognitionOn(*screen);
        QCOMPARE(screen->ocrEngine(), CategorizerScreen::OcrEngine::Service);
        QTRY_COMPARE(screen->textBoxes().size(), 1);
        QCOMPARE(screen->textBoxes()[0].text, u"服务"_s);
        QCOMPARE(server.recognitionRequests(), 1);
        // The service is used and the built-in engine's count stays at its earlier single
        // recognition.
        QCOMPARE(f.host.recognizer->recognitions(), 1);
        QCOMPARE(f.host.toastTexts(), (QStringList{u"文本识别开启成功（内置识别）"_s, u"文本识别开启成功"_s}));
    }

    void aNewerScanDropsTheEnginesEarlierAnswer()
    {
        Fixture f;
        f.putScan(u"a.png"_s, pngBytes(40, 30, Qt::white));
        f.putScan(u"b.png"_s, pngBytes(50, 30, Qt::white));
        f.host.recognizer->setMissing(QString());
        f.host.recognizer->setBoxes({{QPointF(1, 1), QPointF(20, 10), u"文字"_s, u"\n"_s, 1}});
        // The engine holds each job until release().
        f.host.recognizer->hold();
        auto screen = f.open();
        screen->ocrClient()->setPort(closedPort());
        switchRecognitionOn(*screen);
        QTRY_COMPARE(f.host.recognizer->recognitions(), 1);

        auto *scans = child<QComboBox>(screen.get(), u"waitingScans"_s);
        Q_EMIT scans->activated(1);
        QTRY_COMPARE(f.host.recognizer->recognitions(), 2);
        QCOMPARE(screen->selectedScan(), u"b.png"_s);
        // the job for a.png learns that its answer is no longer wanted and stops
        QTRY_COMPARE(f.host.recognizer->cancelledSeen(), 1);
        QVERIFY(screen->textBoxes().isEmpty());
        QSignalSpy finished(screen.get(), &CategorizerScreen::recognitionFinished);
        f.host.recognizer->release();
        QVERIFY(finished.wait(5000));
        // Only b.png's answer is applied, after release.
        QCOMPARE(screen->textBoxes().size(), 1);
        QCOMPARE(f.host.recognizer->askedSizes(), (QList<QSize>{QSize(40, 30), QSize(50, 30)}));
        // no failure was shown for the dropped answer
        QCOMPARE(f.host.toastTexts(), QStringList{u"文本识别开启成功（内置识别）"_s});
    }

    void anOwnerNamedOnThePageIsOfferedFirst()
    {
        Fixture f;
        for (const QString &owner : {u"张三"_s, u"李四"_s, u"王五"_s})
            QVERIFY(QDir().mkpath(f.library + u'/' + owner));
        f.putScan(u"scan.png"_s, pngBytes(400, 300, Qt::white));
        f.host.recognizer->setMissing(QString());
        // The recognised line contains 张三, one of the owner folders.
        f.host.recognizer->setBoxes({{QPointF(10, 20), QPointF(110, 40), u"户主姓名：张三"_s, u"\n"_s, 0.9}});
        auto screen = f.open();
        screen->ocrClient()->setPort(closedPort());
        switchRecognitionOn(*screen);
        QTRY_COMPARE(screen->pageOwners(), QStringList{u"张三"_s});

        auto *owner = child<SuggestBox>(screen.get(), u"owner"_s);
        const auto values = [&] {
            QStringList out;
            for (const SuggestBox::Option &o : owner->suggestions())
                out << o.value;
            return out;
        };
        // entering the empty box offers the page's owner; the user still chooses
        QTest::mouseClick(owner, Qt::LeftButton);
        QTRY_VERIFY(owner->suggestionsVisible());
        QCOMPARE(values(), QStringList{u"张三"_s});
        QVERIFY(owner->text().isEmpty());
        // typing puts it before the other matches
        owner->setText(u"s"_s);
        Q_EMIT owner->textEdited(u"s"_s);
        // Typing "s" puts the page's owner first, ahead of the other match.
        QCOMPARE(values(), (QStringList{u"张三"_s, u"李四"_s}));
        owner->pick(0);
        QCOMPARE(owner->text(), u"张三"_s);

        // another scan: its own text decides
        f.host.recognizer->setBoxes({});
        QTest::mouseClick(child<QPushButton>(screen.get(), u"reloadScan"_s), Qt::LeftButton);
        QTRY_COMPARE(f.host.recognizer->recognitions(), 2);
        // A page with no text leaves no page owners.
        QTRY_VERIFY(screen->pageOwners().isEmpty());
    }

    void reloadingThePictureReadsItAgain()
    {
        Fixture f;
        f.putScan(u"scan.png"_s, pngBytes(40, 30, Qt::white));
        auto screen = f.open();
        child<QLineEdit>(screen.get(), u"fileName"_s)->setText(u"草稿"_s);
        // The file is rewritten with a new size under the same name.
        writeFile(f.inboxFile(u"scan.png"_s), pngBytes(80, 20, Qt::white)); // the scanner rewrote it
        QSignalSpy shown(screen.get(), &CategorizerScreen::scanShown);
        QTest::mouseClick(child<QPushButton>(screen.get(), u"reloadScan"_s), Qt::LeftButton);
        QVERIFY(screen->isLoading());
        // While the picture loads, the form is disabled.
        QVERIFY(!child<QLineEdit>(screen.get(), u"fileName"_s)->isEnabled());
        QVERIFY(shown.wait(5000));
        QCOMPARE(screen->naturalSize(), QSize(80, 20));
        // The reload shows the new size and clears the draft file name.
        QVERIFY(child<QLineEdit>(screen.get(), u"fileName"_s)->text().isEmpty());
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed for the Q_OBJECT class declared in
// this file.
QTEST_MAIN(CategorizerScreenTest)
#include "CategorizerScreenTest.moc"
