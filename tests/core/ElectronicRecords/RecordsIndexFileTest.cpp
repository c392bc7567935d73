/*
 * Tests the resource.map.json index: its compact JSON form, reading it back, and loading it with a
 * status that tells a missing file from a damaged one. It also covers rebuilding the file from the
 * library folders. Serialising sampleIndex and parsing the result must give an equal index, so
 * owner and type order is kept exactly as stored.
 */
#include "ElectronicRecords/RecordsIndexFile.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "core/ElectronicRecords/RecordsFixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;
using tolvane::testing::ResourceFolder;

namespace {

// Owners and types are not in sorted order, and one file name holds quotes. The written form must
// therefore keep the given order and escape the quotes.
const RecordsIndex sampleIndex = {
    {u"李四"_s, {{u"默认"_s, {}}, {u"其他"_s, {}}}},
    {u"张三"_s, {{u"默认"_s, {u"第1页.jpg"_s, u"第2页.png"_s}}, {u"其他"_s, {u"\"引号\".jpg"_s}}}},
};

TEST(RecordsIndexFile, WritesTheCompactIndexFormat)
{
    // Each owner becomes an object with name and children. children maps each type to its file
    // list, in the index's order.
    const QByteArray expected =
        QStringLiteral(R"([{"name":"李四","children":{"默认":[],"其他":[]}},)"
                       R"({"name":"张三","children":{"默认":["第1页.jpg","第2页.png"],"其他":["\"引号\".jpg"]}}])")
            .toUtf8();
    EXPECT_EQ(serializeRecordsIndex(sampleIndex), expected);
    EXPECT_EQ(serializeRecordsIndex({}), "[]");
}

TEST(RecordsIndexFile, ReadsBackWhatItWrote)
{
    Result<RecordsIndex> back = parseRecordsIndex(serializeRecordsIndex(sampleIndex));
    ASSERT_TRUE(back) << back.error().message.toStdString();
    EXPECT_EQ(*back, sampleIndex);
}

TEST(RecordsIndexFile, ReadsAnOwnerWithoutChildrenAsHavingNoTypes)
{
    // children may be absent. The owner is then read with no types, so filesOf gives nullptr, not
    // an empty list.
    Result<RecordsIndex> index = parseRecordsIndex(R"([{"name":"王五"}])");
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 1);
    EXPECT_EQ(index->at(0).name, u"王五"_s);
    EXPECT_EQ(index->at(0).filesOf(u"默认"_s), nullptr);
}

TEST(RecordsIndexFile, RefusesWhatIsNoIndex)
{
    // Refused, in order: not JSON, an empty file, a top-level object, and an owner without a name.
    // Also refused: a name that is a number, children as an array, a type whose files are a string
    // or contain a number, and an element that is no object.
    for (const QByteArray &bad :
         {QByteArray("not json"), QByteArray(""), QByteArray("{}"), QByteArray(R"([{"children":{}}])"),
          QByteArray(R"([{"name":1}])"), QByteArray(R"([{"name":"a","children":[]}])"),
          QByteArray(R"([{"name":"a","children":{"t":"x.jpg"}}])"),
          QByteArray(R"([{"name":"a","children":{"t":[1]}}])"), QByteArray("[1]")}) {
        Result<RecordsIndex> index = parseRecordsIndex(bad);
        EXPECT_FALSE(index) << bad.toStdString();
    }
}

TEST(RecordsIndexFile, LoadTellsAMissingFileFromADamagedOne)
{
    ResourceFolder res;
    RecordsIndexLoad missing = loadRecordsIndex(res.path());
    // No file gives Unreadable with an empty index; an unparsable file gives Invalid with a
    // message.
    EXPECT_EQ(missing.status, RecordsIndexLoad::Status::Unreadable);
    EXPECT_TRUE(missing.index.isEmpty());

    res.put(u"resource.map.json"_s, "{not json");
    RecordsIndexLoad damaged = loadRecordsIndex(res.path());
    EXPECT_EQ(damaged.status, RecordsIndexLoad::Status::Invalid);
    EXPECT_FALSE(damaged.message.isEmpty());

    ASSERT_TRUE(saveRecordsIndex(res.path(), sampleIndex));
    RecordsIndexLoad loaded = loadRecordsIndex(res.path());
    EXPECT_EQ(loaded.status, RecordsIndexLoad::Status::Loaded);
    EXPECT_EQ(loaded.index, sampleIndex);
    // The index is written at the resource folder's root, and saving leaves no other file there.
    EXPECT_EQ(res.everything(), QStringList{u"resource.map.json"_s});
}

TEST(RecordsIndexFile, RebuildListsTheLibraryAndReplacesTheFile)
{
    ResourceFolder res;
    res.put(u"resource.map.json"_s, R"([{"name":"旧","children":{}}])");
    res.put(u"electronic-records/config.json"_s, R"({"types":["默认"]})");
    res.put(u"electronic-records/张三/默认/第2页.jpg"_s);
    res.put(u"electronic-records/张三/默认/第1页.jpg"_s);
    res.put(u"electronic-records/张三/其他/x.jpg"_s);

    // Only the types passed in are listed, so 其他 is left out although it exists on disk.
    // config.json is not an owner. The pages come out as 第1页 then 第2页 although they were created
    // the other way round.
    Result<RecordsIndex> rebuilt = rebuildRecordsIndex(res.path(), {u"默认"_s});
    ASSERT_TRUE(rebuilt) << rebuilt.error().message.toStdString();
    const RecordsIndex expected = {{u"张三"_s, {{u"默认"_s, {u"第1页.jpg"_s, u"第2页.jpg"_s}}}}};
    EXPECT_EQ(*rebuilt, expected);
    EXPECT_EQ(res.read(u"resource.map.json"_s),
              QStringLiteral(R"([{"name":"张三","children":{"默认":["第1页.jpg","第2页.jpg"]}}])").toUtf8());
    EXPECT_EQ(loadRecordsIndex(res.path()).index, expected);
}

TEST(RecordsIndexFile, RebuildWithoutALibraryFailsAndKeepsTheOldIndex)
{
    ResourceFolder res;
    res.put(u"resource.map.json"_s, "[]");
    // A missing library makes rebuild fail, and the existing file keeps its content.
    EXPECT_FALSE(rebuildRecordsIndex(res.path(), {u"默认"_s}));
    EXPECT_EQ(res.read(u"resource.map.json"_s), "[]");
}

} // namespace
