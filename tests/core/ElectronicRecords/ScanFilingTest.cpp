#include "ElectronicRecords/ScanFiling.h"
#include "core/ElectronicRecords/RecordsFixture.h"

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;
using tolvane::testing::ResourceFolder;

namespace {

class ScanFiling : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scan's extension is upper-case on purpose: the filed page must keep "JPG" exactly,
        // which the later tests on case depend on.
        res.put(u"file-watcher/扫描10.JPG"_s, "new scan");
        res.put(u"electronic-records/config.json"_s, R"({"types":["默认"]})");
    }
    FilingRequest request(const QString &fileName = u"户口本第1页"_s, const QString &owner = u"张三"_s,
                          const QString &type = u"默认"_s) const
    {
        // The values follow FilingRequest's field order: the inbox scan name, the page name
        // without extension, the owner, then the type. The scan name stays fixed to the file SetUp
        // wrote.
        return {u"扫描10.JPG"_s, fileName, owner, type};
    }
    ResourceFolder res;
};

TEST_F(ScanFiling, MovesTheScanIntoOwnerAndTypeFoldersKeepingItsExtension)
{
    // The last argument is the caller's confirmation to replace. Nothing exists at the target
    // here, so false is enough to file.
    Result<FilingOutcome> filed = fileScan(res.path(), request(), false);
    ASSERT_TRUE(filed) << filed.error().message.toStdString();
    EXPECT_EQ(*filed, FilingOutcome::Filed);
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.JPG"_s), "new scan");
    EXPECT_FALSE(res.exists(u"file-watcher/扫描10.JPG"_s));
    // Folders are listed with a trailing slash. The inbox survives as an empty folder, and only
    // the owner and type folders the move needed were created.
    EXPECT_EQ(res.everything(),
              (QStringList{u"electronic-records/"_s, u"electronic-records/config.json"_s, u"electronic-records/张三/"_s,
                           u"electronic-records/张三/默认/"_s, u"electronic-records/张三/默认/户口本第1页.JPG"_s,
                           u"file-watcher/"_s}));
}

TEST_F(ScanFiling, AnExistingPageIsKeptUntilTheCallerConfirms)
{
    res.put(u"electronic-records/张三/默认/户口本第1页.JPG"_s, "old page");

    // Without confirmation an existing page yields TargetExists, which counts as a success and not
    // an error, and neither file is touched.
    Result<FilingOutcome> asked = fileScan(res.path(), request(), false);
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, FilingOutcome::TargetExists);
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.JPG"_s), "old page");
    EXPECT_EQ(res.read(u"file-watcher/扫描10.JPG"_s), "new scan");

    Result<FilingOutcome> replaced = fileScan(res.path(), request(), true);
    ASSERT_TRUE(replaced) << replaced.error().message.toStdString();
    EXPECT_EQ(*replaced, FilingOutcome::Filed);
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.JPG"_s), "new scan");
    EXPECT_FALSE(res.exists(u"file-watcher/扫描10.JPG"_s));
    // the old page was set aside only for the move and is gone now
    EXPECT_EQ(res.everything().filter(u"张三/默认/"_s),
              (QStringList{u"electronic-records/张三/默认/"_s, u"electronic-records/张三/默认/户口本第1页.JPG"_s}));
}

TEST_F(ScanFiling, ReplacingIsOnlyAboutTheExactName)
{
    // A page whose name differs only in the case of the extension is not the target, so filing
    // goes ahead without confirmation and both files stay side by side.
    res.put(u"electronic-records/张三/默认/户口本第1页.jpg"_s, "other case");
    Result<FilingOutcome> filed = fileScan(res.path(), request(), false);
    ASSERT_TRUE(filed);
    EXPECT_EQ(*filed, FilingOutcome::Filed);
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.jpg"_s), "other case");
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.JPG"_s), "new scan");
}

// One refused request. why is printed with each failure so the failing index can be told apart.
struct RefusedCase {
    const char *why;
    QString fileName;
    QString owner;
    QString type;
};

class ScanFilingRefused : public ScanFiling, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ScanFilingRefused, NothingIsWrittenAndTheScanStays)
{
    const RefusedCase &c = GetParam();
    const QStringList before = res.everything();
    // Confirmation is passed as true so that any refusal must come from the names themselves, not
    // from the existing-page check.
    Result<FilingOutcome> filed = fileScan(res.path(), request(c.fileName, c.owner, c.type), true);
    ASSERT_FALSE(filed) << c.why;
    EXPECT_FALSE(filed.error().message.isEmpty());
    EXPECT_EQ(res.everything(), before) << c.why;
    EXPECT_EQ(res.read(u"file-watcher/扫描10.JPG"_s), "new scan");
    // For the "owner climbs out" case, electronic-records/../../evil.JPG would land one folder
    // above the resource root. This checks that no such file appeared there.
    EXPECT_FALSE(QFileInfo::exists(res.at(u"../evil"_s) + u".JPG"_s));
    // filingTargetPath must refuse exactly what fileScan refuses, so a caller can check a target
    // before filing.
    EXPECT_FALSE(filingTargetPath(res.path(), request(c.fileName, c.owner, c.type))) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Names, ScanFilingRefused,
                         ::testing::Values(RefusedCase{"empty file name", u""_s, u"张三"_s, u"默认"_s},
                                           RefusedCase{"empty owner", u"a"_s, u""_s, u"默认"_s},
                                           RefusedCase{"empty type", u"a"_s, u"张三"_s, u""_s},
                                           RefusedCase{"owner climbs out", u"evil"_s, u".."_s, u".."_s},
                                           RefusedCase{"owner with separators", u"a"_s, u"../.."_s, u"默认"_s},
                                           RefusedCase{"type with a backslash", u"a"_s, u"张三"_s, u"a\\b"_s},
                                           RefusedCase{"file name with a slash", u"../../../evil"_s, u"张三"_s,
                                                       u"默认"_s},
                                           RefusedCase{"file name with a colon", u"a:b"_s, u"张三"_s, u"默认"_s},
                                           RefusedCase{"device name", u"NUL"_s, u"张三"_s, u"默认"_s}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(ScanFiling, AFailedMoveLeavesTheScanInTheInbox)
{
    // a folder already holds the target name
    res.put(u"electronic-records/张三/默认/户口本第1页.JPG/"_s);
    // Even with confirmation, a folder at the target name is not replaced, and both the scan and
    // the folder remain.
    Result<FilingOutcome> ontoFolder = fileScan(res.path(), request(), true);
    ASSERT_FALSE(ontoFolder);
    EXPECT_EQ(res.read(u"file-watcher/扫描10.JPG"_s), "new scan");
    EXPECT_TRUE(QFileInfo(res.at(u"electronic-records/张三/默认/户口本第1页.JPG"_s)).isDir());

    // a file stands where the owner folder would be made
    res.put(u"electronic-records/李四"_s, "not a folder");
    // A plain file named like the owner blocks the folder from being created; the error message
    // must name that owner.
    Result<FilingOutcome> blocked = fileScan(res.path(), request(u"a"_s, u"李四"_s), false);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().message.contains(u"李四"_s)) << blocked.error().message.toStdString();
    EXPECT_EQ(res.read(u"file-watcher/扫描10.JPG"_s), "new scan");
    EXPECT_EQ(res.read(u"electronic-records/李四"_s), "not a folder");
}

#ifdef Q_OS_LINUX
// Marks a folder immutable for as long as it lives, so that nothing can be moved out of it.
// Needs the right to set the attribute (root) and a file system that has it.
class ImmutableFolder {
public:
    // If the open or the flag read fails, set_ stays false and the test using this class skips
    // rather than fails.
    explicit ImmutableFolder(const QString &path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0)
            return;
        // The original flags are kept so the destructor can put them back, letting the temporary
        // folder be removed afterwards.
        flags_ = flags;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder()
    {
        if (set_)
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isSet() const { return set_; }

private:
    int fd_ = -1;
    int flags_ = 0;
    bool set_ = false;
};

// With the inbox immutable the scan cannot leave it. Both a confirmed replacement and a fresh
// filing into the existing owner and type folders must fail. The old page must be back in place
// and no page 3 left behind.
TEST_F(ScanFiling, AMoveTheSystemRefusesLeavesBothFilesInPlace)
{
    res.put(u"electronic-records/张三/默认/户口本第1页.JPG"_s, "old page");
    res.put(u"electronic-records/张三/默认/第2页.JPG"_s, "other page");
    const QStringList before = res.everything();
    {
        // The inner block ends the lock before the final checks and before ResourceFolder cleans
        // up.
        ImmutableFolder locked(res.at(u"file-watcher"_s));
        if (!locked.isSet())
            GTEST_SKIP() << "cannot make a folder immutable here";

        Result<FilingOutcome> replaced = fileScan(res.path(), request(), true);
        ASSERT_FALSE(replaced);
        EXPECT_TRUE(replaced.error().message.contains(u"扫描10.JPG"_s)) << replaced.error().message.toStdString();
        Result<FilingOutcome> fresh = fileScan(res.path(), request(u"第3页"_s), false);
        ASSERT_FALSE(fresh);
    }
    EXPECT_EQ(res.everything(), before);
    EXPECT_EQ(res.read(u"file-watcher/扫描10.JPG"_s), "new scan");
    EXPECT_EQ(res.read(u"electronic-records/张三/默认/户口本第1页.JPG"_s), "old page");
}
#endif

TEST_F(ScanFiling, AVanishedScanFailsWithoutMakingFolders)
{
    ASSERT_TRUE(QFile::remove(res.at(u"file-watcher/扫描10.JPG"_s)));
    const QStringList before = res.everything();
    // Confirmation is given, yet with no scan to move not even the owner and type folders may be
    // created.
    Result<FilingOutcome> filed = fileScan(res.path(), request(), true);
    ASSERT_FALSE(filed);
    EXPECT_EQ(res.everything(), before);
}

TEST_F(ScanFiling, ScanNamesMustBePlainInboxEntries)
{
    // This file sits beside the inbox, where "../secret.jpg" from file-watcher would reach.
    res.put(u"secret.jpg"_s, "outside the inbox");
    for (const QString &name : {u"../secret.jpg"_s, u".."_s, u""_s, u"sub\\x.jpg"_s}) {
        FilingRequest r = request();
        r.scanName = name;
        EXPECT_FALSE(fileScan(res.path(), r, true)) << name.toStdString();
        EXPECT_FALSE(deleteScan(res.path(), name)) << name.toStdString();
        EXPECT_FALSE(waitingScanPath(res.path(), name)) << name.toStdString();
    }
    EXPECT_EQ(res.read(u"secret.jpg"_s), "outside the inbox");
    EXPECT_FALSE(res.exists(u"electronic-records/张三"_s));
}

TEST_F(ScanFiling, DeletesAScanOrSaysItIsGone)
{
    Result<DeleteOutcome> deleted = deleteScan(res.path(), u"扫描10.JPG"_s);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
    EXPECT_FALSE(res.exists(u"file-watcher/扫描10.JPG"_s));

    // Deleting a scan that is no longer there succeeds with AlreadyGone. A folder with an
    // image-like name is refused and kept.
    Result<DeleteOutcome> again = deleteScan(res.path(), u"扫描10.JPG"_s);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, DeleteOutcome::AlreadyGone);

    res.put(u"file-watcher/相册.jpg/"_s);
    EXPECT_FALSE(deleteScan(res.path(), u"相册.jpg"_s));
    EXPECT_TRUE(res.exists(u"file-watcher/相册.jpg"_s));
}

TEST(WaitingScans, ListsImagesDirectlyInTheInboxInNaturalOrder)
{
    ResourceFolder res;
    // Only image files directly in the inbox count: notes.txt and the file in the subfolder are
    // left out. Natural order puts 1, 2, 10 where plain text order would give 1, 10, 2.
    for (const QString &f : {u"扫描2.jpg"_s, u"扫描10.JPG"_s, u"扫描1.png"_s, u"notes.txt"_s, u"子/扫描3.jpg"_s})
        res.put(u"file-watcher/"_s + f);
    Result<QStringList> waiting = listWaitingScans(res.path());
    ASSERT_TRUE(waiting) << waiting.error().message.toStdString();
    EXPECT_EQ(*waiting, (QStringList{u"扫描1.png"_s, u"扫描2.jpg"_s, u"扫描10.JPG"_s}));
}

TEST(WaitingScans, AMissingInboxFails)
{
    ResourceFolder res;
    // Nothing was put into this ResourceFolder, so listing fails instead of giving an empty list.
    EXPECT_FALSE(listWaitingScans(res.path()));
}

TEST(ScanPaths, ExtensionAndLibraryPagePath)
{
    EXPECT_EQ(scanExtension(u"扫描10.JPG"_s), u"JPG"_s);
    // The extension is taken after the last dot only: "a.b.jpeg" gives "jpeg", and a name without
    // a dot gives an empty extension.
    EXPECT_EQ(scanExtension(u"a.b.jpeg"_s), u"jpeg"_s);
    EXPECT_EQ(scanExtension(u"noext"_s), u""_s);

    ResourceFolder res;
    Result<QString> page = libraryPagePath(res.path(), u"张三"_s, u"默认"_s, u"第1页.jpg"_s);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, res.at(u"electronic-records/张三/默认/第1页.jpg"_s));
    EXPECT_FALSE(libraryPagePath(res.path(), u".."_s, u".."_s, u"resource.map.json"_s));
    EXPECT_FALSE(libraryPagePath(res.path(), u"张三"_s, u"默认"_s, u"../../x.jpg"_s));

    // filingTargetPath appends the scan's own extension to the requested page name.
    Result<QString> target = filingTargetPath(res.path(), {u"扫描10.JPG"_s, u"户口本第1页"_s, u"张三"_s, u"默认"_s});
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, res.at(u"electronic-records/张三/默认/户口本第1页.JPG"_s));
}

} // namespace
