#include "core/xml/XmlScanner.h"

#include <gtest/gtest.h>
#include <string>

using namespace tolvane;

namespace {

// The tokens of a document as a short trace: <name a=v>, </name>, "text", [cdata], or ERROR.
std::string trace(const std::string &xml, XmlScanner::Kind kind = XmlScanner::Kind::Document)
{
    XmlScanner scan(xml.data(), xml.data() + xml.size(), kind);
    std::string out;
    for (;;) {
        switch (scan.next()) {
        case XmlScanner::Token::StartElement: {
            out += '<' + std::string(scan.localName());
            bool found = false;
            const std::string_view r = scan.attribute("r", &found);
            if (found)
                out += " r=" + std::string(r);
            out += '>';
            break;
        }
        case XmlScanner::Token::EndElement: out += "</" + std::string(scan.localName()) + '>'; break;
        case XmlScanner::Token::Text:
            out += scan.isCData() ? '[' + std::string(scan.text()) + ']' : '"' + std::string(scan.text()) + '"';
            break;
        case XmlScanner::Token::End: return out;
        case XmlScanner::Token::Error: return out + "ERROR";
        }
    }
}

} // namespace

TEST(XmlScanner, TokensOfWellFormedDocuments)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<?xml version=\"1.0\"?>\n<a><b r='1'/>x<!-- c --><x:c  r = \"A1\" s=\"2\" >y</x:c></a>\n",
         "<a><b r=1></b>\"x\"<c r=A1>\"y\"</c></a>"},
        {"<a><![CDATA[<not a tag> & ]]></a>", "<a>[<not a tag> & ]</a>"},
        {"<a r=\"x>y\"/>", "<a r=x>y></a>"},
        {"<a/>", "<a></a>"},
    };
    for (const auto &[xml, expected] : cases)
        EXPECT_EQ(trace(xml), expected) << xml;
}

TEST(XmlScanner, RefusesWhatItDoesNotRead)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "ERROR"},
        {"<a><b></a>", "<a><b>ERROR"},
        {"<a><b>", "<a><b>ERROR"},
        {"<a></a><b/>", "<a></a>ERROR"},
        {"text<a/>", "ERROR"},
        {"<a></a>tail", "<a></a>ERROR"},
        {"<a r=1/>", "ERROR"},
        {"<a r=\"1\"s=\"2\"/>", "ERROR"},
        {"<a r=\"<\"/>", "ERROR"},
        {"<a><!-- open", "<a>ERROR"},
        {"<a><![CDATA[open</a>", "<a>ERROR"},
        {"", "ERROR"},
        {"\xEF\xBB\xBF<a/>", "ERROR"},
    };
    for (const auto &[xml, expected] : cases)
        EXPECT_EQ(trace(xml), expected) << xml;
}

TEST(XmlScanner, CharacterDataIsDecoded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;", "a <b> & \"c\" 'd'"},
        {"&#20013;&#x6587;&#x1F600;", "中文\xF0\x9F\x98\x80"},
        {"line\r\nbreak\rend", "line\nbreak\nend"},
    };
    for (const auto &[raw, expected] : cases) {
        QByteArray out;
        ASSERT_TRUE(appendXmlText(out, raw)) << raw;
        EXPECT_EQ(out.toStdString(), expected) << raw;
    }
    for (const char *bad : {"&nbsp;", "&#xD800;", "&#0;", "&#x110000;", "a & b", "&#12a;"}) {
        QByteArray out;
        EXPECT_FALSE(appendXmlText(out, bad)) << bad;
    }
}

// takeText after the start tag of <v>: it takes plain text with the element's own end tag and
// nothing else; after a refusal the tokens come as if it had not been asked.
TEST(XmlScanner, TakeTextOnlyForPlainContent)
{
    const struct {
        std::string xml;
        bool taken;
        std::string text; // when taken
        std::string rest; // trace of the tokens after the <v> start tag
    } cases[] = {
        {"<c><v>12</v></c>", true, "12", "</c>"},
        {"<c><x:v>a&amp;b</x:v></c>", true, "a&amp;b", "</c>"},
        {"<c><v></v></c>", true, "", "</c>"},
        {"<c><v/></c>", false, "", "</v></c>"},
        {"<c><v>1<!--x-->2</v></c>", false, "", "\"1\"\"2\"</v></c>"},
        {"<c><v><![CDATA[1]]></v></c>", false, "", "[1]</v></c>"},
        {"<c><v>1</vv></c>", false, "", "\"1\"ERROR"},
        {"<c><v>1</c>", false, "", "\"1\"ERROR"},
        {"<c><v>1", false, "", "\"1\"ERROR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        XmlScanner scan(c.xml.data(), c.xml.data() + c.xml.size());
        ASSERT_EQ(scan.next(), XmlScanner::Token::StartElement);
        ASSERT_EQ(scan.next(), XmlScanner::Token::StartElement);
        std::string_view text;
        EXPECT_EQ(scan.takeText(text), c.taken);
        if (c.taken) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(scan.depth(), 1);
        }
        std::string rest;
        for (bool done = false; !done;) {
            switch (scan.next()) {
            case XmlScanner::Token::StartElement: rest += '<' + std::string(scan.localName()) + '>'; break;
            case XmlScanner::Token::EndElement: rest += "</" + std::string(scan.localName()) + '>'; break;
            case XmlScanner::Token::Text:
                rest += scan.isCData() ? '[' + std::string(scan.text()) + ']' : '"' + std::string(scan.text()) + '"';
                break;
            case XmlScanner::Token::End: done = true; break;
            case XmlScanner::Token::Error:
                rest += "ERROR";
                done = true;
                break;
            }
        }
        EXPECT_EQ(rest, c.rest);
    }
}

// A fragment is a run of content: any number of elements, white space between them; it must
// still nest and close properly.
TEST(XmlScanner, FragmentsHoldRunsOfElements)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<row r=\"1\"/>\n<row r=\"2\"><c/></row>", "<row r=1></row><row r=2><c></c></row>"},
        {"", ""},
        {"<!-- c --><a/>", "<a></a>"},
        {"<a/>text<b/>", "<a></a>ERROR"},
        {"<a><b/>", "<a><b></b>ERROR"},
        {"</a>", "ERROR"},
        {"<a></a></b>", "<a></a>ERROR"},
        {"<a/><!-- open", "<a></a>ERROR"},
    };
    for (const auto &[xml, expected] : cases)
        EXPECT_EQ(trace(xml, XmlScanner::Kind::Fragment), expected) << xml;
    EXPECT_EQ(trace("<a/><b/>"), "<a></a>ERROR") << "a document has one root";
}

TEST(XmlScanner, NamesAndSkippingBalancedContent)
{
    const std::string xml = "<x:root><x:data a=\"1\"><row/><row><c/></row></x:data><x:empty/></x:root>";
    XmlScanner scan(xml.data(), xml.data() + xml.size());
    ASSERT_EQ(scan.next(), XmlScanner::Token::StartElement);
    ASSERT_EQ(scan.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(scan.qualifiedName(), "x:data");
    EXPECT_EQ(scan.localName(), "data");
    EXPECT_FALSE(scan.isEmptyElement());
    // The rows were read elsewhere: scanning goes on at the end tag, with x:data still open.
    scan.skipTo(xml.data() + xml.find("</x:data>"));
    ASSERT_EQ(scan.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(scan.localName(), "data");
    ASSERT_EQ(scan.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(scan.qualifiedName(), "x:empty");
    EXPECT_TRUE(scan.isEmptyElement());
    EXPECT_EQ(scan.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(scan.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(scan.next(), XmlScanner::Token::End);
}

TEST(XmlScanner, PiecesMayBeOverwrittenBetweenMoreAndResume)
{
    // A reader of pieces reuses its buffer: the names of the elements left open by a piece
    // must not be read from it once More was given.
    std::string first = "<x:sheet><x:data><x:row>1</x:row>";
    XmlScanner scan(first.data(), first.data() + first.size());
    scan.setMore(true);
    std::string out;
    XmlScanner::Token t;
    while ((t = scan.next()) != XmlScanner::Token::More) {
        ASSERT_NE(t, XmlScanner::Token::Error);
        ASSERT_NE(t, XmlScanner::Token::End);
    }
    first.assign(first.size(), '#');
    const std::string second = "<x:row>2</x:row></x:data></x:sheet>";
    scan.resume(second.data(), second.data() + second.size(), false);
    while ((t = scan.next()) != XmlScanner::Token::End) {
        ASSERT_NE(t, XmlScanner::Token::Error) << out;
        if (t == XmlScanner::Token::EndElement)
            out += "</" + std::string(scan.localName()) + '>';
    }
    EXPECT_EQ(out, "</row></data></sheet>");
}
