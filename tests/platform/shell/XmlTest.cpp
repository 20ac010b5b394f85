/*
 * Checks loading XML from text or from a file, selecting nodes by XPath and writing the document
 * back out. A query yields nodes carrying both their plain text and their markup. Failed loads are
 * checked as closely as good ones, since a document must keep its earlier content after one. Other
 * tests show that entity declarations are refused and that an external DTD is not read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "MachineRootFixture.h"
#include "platform/Paths.h"
#include "platform/Xml.h"

namespace {

using zuvo::shell::XmlDocument;
using zuvo::shell::XmlNode;

TEST(Xml, LoadsOnceAndSerialisesWithoutDeclaration) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Valid());
    std::u16string out;
    // Before a load succeeds there is nothing to serialise, so the call fails.
    EXPECT_FALSE(doc.Xml(out));
    ASSERT_TRUE(doc.LoadXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\n  <b k=\"1\">x</b>\n</a>"));
    ASSERT_TRUE(doc.Xml(out));
    // White space between elements is dropped, so the indentation is gone; the output ends with
    // one line break.
    EXPECT_EQ(out, u"<a><b k=\"1\">x</b></a>\n");
}

TEST(Xml, TextIsTheDocumentWhateverItsDeclarationSays) {
    XmlDocument doc;
    // ISO-8859-1 cannot hold U+4E2D or U+1F600, so the text survives only if the declared encoding
    // is ignored for a string already in UTF-16.
    ASSERT_TRUE(doc.LoadXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00e9\u4e2d\U0001F600</a>"));
    XmlNode node;
    ASSERT_TRUE(doc.SelectSingleNode(u"/a", node));
    EXPECT_EQ(node.text, u"\u00e9\u4e2d\U0001F600");
}

TEST(Xml, MalformedTextLeavesTheDocumentAsItWas) {
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadXml(u"<a><b></a>"));
    EXPECT_FALSE(doc.Loaded());
    ASSERT_TRUE(doc.LoadXml(u"<a/>"));
    // The earlier <a/> must survive this failure, so new text has to parse before it replaces the
    // old document.
    EXPECT_FALSE(doc.LoadXml(u"not xml"));
    std::u16string out;
    ASSERT_TRUE(doc.Xml(out));
    EXPECT_EQ(out, u"<a/>\n");
}

TEST(Xml, SelectsTheFirstNodeInDocumentOrderAndEveryNode) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(u"<a><b>x</b><c><b> y </b></c><b>z<i>!</i></b></a>"));
    XmlNode node;
    ASSERT_TRUE(doc.SelectSingleNode(u"/a/b", node));
    EXPECT_EQ(node.text, u"x");
    EXPECT_EQ(node.xml, u"<b>x</b>");
    // A union is still answered in document order.
    ASSERT_TRUE(doc.SelectSingleNode(u"/a/c/b | /a/b", node));
    EXPECT_EQ(node.text, u"x");

    std::vector<XmlNode> nodes;
    // The three matches come in document order, the nested one second. The third node's text joins
    // its own "z" with the "!" of its child, while its xml keeps the inner tags.
    ASSERT_TRUE(doc.SelectNodes(u"//b", nodes));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].text, u"x");
    EXPECT_EQ(nodes[1].text, u"y");  // surrounding white space is not text
    EXPECT_EQ(nodes[2].text, u"z!");
    EXPECT_EQ(nodes[2].xml, u"<b>z<i>!</i></b>");
}

TEST(Xml, AttributesTextNodesAndNonAsciiText) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(u"<r a=\"q&quot;&amp;\u00e9\">t&lt;\u4e2d</r>"));
    XmlNode node;
    ASSERT_TRUE(doc.SelectSingleNode(u"/r/@a", node));
    EXPECT_EQ(node.text, u"q\"&\u00e9");
    // For an attribute the xml form is name="value" with escapes kept, while the text form has
    // them resolved.
    EXPECT_EQ(node.xml, u"a=\"q&quot;&amp;\u00e9\"");
    ASSERT_TRUE(doc.SelectSingleNode(u"/r/text()", node));
    EXPECT_EQ(node.text, u"t<\u4e2d");
    EXPECT_EQ(node.xml, u"t&lt;\u4e2d");
}

TEST(Xml, QueriesThatSelectNoNodeFail) {
    XmlDocument doc;
    XmlNode node;
    std::vector<XmlNode> nodes;
    EXPECT_FALSE(doc.SelectSingleNode(u"/a", node));  // nothing loaded
    ASSERT_TRUE(doc.LoadXml(u"<a><b/></a>"));
    // Selecting a single node fails for all four queries. The list form tells them apart: a valid
    // path with no match succeeds with an empty list, but a number or a bad expression fails.
    struct Case {
        const char16_t* xpath;
        bool listOk;
    } cases[] = {
        {u"/a/zz", true},         // an empty node set
        {u"count(/a/b)", false},  // a number, not nodes
        {u"/a[", false},          // malformed
        {u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(doc.SelectSingleNode(c.xpath, node));
        EXPECT_EQ(doc.SelectNodes(c.xpath, nodes), c.listOk);
        EXPECT_TRUE(nodes.empty());
    }
}

TEST(Xml, RefusesEntitiesSoNothingExpandsOrIsFetched) {
    // Some rows declare an entity without using it: the declaration alone is enough for refusal.
    // In the nested case a1 would expand to four copies of a0, the pattern that grows without
    // bound when chained further.
    const char16_t* refused[] = {
        u"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>",
        u"<!DOCTYPE a [<!ENTITY e \"boom\">]><a/>",
        u"<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
        u"<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a/>",
        u"<!DOCTYPE a [<!ENTITY n SYSTEM \"x\" NDATA gif>]><a/>",
        u"<!DOCTYPE a [<!ENTITY a0 \"x\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;\">]><a>&a1;</a>",
        // An entity the named DTD would declare: that DTD is never read.
        (u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html>&nbsp;</html>"),
        u"<a>&undeclared;</a>",
    };
    for (const char16_t* text : refused) {
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadXml(text)) << std::string(text, text + std::char_traits<char16_t>::length(text));
        EXPECT_FALSE(doc.Loaded());
    }
}

class XmlDocumentType : public zuvo::test::MachineRootTest {};

// A document type declaration is a name only: the document loads, and the
// DTD it names is neither fetched nor read.
TEST_F(XmlDocumentType, IsAcceptedWithoutLoadingWhatItNames) {
    // The file on disk would leave traces if it were read: a default attribute b on element a, and
    // an entity e.
    std::string dtd = m_root.Path() + "/page.dtd";
    std::ofstream(dtd) << "<!ATTLIST a b CDATA \"loaded\">\n<!ENTITY e \"from the file\">\n";
    std::u16string dtdUrl = u"file://";
    for (char c : dtd) dtdUrl.push_back(static_cast<char16_t>(c));
    const std::u16string accepted[] = {
        u"<!DOCTYPE a SYSTEM \"" + dtdUrl + u"\"><a>x &amp; y</a>",
        u"<?xml version=\"1.0\"?>\n<!DOCTYPE a PUBLIC \"-//Zuvo//Test//EN\" \"" + dtdUrl + u"\">\n<a>x &amp; y</a>",
        u"<!DOCTYPE a><a>x &amp; y</a>",
        u"<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a>x &amp; y</a>",
    };
    for (const std::u16string& text : accepted) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadXml(text));
        XmlNode node;
        ASSERT_TRUE(doc.SelectSingleNode(u"/a", node));
        EXPECT_EQ(node.text, u"x & y");
        // The default attribute is absent, which shows that the DTD file was not applied.
        EXPECT_FALSE(doc.SelectSingleNode(u"/a/@b", node));
    }
    // Referring to what the file declares does not make it read.
    XmlDocument doc;
    // Only the unread file declares e, so the reference is to an undeclared entity and the load
    // fails.
    EXPECT_FALSE(doc.LoadXml(u"<!DOCTYPE a SYSTEM \"" + dtdUrl + u"\"><a>&e;</a>"));
}

TEST(Xml, CopiesShareOneDocument) {
    XmlDocument a;
    // The copy is taken before anything is loaded, and a load through it still shows in the
    // original. Both therefore refer to one shared document, and changing either changes the
    // other.
    XmlDocument b(a);
    ASSERT_TRUE(b.LoadXml(u"<a>1</a>"));
    XmlNode node;
    ASSERT_TRUE(a.SelectSingleNode(u"/a", node));
    EXPECT_EQ(node.text, u"1");
}

class XmlFile : public zuvo::test::MachineRootTest {
protected:
    void Write(const char16_t* path, const std::string& bytes) {
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(path, host));
        std::ofstream(host, std::ios::binary) << bytes;
    }
};

TEST_F(XmlFile, LoadsFilesInTheirDeclaredEncoding) {
    Write(u"C:\\utf8.xml", "<?xml version=\"1.0\"?><t><v>\xc3\xa9</v></t>");
    Write(u"C:\\latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t><v>\xe9</v></t>");
    // Starts with the little-endian byte order mark, then gives each character as two bytes. The
    // nulls inside make an explicit length necessary: 2 bytes of mark and 8 characters of 2 bytes
    // make 18, and sizeof minus 1 leaves out just the literal's own null.
    static const char utf16[] = "\xff\xfe<\0t\0>\0\xe9\0<\0/\0t\0>\0";
    Write(u"C:\\utf16.xml", std::string(utf16, sizeof utf16 - 1));
    for (const char16_t* path : {u"C:\\utf8.xml", u"C:\\latin1.xml", u"C:\\utf16.xml"}) {
        XmlDocument doc;
        ASSERT_TRUE(doc.Load(path));
        XmlNode node;
        // Two files keep the letter in a child v and the third directly in t; the text of t
        // includes its descendants, so one query fits all three.
        ASSERT_TRUE(doc.SelectSingleNode(u"//t", node));
        EXPECT_EQ(node.text, u"\u00e9");
    }
    XmlDocument missing;
    EXPECT_FALSE(missing.Load(u"C:\\none.xml"));
    // The element is never closed, so the file is found but does not parse. The same object is
    // used again after its first failed load.
    Write(u"C:\\bad.xml", "<t>");
    EXPECT_FALSE(missing.Load(u"C:\\bad.xml"));
}

}  // namespace
