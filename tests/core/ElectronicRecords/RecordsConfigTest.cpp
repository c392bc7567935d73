/*
 * Tests the electronic-records config end to end. It covers serialising and parsing the types
 * document, creating the library folder, and reloading, editing and saving config.json inside a
 * temporary resource folder. Parse cases check which documents are accepted and when entries that
 * are not strings are dropped with leftOut set. Reload cases check both the list returned and the
 * exact bytes the file holds afterwards. File-system tests compare the whole tree at the end, so a
 * leftover temporary file would fail them.
 */
#include "ElectronicRecords/RecordsConfig.h"
#include "ElectronicRecords/RecordsPaths.h"
#include "core/ElectronicRecords/RecordsFixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;
using tolvane::testing::ResourceFolder;

namespace {

// Written as escaped UTF-8 so the comparison is byte for byte and does not depend on how this
// source file is encoded.
const QByteArray defaultDocument = "{\"types\":[\"\xE9\xBB\x98\xE8\xAE\xA4\"]}"; // {"types":["默认"]}
// Relative to the resource folder; the file sits inside the library folder.
const QString configFile = u"electronic-records/config.json"_s;

TEST(RecordsConfig, DefaultDocumentIsCompactUtf8WithoutBom)
{
    EXPECT_EQ(serializeRecordsConfig(defaultScanImageTypes()), defaultDocument);
    // An empty list still writes the types member, as an empty array.
    EXPECT_EQ(serializeRecordsConfig({}), "{\"types\":[]}");
}

TEST(RecordsConfig, RoundTripsAwkwardTypeNames)
{
    // Holds an empty string, quotes, a backslash, a non-BMP character and control characters.
    // serializeRecordsConfig applies none of the name rules that saveScanImageTypes enforces, so
    // all of these must survive escaping.
    const QStringList types = {u"默认"_s, u" 前导空格"_s, u"引号\"和\\反斜杠"_s, u"😀"_s, u""_s, u"Tab\tand\nnewline"_s};
    const QByteArray json = serializeRecordsConfig(types);
    // Compact output: no line breaks and no space after a colon.
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    Result<RecordsConfigDocument> back = parseRecordsConfig(json);
    ASSERT_TRUE(back) << back.error().message.toStdString();
    EXPECT_EQ(back->types, types);
    // leftOut stays false because every entry was a string.
    EXPECT_FALSE(back->leftOut);
}

struct ParseCase {
    const char *name;
    QByteArray json;
    bool ok;
    QStringList types;
    // Whether the parser is expected to report that it dropped entries of types was not a string.
    bool leftOut = false;
};

class RecordsConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RecordsConfigParse, AcceptsOnlyAnObjectWithAListAndKeepsItsTexts)
{
    const ParseCase &c = GetParam();
    Result<RecordsConfigDocument> document = parseRecordsConfig(c.json);
    // Fails the case when acceptance differs, before any field of a refused document is read.
    ASSERT_EQ(document.has_value(), c.ok) << c.name;
    if (c.ok) {
        EXPECT_EQ(document->types, c.types) << c.name;
        EXPECT_EQ(document->leftOut, c.leftOut) << c.name;
    } else {
        // Any wording is accepted, but a refusal must not have an empty message.
        EXPECT_FALSE(document.error().message.isEmpty()) << c.name;
    }
}

// A byte-order mark and invalid UTF-8 refuse the whole document, while unknown members are
// ignored. Entries in types that are not strings are skipped, with leftOut set, rather than
// refusing the document. Names are generated from the index because the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Documents, RecordsConfigParse,
    ::testing::Values(ParseCase{"two types", R"({"types":["默认","其他"]})", true, {u"默认"_s, u"其他"_s}},
                      ParseCase{"spaced and extra members", "{ \"x\": 1,\n \"types\" : [ \"a\" ] }", true, {u"a"_s}},
                      ParseCase{"empty list", R"({"types":[]})", true, {}},
                      ParseCase{"byte-order mark", "\xEF\xBB\xBF{\"types\":[\"a\"]}", false, {}},
                      ParseCase{"not JSON", "types: a", false, {}}, ParseCase{"empty file", "", false, {}},
                      ParseCase{"truncated", R"({"types":["a")", false, {}},
                      ParseCase{"no types", R"({"type":["a"]})", false, {}},
                      ParseCase{"a list, not an object", R"(["a"])", false, {}},
                      ParseCase{"types not a list", R"({"types":"a"})", false, {}},
                      ParseCase{"a number among the types", R"({"types":["a",1]})", true, {u"a"_s}, true},
                      ParseCase{"only other elements", R"({"types":[1,null,{"a":"b"},["c"]]})", true, {}, true},
                      ParseCase{"invalid UTF-8", "{\"types\":[\"\xFF\xFE\"]}", false, {}}),
    [](const auto &info) { return std::to_string(info.index); });

// Neither deep nor deep/app exists yet, so the call must create the whole chain.
TEST(RecordsConfig, MakesTheLibraryFolderWithItsParents)
{
    ResourceFolder res;
    const QString resourceDir = res.at(u"deep/app"_s);
    ASSERT_TRUE(makesureElectronicRecordsFolderExist(resourceDir));
    EXPECT_TRUE(QFileInfo(recordsLibraryPath(resourceDir)).isDir());
    // a second call finds it and succeeds
    EXPECT_TRUE(makesureElectronicRecordsFolderExist(resourceDir));
}

// A regular file named electronic-records blocks creation. The error must name that path, and the
// file must keep its content.
TEST(RecordsConfig, MakingTheLibraryFailsWhenAFileIsInTheWay)
{
    ResourceFolder res;
    res.put(u"electronic-records"_s, "not a folder");
    Result<void> made = makesureElectronicRecordsFolderExist(res.path());
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.error().message.contains(u"electronic-records"_s));
    EXPECT_EQ(res.read(u"electronic-records"_s), "not a folder");
}

// One reload scenario: whether config.json exists, its bytes, the expected return and the file's
// exact bytes afterwards.
struct ReloadCase {
    const char *name;
    bool present;
    QByteArray content;
    std::optional<QStringList> inForce; // what the reload puts in force
    QByteArray fileAfter;
};

class RecordsConfigReload : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(RecordsConfigReload, FollowsTheFileOrRepairsIt)
{
    const ReloadCase &c = GetParam();
    ResourceFolder res;
    // Only the library folder exists; reloading without it is tested separately.
    res.put(u"electronic-records/"_s);
    if (c.present)
        res.put(configFile, c.content);
    EXPECT_EQ(reloadRecordsConfig(res.path()), c.inForce) << c.name;
    EXPECT_EQ(res.read(configFile), c.fileAfter) << c.name;
    // the rewrite goes through a temporary file that does not stay behind
    EXPECT_EQ(res.everything(), (QStringList{u"electronic-records/"_s, configFile})) << c.name;
}

// Reload returns nullopt whenever it reads no type, even after writing the default. A missing or
// unusable file is replaced by the default document. A readable file is kept byte for byte even
// when spaced. A file with dropped entries is rewritten compactly with only its strings, down to
// an empty list.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordsConfigReload,
    ::testing::Values(
        ReloadCase{"first start", false, {}, std::nullopt, defaultDocument},
        ReloadCase{"two types", true, R"({"types":["甲","乙"]})", QStringList{u"甲"_s, u"乙"_s},
                   R"({"types":["甲","乙"]})"},
        ReloadCase{"spaced file is read and kept", true, "{\n  \"types\": [\"a\"]\n}\n", QStringList{u"a"_s},
                   "{\n  \"types\": [\"a\"]\n}\n"},
        ReloadCase{"empty list keeps the list and the file", true, R"({"types":[]})", std::nullopt, R"({"types":[]})"},
        ReloadCase{"not JSON", true, "garbage", std::nullopt, defaultDocument},
        ReloadCase{"byte-order mark", true, "\xEF\xBB\xBF{\"types\":[\"a\"]}", std::nullopt, defaultDocument},
        ReloadCase{"no types member", true, R"({"kinds":["a"]})", std::nullopt, defaultDocument},
        ReloadCase{"a number among the types keeps the texts", true, R"({"types":["甲",1,"乙"]})",
                   QStringList{u"甲"_s, u"乙"_s}, R"({"types":["甲","乙"]})"},
        ReloadCase{"only other elements leave an empty list", true, R"({ "types": [true, 2] })", std::nullopt,
                   R"({"types":[]})"}),
    [](const auto &info) { return std::to_string(info.index); });

// Without the library folder, reload neither creates it nor writes a config file.
TEST(RecordsConfig, ReloadWithoutALibraryFolderChangesNothing)
{
    ResourceFolder res;
    EXPECT_EQ(reloadRecordsConfig(res.path()), std::nullopt);
    EXPECT_TRUE(res.everything().isEmpty());
}

TEST(RecordsConfig, FirstStartMakesTheFolderThenTheDefaultFile)
{
    ResourceFolder res;
    ASSERT_TRUE(makesureElectronicRecordsFolderExist(res.path()));
    // The first reload writes the default document but returns nullopt; only the next reload
    // returns the default types.
    EXPECT_EQ(reloadRecordsConfig(res.path()), std::nullopt);
    EXPECT_EQ(res.read(configFile), defaultDocument);
    // the next start reads the default back
    EXPECT_EQ(reloadRecordsConfig(res.path()), defaultScanImageTypes());
}

// Unlike reload, an empty list comes back as an empty list. A broken file is rewritten to the
// default before its types are returned.
TEST(RecordsConfig, EditingStartsFromTheFileOrTheRepairedDefault)
{
    ResourceFolder res;
    res.put(configFile, R"({"types":[]})");
    EXPECT_EQ(readRecordsConfigForEditing(res.path()), QStringList{});

    res.put(configFile, "{broken");
    EXPECT_EQ(readRecordsConfigForEditing(res.path()), defaultScanImageTypes());
    EXPECT_EQ(res.read(configFile), defaultDocument);
}

TEST(RecordsConfig, SavingReplacesTheFileCompactly)
{
    ResourceFolder res;
    res.put(configFile, R"({"types":["old"]})");
    ASSERT_TRUE(saveScanImageTypes(res.path(), {u"户口本"_s, u" 前导空格"_s}));
    // The leading space is kept, and the output is compact like the serializer's.
    EXPECT_EQ(res.read(configFile), QStringLiteral(R"({"types":["户口本"," 前导空格"]})").toUtf8());
    ASSERT_TRUE(saveScanImageTypes(res.path(), {}));
    EXPECT_EQ(res.read(configFile), "{\"types\":[]}");
    // Two replacements leave nothing behind but the folder and config.json.
    EXPECT_EQ(res.everything(), (QStringList{u"electronic-records/"_s, configFile}));
}

TEST(RecordsConfig, SavingRefusesATypeThatIsNoFolderName)
{
    ResourceFolder res;
    res.put(configFile, R"({"types":["old"]})");
    // Each bad entry fails the whole save even though "fine" comes first, so the old file must
    // still hold its content on every pass.
    for (const QString &bad : {u"a/b"_s, u"..\\x"_s, u".."_s, u"a:b"_s, u""_s}) {
        Result<void> saved = saveScanImageTypes(res.path(), {u"fine"_s, bad});
        ASSERT_FALSE(saved) << bad.toStdString();
        EXPECT_TRUE(saved.error().message.contains(u"类型"_s)) << saved.error().message.toStdString();
        EXPECT_EQ(res.read(configFile), R"({"types":["old"]})");
    }
}

// With no library folder the save fails, and the message names config.json.
TEST(RecordsConfig, SavingFailsWhenTheLibraryIsMissing)
{
    ResourceFolder res;
    Result<void> saved = saveScanImageTypes(res.path(), {u"a"_s});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.contains(u"config.json"_s));
}

} // namespace
