#include "core/xlsx/package/SharedStringTable.h"

#include <gtest/gtest.h>

using namespace tolvane;

// How texts are written into shared strings and cached results: escaped for XML, characters
// that XML cannot hold as _xHHHH_, a literal _xHHHH_ protected, spaces kept where they matter.
TEST(SharedStringTable, TextsAreWrittenExactly)
{
    const struct {
        QString text;
        const char *element; // appendStringElement
        const char *xstring; // appendXstring
    } cases[] = {
        {u"王伟"_qs, "<t>王伟</t>", "王伟"},
        {u""_qs, "<t></t>", ""},
        {u"a&b<c>\"d'"_qs, "<t>a&amp;b&lt;c&gt;&quot;d'</t>", "a&amp;b&lt;c&gt;&quot;d'"},
        {u" lead"_qs, "<t xml:space=\"preserve\"> lead</t>", " lead"},
        {u"trail\t"_qs, "<t xml:space=\"preserve\">trail\t</t>", "trail\t"},
        {u"\u3000全角"_qs, "<t xml:space=\"preserve\">\u3000全角</t>", "\u3000全角"},
        {u"two\nlines"_qs, "<t xml:space=\"preserve\">two\nlines</t>", "two\nlines"},
        {u"ca\rr"_qs, "<t>ca_x000D_r</t>", "ca_x000D_r"},
        {u"bell\u0007"_qs, "<t>bell_x0007_</t>", "bell_x0007_"},
        {u"_x0041_"_qs, "<t>_x005F_x0041_</t>", "_x005F_x0041_"},
        {u"snake_case_x"_qs, "<t>snake_case_x</t>", "snake_case_x"},
        {u"é\U0001F600"_qs, "<t>é\U0001F600</t>", "é\U0001F600"},
        {QString(QChar(0xFFFF)), "<t>_xFFFF_</t>", "_xFFFF_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QByteArray element = "x";
        appendStringElement(element, c.text);
        EXPECT_EQ(element, QByteArray("x") + c.element);
        QByteArray xstring;
        appendXstring(xstring, c.text);
        EXPECT_EQ(xstring, QByteArray(c.xstring));
    }

    // The table gives each distinct text one item, in order of first use.
    SharedStringTable table;
    EXPECT_EQ(table.indexOf(u"甲"_qs), 0);
    EXPECT_EQ(table.indexOf(u" 乙"_qs), 1);
    EXPECT_EQ(table.indexOf(u"甲"_qs), 0);
    EXPECT_EQ(table.indexOf(u"a\rb"_qs), 2);
    EXPECT_EQ(table.uniqueCount(), 3);
    EXPECT_EQ(table.referenceCount(), 4);
    const QByteArray xml = table.toXml();
    EXPECT_TRUE(
        xml.contains("count=\"4\" uniqueCount=\"3\"><si><t>甲</t></si><si><t xml:space=\"preserve\"> 乙</t></si>"
                     "<si><t>a_x000D_b</t></si></sst>"))
        << xml.toStdString();
}
