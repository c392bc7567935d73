// The drop area keeps only files of its extension (any letter case), only the first when it
// takes a single file, hands them over in order as bytes, and ignores clicks while busy.
#include "ui/FileDropArea.h"
#include "support/Fakes.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

class FileDropAreaTest : public QObject {
    Q_OBJECT

    QString makeFile(TestHost &host, const QString &name, const QByteArray &bytes)
    {
        const QString path = host.resourceDir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void keepsFilesByExtension_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        const QStringList given{u"a.txt"_s, u"b.XLSX"_s, u"c.xlsx"_s, u"d.xlsx.bak"_s};
        QTest::newRow("multiple, in order") << true << given << QStringList{u"b.XLSX"_s, u"c.xlsx"_s};
        QTest::newRow("single keeps the first kept one") << false << given << QStringList{u"b.XLSX"_s};
        QTest::newRow("nothing fits") << true << QStringList{u"x.docx"_s} << QStringList{};
    }
    void keepsFilesByExtension()
    {
        QFETCH(bool, multiple);
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        TestHost host;
        FileDropArea area(host.services, u"点击或拖拽表格文件"_s, u"xlsx"_s, multiple);
        QStringList paths;
        for (const QString &name : given)
            paths << makeFile(host, name, name.toUtf8());
        QSignalSpy loaded(&area, &FileDropArea::fileLoaded);
        area.takeFiles(paths);
        QStringList names;
        for (const QList<QVariant> &call : loaded) {
            names << call[0].toString();
            QCOMPARE(call[1].toByteArray(), call[0].toString().toUtf8());
        }
        QCOMPARE(names, expected);
    }

    void clickOpensThePickerUnlessBusy()
    {
        TestHost host;
        FileDropArea area(host.services, u"点击或拖拽文档文件"_s, u"docx"_s, false);
        area.resize(300, 150);
        host.dialogs.openAnswers.enqueue(makeFile(host, u"模板.docx"_s, "PK"));
        QSignalSpy loaded(&area, &FileDropArea::fileLoaded);
        QTest::mouseClick(&area, Qt::LeftButton);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded[0][0].toString(), u"模板.docx"_s);

        area.setBusy(true);
        host.dialogs.openAnswers.enqueue(makeFile(host, u"other.docx"_s, "PK"));
        QTest::mouseClick(&area, Qt::LeftButton);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(host.dialogs.openAnswers.size(), 1); // the picker was not opened
    }

    void unreadableFileIsReportedAndSkipped()
    {
        TestHost host;
        FileDropArea area(host.services, u"x"_s, u"xlsx"_s, true);
        QSignalSpy loaded(&area, &FileDropArea::fileLoaded);
        area.takeFiles({host.resourceDir.filePath(u"gone.xlsx"_s), makeFile(host, u"ok.xlsx"_s, "1")});
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(host.toastTexts(), QStringList{u"读取文件失败：gone.xlsx"_s});
    }

    // The check mark stays in the top right corner as the area resizes, above what the tool
    // lays over the area, and hidden until the tool shows it.
    void checkMarkKeepsToItsCorner()
    {
        TestHost host;
        QWidget window;
        window.resize(600, 200);
        FileDropArea &area = *new FileDropArea(host.services, u"x"_s, u"xlsx"_s, false, &window);
        area.resize(300, 120);
        window.show();
        QLabel *mark = area.addCheckMark(u"mark"_s);
        auto *cover = new QWidget(&area);
        cover->setGeometry(area.rect());
        cover->show();
        QVERIFY(mark->isHidden());
        QCOMPARE(mark->objectName(), u"mark"_s);
        mark->show(); // as the tool does once it holds a file
        for (const int width : {520, 180, 300}) {
            area.resize(width, 140);
            QCOMPARE(mark->geometry().topRight(), QPoint(width - 11, 10));
            QCOMPARE(area.childAt(mark->geometry().center()), mark);
        }
    }
};

QTEST_MAIN(FileDropAreaTest)
#include "FileDropAreaTest.moc"
