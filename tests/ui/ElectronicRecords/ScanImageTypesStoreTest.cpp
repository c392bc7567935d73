/*
 * Checks ScanImageTypesStore's list in force against config.json files written into temporary
 * folders. reloadScanImageTypies finishes later and announces it through reloadFinished, so tests
 * wait on that signal before reading the list, while reloadScanImageTypiesNow has updated the list
 * by the time it returns. scanImageTypiesChanged must fire only when the list really differs. A
 * file with an empty list leaves the current list alone, and a damaged file is rewritten with the
 * default type without changing the list in that reload.
 */
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/ScanImageTypesStore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using tolvane::ScanImageTypesStore;

namespace {

// Creates the library folder first, since config.json is written inside it.
void writeConfig(const QString &resourceDir, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(tolvane::recordsLibraryPath(resourceDir)));
    QFile f(tolvane::recordsConfigPath(resourceDir));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An empty result means the file could not be opened.
QByteArray readConfig(const QString &resourceDir)
{
    QFile f(tolvane::recordsConfigPath(resourceDir));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QStringList defaultTypes = {QStringLiteral("默认")};

} // namespace

class ScanImageTypesStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithTheDefaultType()
    {
        ScanImageTypesStore store;
        QCOMPARE(store.scanImageTypies(), defaultTypes);
    }

    void reloadPutsTheFileTypesInForceLater()
    {
        QTemporaryDir dir;
        writeConfig(dir.path(), R"({"types":["户口本","身份证"]})");
        ScanImageTypesStore store;
        QSignalSpy changed(&store, &ScanImageTypesStore::scanImageTypiesChanged);
        QSignalSpy finished(&store, &ScanImageTypesStore::reloadFinished);

        store.reloadScanImageTypies(dir.path());
        // no caller waits: right after the call the list is still the old one
        QCOMPARE(store.scanImageTypies(), defaultTypes);
        QTRY_COMPARE(finished.size(), 1);
        const QStringList expected = {QStringLiteral("户口本"), QStringLiteral("身份证")};
        QCOMPARE(store.scanImageTypies(), expected);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toStringList(), expected);

        // the same list again is no change
        store.reloadScanImageTypies(dir.path());
        QTRY_COMPARE(finished.size(), 2);
        // The second reload reads the same two types, so changed stays at one.
        QCOMPARE(changed.size(), 1);
    }

    void anEmptyListKeepsTheListInForceAndTheFile()
    {
        QTemporaryDir dir;
        writeConfig(dir.path(), R"({"types":[]})");
        ScanImageTypesStore store;
        store.setScanImageTypies({QStringLiteral("甲")});
        QSignalSpy changed(&store, &ScanImageTypesStore::scanImageTypiesChanged);
        QSignalSpy finished(&store, &ScanImageTypesStore::reloadFinished);
        store.reloadScanImageTypies(dir.path());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(store.scanImageTypies(), QStringList{QStringLiteral("甲")});
        QCOMPARE(changed.size(), 0);
        // The file with the empty list is left untouched, not repaired.
        QCOMPARE(readConfig(dir.path()), QByteArray(R"({"types":[]})"));
    }

    void aDamagedFileIsRepairedAndReadAtTheNextReload()
    {
        QTemporaryDir dir;
        // The bytes ahead of the JSON make the store treat the file as damaged.
        writeConfig(dir.path(), "\xEF\xBB\xBF{\"types\":[\"a\"]}");
        ScanImageTypesStore store;
        store.setScanImageTypies({QStringLiteral("甲")});
        QSignalSpy finished(&store, &ScanImageTypesStore::reloadFinished);

        store.reloadScanImageTypies(dir.path());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(store.scanImageTypies(), QStringList{QStringLiteral("甲")});
        // The repaired file is written, but the list in force is not taken from it in the same
        // reload.
        QCOMPARE(readConfig(dir.path()), QStringLiteral(R"({"types":["默认"]})").toUtf8());

        store.reloadScanImageTypiesNow(dir.path());
        QCOMPARE(store.scanImageTypies(), defaultTypes);
    }

    void overlappingReloadsEndWithTheFile()
    {
        QTemporaryDir dir;
        writeConfig(dir.path(), R"({"types":["乙"]})");
        ScanImageTypesStore store;
        QSignalSpy finished(&store, &ScanImageTypesStore::reloadFinished);
        // Five reloads start before any of them finishes; each must report its end, and the final
        // list must match the file.
        for (int i = 0; i < 5; ++i)
            store.reloadScanImageTypies(dir.path());
        QTRY_COMPARE(finished.size(), 5);
        QCOMPARE(store.scanImageTypies(), QStringList{QStringLiteral("乙")});
    }

    void settingTheSameListSignalsNothing()
    {
        ScanImageTypesStore store;
        QSignalSpy changed(&store, &ScanImageTypesStore::scanImageTypiesChanged);
        // Setting a list equal to the default one already held emits nothing.
        store.setScanImageTypies(defaultTypes);
        QCOMPARE(changed.size(), 0);
        store.setScanImageTypies({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(ScanImageTypesStoreTest)
#include "ScanImageTypesStoreTest.moc"
