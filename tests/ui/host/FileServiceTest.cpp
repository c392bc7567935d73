// The host's file operations: path rules, their fixed error texts, and the behaviour the
// screens rely on (append creates, write replaces, recursive listing, rename replaces).
#include "host/FileService.h"
#include "host/QtHostServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;
using namespace Qt::StringLiterals;

// Every slot shares m_dir, which lives as long as the test object, so files left by earlier slots
// stay; each slot uses file and folder names no other slot touches. The a.txt append check, for
// example, would see leftover bytes otherwise.
class FileServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Absolute path inside the temporary folder. It is used to check results with plain Qt calls
    // that bypass FileService, and to hand absolute paths to calls made with BaseDir::None.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // An unreadable file yields the "<missing>" marker instead of empty bytes, so a failed
        // comparison shows why.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // resourceBase chooses BaseDir::Resource, where the path is taken under the service's folder,
    // or BaseDir::None for the absolute row. The first row ends up inside the folder and is still
    // refused, so the refusal depends on a ".." component being present, not on where the path
    // lands. The backslash row shows that "\" counts as a separator too.
    void parentComponentIsRefusedWithTheFixedText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("resourceBase");
        QTest::newRow("relative, stays inside the resource folder") << u"a/../b.txt"_s << true;
        QTest::newRow("leading ..") << u"../outside.txt"_s << true;
        QTest::newRow("absolute with ..") << u"/tmp/x/../y"_s << false;
        QTest::newRow("backslashes") << u"a\\..\\b.txt"_s << true;
    }
    void parentComponentIsRefusedWithTheFixedText()
    {
        QFETCH(QString, path);
        QFETCH(bool, resourceBase);
        FileService files(m_dir.path());
        const BaseDir base = resourceBase ? BaseDir::Resource : BaseDir::None;
        // The text is compared exactly, and the same text must come from read, write and rename
        // alike.
        const QString expected = u"cannot traverse directory, rewrite the path without the use of `../`"_s;
        auto read = files.readFile(path, base);
        QVERIFY(!read);
        QCOMPARE(read.error().message, expected);
        auto write = files.writeFile(path, "x", base);
        QVERIFY(!write);
        QCOMPARE(write.error().message, expected);
        // The target holds no "..", so this text can only come from the source path.
        auto rename = files.renameFile(path, m_dir.filePath(u"ok.txt"_s), base);
        QVERIFY(!rename);
        QCOMPARE(rename.error().message, expected);
        // A path refused is bad input, not a failing disk.
        QCOMPARE(read.error().kind, ErrorKind::Input);
        QCOMPARE(write.error().kind, ErrorKind::Input);
        QCOMPARE(rename.error().kind, ErrorKind::Input);
    }

    // Called without a base, a relative name is refused, and the message ends with the path
    // exactly as given.
    void relativePathWithoutBaseIsOutOfScope()
    {
        FileService files(m_dir.path());
        auto read = files.readFile(u"plain.txt"_s);
        QVERIFY(!read);
        QCOMPARE(read.error().message, u"path not allowed on the configured scope: plain.txt"_s);
    }

    void writeReplacesAndAppendCreatesOrExtends()
    {
        FileService files(m_dir.path());
        // The first content is longer than the second, so the comparison proves the file was
        // truncated. An overwrite in place would leave bytes after "second".
        QVERIFY(files.writeFile(u"w.txt"_s, "first, long content", BaseDir::Resource));
        QVERIFY(files.writeFile(u"w.txt"_s, "second", BaseDir::Resource));
        QCOMPARE(contents(path(u"w.txt"_s)), QByteArray("second"));

        // The fourth argument asks for append. a.txt does not exist yet, so the first call creates
        // it with "one"; the second adds "+two" to give "one+two".
        QVERIFY(files.writeFile(path(u"a.txt"_s), "one", BaseDir::None, true));
        QCOMPARE(contents(path(u"a.txt"_s)), QByteArray("one"));
        QVERIFY(files.writeFile(path(u"a.txt"_s), "+two", BaseDir::None, true));
        QCOMPARE(contents(path(u"a.txt"_s)), QByteArray("one+two"));
    }

    void readTextFileRefusesInvalidUtf8()
    {
        FileService files(m_dir.path());
        QVERIFY(files.writeFile(u"good.txt"_s, u"姓名"_s.toUtf8(), BaseDir::Resource));
        // The length is passed because the literal holds a NUL byte. The three bytes are not valid
        // UTF-8, so readTextFile below must refuse them as Input.
        QVERIFY(files.writeFile(u"bad.txt"_s, QByteArray("\xff\xfe\x00", 3), BaseDir::Resource));
        QCOMPARE(*files.readTextFile(u"good.txt"_s, BaseDir::Resource), u"姓名"_s);
        const auto bad = files.readTextFile(u"bad.txt"_s, BaseDir::Resource);
        QVERIFY(!bad);
        QCOMPARE(bad.error().kind, ErrorKind::Input);
        // A missing file is a disk-side failure (Io), unlike the refused paths above, and its
        // message names the file.
        auto missing = files.readFile(u"missing.txt"_s, BaseDir::Resource);
        QVERIFY(!missing);
        QVERIFY(missing.error().message.contains(u"missing.txt"_s));
        QCOMPARE(missing.error().kind, ErrorKind::Io);
        // writeFile does not create missing parent folders; the failure is Io, not Input.
        const auto unwritable = files.writeFile(path(u"no/such/folder/x.txt"_s), "x", BaseDir::None);
        QVERIFY(!unwritable);
        QCOMPARE(unwritable.error().kind, ErrorKind::Io);
    }

    void recursiveListingNestsChildren()
    {
        FileService files(m_dir.path());
        // With recursive set, all three levels are created in one call.
        QVERIFY(files.createDir(u"tree/sub/deeper"_s, BaseDir::Resource, true));
        QVERIFY(files.writeFile(u"tree/top.txt"_s, "t", BaseDir::Resource));
        QVERIFY(files.writeFile(u"tree/sub/inner.txt"_s, "i", BaseDir::Resource));

        // A flat listing holds only tree's direct entries, top.txt and sub, so inner.txt and
        // deeper are not counted.
        auto flat = files.readDir(u"tree"_s, BaseDir::Resource, false);
        QVERIFY(flat);
        QCOMPARE(flat->size(), 2);

        auto listing = files.readDir(u"tree"_s, BaseDir::Resource, true);
        QVERIFY(listing);
        // No listing order is relied on: the QMap sorts the top-level names and subNames is sorted
        // below.
        QMap<QString, DirEntry> byName;
        for (const DirEntry &e : *listing)
            byName.insert(e.name, e);
        QCOMPARE(byName.keys(), (QList<QString>{u"sub"_s, u"top.txt"_s}));
        // Files carry no children; only folders do in a recursive listing.
        QVERIFY(!byName[u"top.txt"_s].children.has_value());
        QVERIFY(byName[u"top.txt"_s].path.endsWith(u"top.txt"_s));
        // value() throws if sub has no children, which would fail the test.
        const QList<DirEntry> sub = byName[u"sub"_s].children.value();
        QStringList subNames;
        for (const DirEntry &e : sub)
            subNames << e.name;
        subNames.sort();
        QCOMPARE(subNames, (QStringList{u"deeper"_s, u"inner.txt"_s}));
    }

    void createDirWithoutRecursiveFailsOnExistingOrMissingParent()
    {
        FileService files(m_dir.path());
        QVERIFY(files.createDir(u"once"_s, BaseDir::Resource, false));
        // Without recursive, an existing folder is an error, but with recursive it is accepted.
        QVERIFY(!files.createDir(u"once"_s, BaseDir::Resource, false));
        QVERIFY(files.createDir(u"once"_s, BaseDir::Resource, true));
        // Without recursive, a missing parent folder also makes the call fail.
        QVERIFY(!files.createDir(u"nope/child"_s, BaseDir::Resource, false));
    }

    void renameReplacesAnExistingTargetAndMovesAcrossFolders()
    {
        FileService files(m_dir.path());
        QVERIFY(files.createDir(u"from"_s, BaseDir::Resource, true));
        QVERIFY(files.createDir(u"to"_s, BaseDir::Resource, true));
        QVERIFY(files.writeFile(u"from/scan.png"_s, "new", BaseDir::Resource));
        QVERIFY(files.writeFile(u"to/scan.png"_s, "old", BaseDir::Resource));
        // The target already holds "old"; the rename must replace it with the source's "new".
        QVERIFY(files.renameFile(u"from/scan.png"_s, u"to/scan.png"_s, BaseDir::Resource));
        QCOMPARE(contents(path(u"to/scan.png"_s)), QByteArray("new"));
        QVERIFY(!*files.exists(u"from/scan.png"_s, BaseDir::Resource));
        // No file with the .tolvane-old suffix may remain beside the replaced target.
        QVERIFY(!QFile::exists(path(u"to/scan.png.tolvane-old"_s)));

        // A missing source makes the rename fail.
        auto missing = files.renameFile(u"from/none.png"_s, u"to/none.png"_s, BaseDir::Resource);
        QVERIFY(!missing);
    }

    void renameOntoAFolderFailsAndChangesNothing()
    {
        FileService files(m_dir.path());
        QVERIFY(files.writeFile(u"scan.png"_s, "page", BaseDir::Resource));
        QVERIFY(files.createDir(u"folder"_s, BaseDir::Resource, true));
        QVERIFY(files.writeFile(u"folder/inside.txt"_s, "kept", BaseDir::Resource));
        // The symbolic link to the folder is a second kind of folder target.
        QVERIFY(QFile::link(path(u"folder"_s), path(u"link"_s)));

        for (const QString &target : {u"folder"_s, u"link"_s}) {
            const Result<void> moved = files.renameFile(u"scan.png"_s, target, BaseDir::Resource);
            // Each target is named in the failure output so a failing case can be told apart.
            QVERIFY2(!moved, qPrintable(target));
            QVERIFY(!moved.error().message.isEmpty());
        }
        // After both refused renames, the source, the folder, its content and the link are all
        // unchanged.
        QCOMPARE(contents(path(u"scan.png"_s)), QByteArray("page"));
        QVERIFY(QFileInfo(path(u"folder"_s)).isDir());
        QCOMPARE(contents(path(u"folder/inside.txt"_s)), QByteArray("kept"));
        QVERIFY(QFileInfo(path(u"link"_s)).isSymLink());
        // QDir::Hidden also counts dot-files when searching for .tolvane-old leftovers.
        QVERIFY(QDir(m_dir.path()).entryList({u"*.tolvane-old"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
        QVERIFY(QDir(path(u"folder"_s)).entryList({u"*.tolvane-old"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void saveDialogsStartInTheDocumentsThenTheLastFolderUsed()
    {
        QtDialogService dialogs;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // An empty Documents location would make the comparisons below meaningless.
        QVERIFY(!documents.isEmpty());
        // Until a folder is remembered, the suggested name is joined onto Documents.
        QCOMPARE(dialogs.saveStartPath(u"表格备注.xlsx"_s), QDir(documents).filePath(u"表格备注.xlsx"_s));

        dialogs.remember(m_dir.filePath(u"out/结果.xlsx"_s)); // a folder that does not exist
        QCOMPARE(dialogs.startFolder(), documents);
        // Only once the folder exists does remembering the same file move the start folder to it.
        // The next suggested name is then joined there.
        QVERIFY(QDir(m_dir.path()).mkpath(u"out"_s));
        dialogs.remember(m_dir.filePath(u"out/结果.xlsx"_s));
        QCOMPARE(dialogs.startFolder(), m_dir.filePath(u"out"_s));
        QCOMPARE(dialogs.saveStartPath(u"投票统计.xlsx"_s), m_dir.filePath(u"out/投票统计.xlsx"_s));
    }

    void removeFileAndExists()
    {
        FileService files(m_dir.path());
        QVERIFY(files.writeFile(u"gone.txt"_s, "x", BaseDir::Resource));
        QVERIFY(*files.exists(u"gone.txt"_s, BaseDir::Resource));
        QVERIFY(files.removeFile(u"gone.txt"_s, BaseDir::Resource));
        QVERIFY(!*files.exists(u"gone.txt"_s, BaseDir::Resource));
        // Removing a file that is already gone fails.
        QVERIFY(!files.removeFile(u"gone.txt"_s, BaseDir::Resource));
    }

    void pathHelpers()
    {
        FileService files(m_dir.path());
        // A relative path is joined onto the service's folder and given native separators.
        QCOMPARE(files.resolvePath(u"electronic-records"_s),
                 QDir::toNativeSeparators(m_dir.path() + u"/electronic-records"_s));
        QCOMPARE(FileService::join({u"a"_s, u"b"_s, u"c.png"_s}), QDir::toNativeSeparators(u"a/b/c.png"_s));
        // The trailing slash of "/root/" is not doubled when joining.
        QCOMPARE(FileService::join({u"/root/"_s, u"x"_s}), QDir::toNativeSeparators(u"/root/x"_s));
    }
};

QTEST_GUILESS_MAIN(FileServiceTest)
#include "FileServiceTest.moc"
