/*
 * Checks how an electronic-records library on disk becomes an index: owner folders at its root,
 * one entry for each scan type asked for, in the order asked, and under each type the page images
 * in natural order. The fixture writes files beneath electronic-records/ in a scratch resource
 * folder and lists them through recordsLibraryPath, so each test builds its tree before it lists.
 * The image filter and OwnerRecords::filesOf are also tested directly, without touching disk.
 */
#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"
#include "RecordsFixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;
using tolvane::testing::ResourceFolder;

namespace {

class RecordsTree : public ::testing::Test {
protected:
    // The path is relative to the library folder; the tests end it with a slash to make a folder
    // instead of a file.
    void put(const QString &relativeToLibrary, const QByteArray &bytes = "page")
    {
        res.put(u"electronic-records/"_s + relativeToLibrary, bytes);
    }
    Result<RecordsIndex> list(const QStringList &types)
    {
        return listRecordsTree(recordsLibraryPath(res.path()), types);
    }
    ResourceFolder res;
};

TEST_F(RecordsTree, ListsPageImagesInNaturalOrderAndNothingElse)
{
    // Natural order puts 第2页 before 第10页; the .txt file and the 旧 subfolder with its page drop
    // out, while the folder 相册.jpeg stays because of its name.
    put(u"张三/默认/第2页.jpg"_s);
    put(u"张三/默认/第10页.JPG"_s);
    put(u"张三/默认/第1页.png"_s);
    put(u"张三/默认/说明.txt"_s);
    put(u"张三/默认/旧/"_s);
    put(u"张三/默认/旧/第3页.jpg"_s);
    put(u"张三/默认/相册.jpeg/"_s); // a folder with an image name is listed like a file

    Result<RecordsIndex> index = list({u"默认"_s});
    ASSERT_TRUE(index) << index.error().message.toStdString();
    ASSERT_EQ(index->size(), 1);
    EXPECT_EQ(index->at(0).name, u"张三"_s);
    ASSERT_EQ(index->at(0).children.size(), 1);
    EXPECT_EQ(index->at(0).children[0].type, u"默认"_s);
    EXPECT_EQ(index->at(0).children[0].files,
              (QStringList{u"第1页.png"_s, u"第2页.jpg"_s, u"第10页.JPG"_s, u"相册.jpeg"_s}));
}

TEST_F(RecordsTree, FollowsTheScanTypesInForceAndTheirOrder)
{
    put(u"张三/默认/a.jpg"_s);
    put(u"张三/其他/b.jpg"_s);
    put(u"张三/散页.jpg"_s); // files directly in an owner folder are not listed
    put(u"李四/"_s);         // an owner without type folders

    Result<RecordsIndex> onlyDefault = list({u"默认"_s});
    ASSERT_TRUE(onlyDefault);
    // An owner gets an entry for every requested type even without a folder for it, with an empty
    // file list; 散页.jpg directly under 张三 appears nowhere.
    const RecordsIndex expectedDefault = {
        {u"李四"_s, {{u"默认"_s, {}}}},
        {u"张三"_s, {{u"默认"_s, {u"a.jpg"_s}}}},
    };
    EXPECT_EQ(*onlyDefault, expectedDefault);

    // Types follow the order requested, and 新类型, which has no folder anywhere, still gets an empty
    // entry for every owner.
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

TEST_F(RecordsTree, MatchesTypeFoldersByExactNameAndKind)
{
    put(u"甲/photos/a.jpg"_s);  // letter case differs from the type
    put(u"甲/默认"_s, "a file"); // a file where the type folder would be
    put(u"甲/默认 /b.jpg"_s);    // a trailing space makes another name

    Result<RecordsIndex> index = list({u"Photos"_s, u"默认"_s});
    ASSERT_TRUE(index);
    // None of the entries count, so both types are listed with no files: the name must match
    // exactly and the entry must be a folder.
    const RecordsIndex expected = {{u"甲"_s, {{u"Photos"_s, {}}, {u"默认"_s, {}}}}};
    EXPECT_EQ(*index, expected);
}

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
    // Only folders are owners, so config.json, 说明.txt and 封面.jpg are skipped; natural order puts
    // 用户2 before 用户10, and listOwnerNames must give the same list.
    EXPECT_EQ(owners, (QStringList{u"王五"_s, u"用户2"_s, u"用户10"_s}));

    Result<QStringList> names = listOwnerNames(recordsLibraryPath(res.path()));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, owners);
}

TEST_F(RecordsTree, AnEmptyLibraryHasNoOwnersAndAMissingOneFails)
{
    res.put(u"electronic-records/"_s);
    Result<RecordsIndex> empty = list({u"默认"_s});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    // A library that does not exist is an error that names the missing path, unlike an empty one,
    // which lists no owners.
    Result<RecordsIndex> missing = listRecordsTree(res.at(u"nowhere"_s), {u"默认"_s});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.contains(u"nowhere"_s));
    EXPECT_FALSE(listOwnerNames(res.at(u"nowhere"_s)));
}

TEST(RecordsTreeFilter, KeepsJpgJpegAndPngInAnyCase)
{
    const QStringList entries = {u"b.JPG"_s,  u"a.jpeg"_s,    u"c.Png"_s,     u"d.gif"_s,
                                 u"noext"_s,  u"e.jpg.txt"_s, u"f.txt.jpg"_s, u"jpg"_s,
                                 u"g.jpg "_s, u"h.PnG"_s,     u".png"_s,      u"i."_s};
    // Only names with a dot and then jpg, jpeg or png in any letter case are kept, sorted; a
    // trailing space, a bare extension without a dot, an empty extension or an image extension
    // followed by another drops the name.
    EXPECT_EQ(filterScanImages(entries),
              (QStringList{u".png"_s, u"a.jpeg"_s, u"b.JPG"_s, u"c.Png"_s, u"f.txt.jpg"_s, u"h.PnG"_s}));
    EXPECT_TRUE(filterScanImages({}).isEmpty());
}

TEST(RecordsTreeFilter, KeepsTheListingOrderOfEqualNames)
{
    // Names that differ only in letter case keep the order they were given in.
    EXPECT_EQ(filterScanImages({u"A.jpg"_s, u"a.JPG"_s}), (QStringList{u"A.jpg"_s, u"a.JPG"_s}));
    EXPECT_EQ(filterScanImages({u"a.JPG"_s, u"A.jpg"_s}), (QStringList{u"a.JPG"_s, u"A.jpg"_s}));
}

TEST(OwnerRecordsTest, FindsTheFilesOfAType)
{
    const OwnerRecords owner{u"张三"_s, {{u"默认"_s, {u"a.jpg"_s}}, {u"其他"_s, {}}}};
    // filesOf returns null only for a type the owner lacks; a type that is present but empty gives
    // a pointer to an empty list.
    ASSERT_NE(owner.filesOf(u"默认"_s), nullptr);
    EXPECT_EQ(*owner.filesOf(u"默认"_s), QStringList{u"a.jpg"_s});
    ASSERT_NE(owner.filesOf(u"其他"_s), nullptr);
    EXPECT_TRUE(owner.filesOf(u"其他"_s)->isEmpty());
    EXPECT_EQ(owner.filesOf(u"新"_s), nullptr);
}

} // namespace
