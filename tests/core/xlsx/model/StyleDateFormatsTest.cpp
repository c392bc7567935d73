#include "core/xlsx/model/StyleTable.h"

#include <gtest/gtest.h>

using namespace tolvane;

// Learning every format's date flag at once gives the answers asked one by one: built-in and
// custom date, time and plain formats, formats shared by several cell formats, unknown ids.
TEST(StyleDateFormats, LearnedAllAtOnceAsAskedOneByOne)
{
    StyleTable styles = StyleTable::minimal(StyleFont{});
    const int customDate = styles.numberFormatIdFor(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
    const int customPlain = styles.numberFormatIdFor(QStringLiteral("#,##0.00\"元\""));
    for (const int id : {14, 0, 22, 4, customDate, 49, customPlain, 14, 21, 999, customDate}) {
        CellFormatRecord f = styles.cellFormats.first();
        f.numberFormatId = id;
        styles.cellFormats.append(f);
    }
    const StyleTable asked = styles;
    std::vector<bool> oneByOne;
    for (int i = 0; i < asked.cellFormats.size(); ++i)
        oneByOne.push_back(asked.isDateFormat(i));
    styles.learnDateFormats();
    std::vector<bool> learned;
    for (int i = 0; i < styles.cellFormats.size(); ++i)
        learned.push_back(styles.isDateFormat(i));
    EXPECT_EQ(learned, oneByOne);
    EXPECT_EQ(std::count(learned.begin(), learned.end(), true), 6) << "14 twice, 22, 21 and the custom date twice";
    EXPECT_FALSE(styles.isDateFormat(-1));
    EXPECT_FALSE(styles.isDateFormat(int(styles.cellFormats.size())));
}
