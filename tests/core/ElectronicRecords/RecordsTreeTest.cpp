/*
 * Tests how the library folder is listed into a RecordsIndex. Owners are folders in the library
 * root, types come from the list passed in, and pages are image files in each owner's type folder.
 * The RecordsTree fixture writes below electronic-records in a fresh ResourceFolder and lists that
 * library. Unix-only tests use system calls to build FIFOs, sockets, symlinks and names that are
 * not UTF-8. They check that only real folders and regular files are listed and that undecodable
 * names are counted in SkippedNames.
 */
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"
#include "core/ElectronicRecords/RecordsFixture.h"

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;
using tolvane::testing::ResourceFolder;

namespace {

class RecordsTree : public ::testing::Test {
protected:
    // Paths are relative to the library, so tests give owner/type/file directly.
    void put(const QString &relativeToLibrary, const QByteArray &bytes = "page")
    {
        res.put(u"electronic-records/"_s + relativeToLibrary, bytes);
    }
    Result<RecordsIndex> list(const QStringList &types)
    {
        // Lists the fixture's library without collecting skipped names.
        return listRecordsTree(recordsLibraryPath(res.path()), types);
    }
    ResourceFolder res;
};

TEST_F(RecordsTree, ListsPageImagesInNaturalOrderAndNothingElse)
{
    // Expected order is 1, 2, 10 by number, not by text, and the upper-case .JPG counts. The .txt
    // file, the nested folder with its page, and the folder named like an image are all left out.
    put(u"张三/默认/第2页.jpg"_s);
    put(u"张三/默认/第10页.JPG"_s);
    put(u"张三/默认/第1页.png"_s);
    put(u"张三/默认/说明.txt"_s);
    put(u"张三/默认/旧/"_s);
    put(u"张三/默认/旧/第3页.jpg"_s);
    put(u"张三/默认/相册.jpeg/"_s); // a folder with an image name is not a page

    Result<RecordsIndex> index = list({u"默认"_s});
    ASSERT_TRUE(index) << index.error().message.toStdString();
    ASSERT_EQ(index->size(), 1);
    EXPECT_EQ(index->at(0).name, u"张三"_s);
    ASSERT_EQ(index->at(0).children.size(), 1);
    EXPECT_EQ(index->at(0).children[0].type, u"默认"_s);
    EXPECT_EQ(index->at(0).children[0].files, (QStringList{u"第1页.png"_s, u"第2页.jpg"_s, u"第10页.JPG"_s}));
}

// Every owner gets one entry per type in force, in the order given. A type whose folder is
// missing, such as 新类型, still appears with no pages.
TEST_F(RecordsTree, FollowsTheScanTypesInForceAndTheirOrder)
{
    put(u"张三/默认/a.jpg"_s);
    put(u"张三/其他/b.jpg"_s);
    put(u"张三/散页.jpg"_s); // files directly in an owner folder are not listed
    put(u"李四/"_s);         // an owner without type folders

    Result<RecordsIndex> onlyDefault = list({u"默认"_s});
    ASSERT_TRUE(onlyDefault);
    const RecordsIndex expectedDefault = {
        {u"李四"_s, {{u"默认"_s, {}}}},
        {u"张三"_s, {{u"默认"_s, {u"a.jpg"_s}}}},
    };
    EXPECT_EQ(*onlyDefault, expectedDefault);

    Result<RecordsIndex> both = list({u"其他"_s, u"默认"_s, u"新类型"_s});
    ASSERT_TRUE(both);
    const RecordsIndex expectedBoth = {
        {u"李四"_s, {{u"其他"_s, {}}, {u"默认"_s, {}}, {u"新类型"_s, {}}}},
        {u"张三"_s, {{u"其他"_s, {u"b.jpg"_s}}, {u"默认"_s, {u"a.jpg"_s}}, {u"新类型"_s, {}}}},
    };
    EXPECT_EQ(*both, expectedBoth);
    // hidden types stay on disk
    EXPECT_TRUE(res.exists(u"electronic-records/张三/其他/b.jpg"_s));
}

// Type folders match only by exact name and only when they are directories, so all three near
// misses leave both types empty.
TEST_F(RecordsTree, MatchesTypeFoldersByExactNameAndKind)
{
    put(u"甲/photos/a.jpg"_s);   // letter case differs from the type
    put(u"甲/默认"_s, "a file"); // a file where the type folder would be
    put(u"甲/默认 /b.jpg"_s);    // a trailing space makes another name

    Result<RecordsIndex> index = list({u"Photos"_s, u"默认"_s});
    ASSERT_TRUE(index);
    const RecordsIndex expected = {{u"甲"_s, {{u"Photos"_s, {}}, {u"默认"_s, {}}}}};
    EXPECT_EQ(*index, expected);
}

// Only folders in the library root become owners; config.json and the other files are ignored.
// Owners come in number-aware order, 用户2 before 用户10, and listOwnerNames gives the same names in
// the same order.
TEST_F(RecordsTree, FilesInTheLibraryRootAreNotOwners)
{
    res.put(u"electronic-records/config.json"_s, R"({"types":["默认"]})");
    put(u"说明.txt"_s);
    put(u"封面.jpg"_s);
    put(u"用户10/"_s);
    put(u"用户2/"_s);
    put(u"王五/"_s);

    Result<RecordsIndex> index = list({u"默认"_s});
    ASSERT_TRUE(index);
    QStringList owners;
    for (const OwnerRecords &o : *index)
        owners.append(o.name);
    EXPECT_EQ(owners, (QStringList{u"王五"_s, u"用户2"_s, u"用户10"_s}));

    Result<QStringList> names = listOwnerNames(recordsLibraryPath(res.path()));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, owners);
}

// An existing empty library lists as an empty success. A missing path is an error for both listing
// calls, and the index error names the path.
TEST_F(RecordsTree, AnEmptyLibraryHasNoOwnersAndAMissingOneFails)
{
    res.put(u"electronic-records/"_s);
    Result<RecordsIndex> empty = list({u"默认"_s});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    Result<RecordsIndex> missing = listRecordsTree(res.at(u"nowhere"_s), {u"默认"_s});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.contains(u"nowhere"_s));
    EXPECT_FALSE(listOwnerNames(res.at(u"nowhere"_s)));
}

#ifndef Q_OS_WIN

// Makes a Unix socket file at `path`; false when the system refuses.
bool makeSocket(const QByteArray &path)
{
    // The socket is closed right after bind, but the socket file stays on disk, which is all the
    // test needs.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, supplied by the value-initialised address, so
    // a path of its full size or longer is refused instead of cut short.
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // bind is what creates the socket file at the path.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

TEST_F(RecordsTree, OnlyRealFoldersAreOwnersAndTypesAndOnlyRegularFilesArePages)
{
    ResourceFolder outside;
    outside.put(u"私人/默认/外部.jpg"_s);
    outside.put(u"外部.png"_s);
    put(u"张三/默认/第1页.jpg"_s);
    put(u"李四/"_s);
    // Byte paths for the system calls, encoded the way Qt encodes file names.
    const QByteArray root = QFile::encodeName(recordsLibraryPath(res.path())) + '/';
    const QByteArray pages = root + QFile::encodeName(u"张三/默认/"_s);
    // In the library root: a FIFO, a socket, a dangling link and links to folders outside
    // and inside the library.
    ASSERT_EQ(::mkfifo(QByteArray(root + "管道").constData(), 0600), 0);
    ASSERT_TRUE(makeSocket(root + "sock"));
    ASSERT_EQ(::symlink("/nonexistent/folder", QByteArray(root + "悬空").constData()), 0);
    ASSERT_EQ(::symlink(QByteArray(QFile::encodeName(outside.at(u"私人"_s))).constData(),
                        QByteArray(root + "外链").constData()),
              0);
    ASSERT_EQ(::symlink(QByteArray(root + QFile::encodeName(u"张三"_s)).constData(),
                        QByteArray(root + "张三的链接").constData()),
              0);
    // In an owner folder: a link where a type folder would be.
    put(u"李四/别处/x.jpg"_s);
    ASSERT_EQ(::symlink(QByteArray(root + QFile::encodeName(u"李四/别处"_s)).constData(),
                        QByteArray(root + QFile::encodeName(u"李四/默认"_s)).constData()),
              0);
    // In a type folder: page-named FIFO, socket, links to a file outside and nowhere.
    ASSERT_EQ(::mkfifo(QByteArray(pages + "管道.jpg").constData(), 0600), 0);
    ASSERT_TRUE(makeSocket(pages + "s.png"));
    ASSERT_EQ(::symlink(QByteArray(QFile::encodeName(outside.at(u"外部.png"_s))).constData(),
                        QByteArray(pages + "链接.png").constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent/x.jpg", QByteArray(pages + "悬空.jpg").constData()), 0);

    // None of these entries counts as skipped: their names are valid UTF-8, they just are not
    // folders or regular files.
    SkippedNames skipped;
    Result<RecordsIndex> index = listRecordsTree(recordsLibraryPath(res.path()), {u"默认"_s}, &skipped);
    ASSERT_TRUE(index) << index.error().message.toStdString();
    // 李四 keeps its type with no pages, because the link standing in for 默认 is not followed.
    const RecordsIndex expected = {
        {u"李四"_s, {{u"默认"_s, {}}}},
        {u"张三"_s, {{u"默认"_s, {u"第1页.jpg"_s}}}},
    };
    EXPECT_EQ(*index, expected);
    EXPECT_EQ(skipped.count, 0);
    EXPECT_TRUE(skipped.warning().isEmpty());

    // Links to folders are not owners, even the one pointing at 张三 inside the library.
    Result<QStringList> owners = listOwnerNames(recordsLibraryPath(res.path()));
    ASSERT_TRUE(owners);
    EXPECT_EQ(*owners, (QStringList{u"李四"_s, u"张三"_s}));
}

TEST_F(RecordsTree, NamesThatAreNotUtf8AreReportedWithTheirFolders)
{
    put(u"张三/默认/第1页.jpg"_s);
    const QByteArray root = QFile::encodeName(recordsLibraryPath(res.path())) + '/';
    // 张三 and 第2页 written in GBK by an older tool.
    ASSERT_EQ(::mkdir(QByteArray(root + "\xD5\xC5\xC8\xFD").constData(), 0700), 0);
    // A type folder inside the undecodable owner. It is never reached, because its parent is
    // skipped.
    ASSERT_EQ(::mkdir(QByteArray(root + "\xD5\xC5\xC8\xFD/" + QFile::encodeName(u"默认"_s)).constData(), 0700), 0);
    const QByteArray pages = root + QFile::encodeName(u"张三/默认/"_s);
    // Two page-named files in 张三/默认 whose names are not valid UTF-8.
    for (const QByteArray &name : {QByteArray("\xB5\xDA"
                                              "2"
                                              "\xD2\xB3.jpg"),
                                   QByteArray("\xFF.png")}) {
        const int fd = ::open(QByteArray(pages + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    SkippedNames skipped;
    Result<RecordsIndex> index = listRecordsTree(recordsLibraryPath(res.path()), {u"默认"_s}, &skipped);
    ASSERT_TRUE(index);
    const RecordsIndex expected = {{u"张三"_s, {{u"默认"_s, {u"第1页.jpg"_s}}}}};
    EXPECT_EQ(*index, expected);
    // Three skips: one owner folder in the root and two files in the type folder.
    EXPECT_EQ(skipped.count, 3);
    const QString library = QDir(recordsLibraryPath(res.path())).absolutePath();
    // Each folder is recorded once, however many names it skipped, as an absolute path in visiting
    // order.
    EXPECT_EQ(skipped.folders, (QStringList{library, library + u"/张三/默认"_s}));
    const QString warning = skipped.warning();
    EXPECT_TRUE(warning.contains(u"3"_s)) << warning.toStdString();
    // The warning shows the folder with native separators.
    EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(library + u"/张三/默认"_s))) << warning.toStdString();

    SkippedNames ownersSkipped;
    Result<QStringList> owners = listOwnerNames(recordsLibraryPath(res.path()), &ownersSkipped);
    ASSERT_TRUE(owners);
    EXPECT_EQ(*owners, QStringList{u"张三"_s});
    // listOwnerNames reads only the root, so it skips just the one owner folder.
    EXPECT_EQ(ownersSkipped.count, 1);
    EXPECT_EQ(ownersSkipped.folders, QStringList{library});
}

#endif

TEST(RecordsTreeFilter, KeepsJpgJpegAndPngInAnyCase)
{
    // The extension must be jpg, jpeg or png at the very end, in any case. A trailing space, a
    // bare jpg, a name ending in a dot and .txt after .jpg are refused, while .png alone counts.
    const QStringList entries = {u"b.JPG"_s,     u"a.jpeg"_s, u"c.Png"_s,  u"d.gif"_s, u"noext"_s, u"e.jpg.txt"_s,
                                 u"f.txt.jpg"_s, u"jpg"_s,    u"g.jpg "_s, u"h.PnG"_s, u".png"_s,  u"i."_s};
    // The result is ordered by name, not kept in input order.
    EXPECT_EQ(filterScanImages(entries),
              (QStringList{u".png"_s, u"a.jpeg"_s, u"b.JPG"_s, u"c.Png"_s, u"f.txt.jpg"_s, u"h.PnG"_s}));
    EXPECT_TRUE(filterScanImages({}).isEmpty());
}

TEST(RecordsTreeFilter, KeepsTheListingOrderOfEqualNames)
{
    // Names equal apart from case keep their input order both ways round, so the ordering ignores
    // case and is stable.
    EXPECT_EQ(filterScanImages({u"A.jpg"_s, u"a.JPG"_s}), (QStringList{u"A.jpg"_s, u"a.JPG"_s}));
    EXPECT_EQ(filterScanImages({u"a.JPG"_s, u"A.jpg"_s}), (QStringList{u"a.JPG"_s, u"A.jpg"_s}));
}

TEST(OwnerRecordsTest, FindsTheFilesOfAType)
{
    // filesOf tells a type with no pages (an empty list) from an unknown type (nullptr).
    const OwnerRecords owner{u"张三"_s, {{u"默认"_s, {u"a.jpg"_s}}, {u"其他"_s, {}}}};
    ASSERT_NE(owner.filesOf(u"默认"_s), nullptr);
    EXPECT_EQ(*owner.filesOf(u"默认"_s), QStringList{u"a.jpg"_s});
    ASSERT_NE(owner.filesOf(u"其他"_s), nullptr);
    EXPECT_TRUE(owner.filesOf(u"其他"_s)->isEmpty());
    EXPECT_EQ(owner.filesOf(u"新"_s), nullptr);
}

} // namespace
