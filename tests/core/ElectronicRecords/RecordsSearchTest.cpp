// Finding owners by Chinese text, full pinyin or initials, and the small rules of the search screen.
#include "ElectronicRecords/RecordsSearch.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace Qt::StringLiterals;

namespace {

// Maps the positions returned by filter back to names, so expectations read as names.
QStringList namesAt(const KeyedNames &k, const QList<qsizetype> &indices)
{
    QStringList out;
    for (qsizetype i : indices)
        out << k.names[i];
    return out;
}

QStringList suggestionValues(const QList<KeySuggestion> &options)
{
    QStringList out;
    for (const KeySuggestion &o : options) {
        // Each suggestion must show exactly the text it inserts.
        EXPECT_EQ(o.value, o.label);
        out << o.value;
    }
    return out;
}

} // namespace

// zs matches by initials, zhang by full pinyin, and 张 by the text itself. Capital ZS matches
// nothing, and an empty query keeps all four names.
TEST(KeyedNames, FiltersByValuePinyinAndInitialsCaseSensitively)
{
    const KeyedNames owners = KeyedNames::fromNames({u"张三"_s, u"李四"_s, u"张三丰"_s, u"Tom"_s});
    EXPECT_EQ(namesAt(owners, owners.filter(u"zs")), (QStringList{u"张三"_s, u"张三丰"_s}));
    EXPECT_EQ(namesAt(owners, owners.filter(u"张")), (QStringList{u"张三"_s, u"张三丰"_s}));
    EXPECT_EQ(namesAt(owners, owners.filter(u"zhang")), (QStringList{u"张三"_s, u"张三丰"_s}));
    EXPECT_TRUE(owners.filter(u"ZS").isEmpty());
    EXPECT_EQ(namesAt(owners, owners.filter(u"Tom")), QStringList{u"Tom"_s});
    EXPECT_EQ(owners.filter(u"").size(), 4);
}

// si matches 李四 and 赵四 by pinyin, returned in list order. Unlike filter, an empty query suggests
// nothing.
TEST(KeyedNames, SuggestionsFollowTheListOrderAndNeedTypedText)
{
    const KeyedNames owners = KeyedNames::fromNames({u"李四"_s, u"张三"_s, u"赵四"_s});
    EXPECT_EQ(suggestionValues(owners.suggestions(u"si")), (QStringList{u"李四"_s, u"赵四"_s}));
    EXPECT_TRUE(owners.suggestions(u"").isEmpty());
    EXPECT_TRUE(owners.suggestions(u"ZS").isEmpty());
}

TEST(RecordsSearch, CopyNameIsOwnerTypeFile)
{
    EXPECT_EQ(libraryCopyName(u"张三"_s, u"默认"_s, u"第1页.jpg"_s), u"张三_默认_第1页.jpg"_s);
}

// The offered sizes are 10, 20, 50 and 100. A current size of 5 goes first, 10 adds nothing, and
// 30 lands between 20 and 50.
TEST(RecordsSearch, PageSizesListTheCurrentOneOnlyWhenItIsNotOffered)
{
    EXPECT_EQ(recordsPageSizes(5), (QList<int>{5, 10, 20, 50, 100}));
    EXPECT_EQ(recordsPageSizes(10), (QList<int>{10, 20, 50, 100}));
    EXPECT_EQ(recordsPageSizes(30), (QList<int>{10, 20, 30, 50, 100}));
}

TEST(RecordsSearch, DownloadAddressesArePlaceholdersOfOurOwn)
{
    for (const QString &a : {ocrDownloadAddress1(), ocrDownloadAddress2()})
        EXPECT_TRUE(a.startsWith(u"https://tolvane.example.org/")) << a.toStdString();
    EXPECT_NE(ocrDownloadAddress1(), ocrDownloadAddress2());
}
