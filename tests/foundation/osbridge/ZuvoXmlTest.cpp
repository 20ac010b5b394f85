#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "CClassFactory.h"
#include "CZuvoXml.h"
#include "MachineRootFixture.h"
#include "platform/Paths.h"

namespace {

std::unique_ptr<IZuvoXml> MakeXml() {
    return std::unique_ptr<IZuvoXml>(dynamic_cast<IZuvoXml*>(CClassFactory::GetInterface(EInterfaceType::Xml)));
}

TEST(ZuvoXml, FactoryFifteenMakesADocumentThatParsesOnce) {
    auto xml = MakeXml();
    ASSERT_TRUE(xml);
    CZuvoString out(u"junk");
    EXPECT_FALSE(xml->ToXml(&out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(xml->ToXml(nullptr));
    ASSERT_TRUE(xml->Parse(u"<a><b>x</b></a>"));
    EXPECT_FALSE(xml->Parse(u"<c/>"));  // a document is parsed once
    ASSERT_TRUE(xml->ToXml(&out));
    EXPECT_EQ(out, CZuvoString(u"<a><b>x</b></a>\n"));
}

TEST(ZuvoXml, MalformedTextLeavesNothingParsed) {
    CZuvoXml xml;
    EXPECT_FALSE(xml.Parse(u"<a><b></a>"));
    CZuvoString out;
    EXPECT_FALSE(xml.ToXml(&out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(xml.GetElementText(u"/a", &out));
    // A failed parse does not count as the one parse.
    EXPECT_TRUE(xml.Parse(u"<a/>"));
}

TEST(ZuvoXml, FirstMatchAndEveryMatch) {
    CZuvoXml xml;
    ASSERT_TRUE(xml.Parse(u"<a><b>x</b><b>y</b></a>"));
    CZuvoString out;
    ASSERT_TRUE(xml.GetElementText(u"/a/b", &out));
    EXPECT_EQ(out, CZuvoString(u"x"));
    ASSERT_TRUE(xml.GetElementXml(u"/a/b", &out));
    EXPECT_EQ(out, CZuvoString(u"<b>x</b>"));

    std::vector<CZuvoString> list{CZuvoString(u"old")};
    ASSERT_TRUE(xml.GetElementsText(u"/a/b", &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], CZuvoString(u"x"));
    EXPECT_EQ(list[1], CZuvoString(u"y"));
    ASSERT_TRUE(xml.GetElementsXml(u"/a/b", &list));
    EXPECT_EQ(list[1], CZuvoString(u"<b>y</b>"));

    EXPECT_FALSE(xml.GetElementsXml(u"/a/c", &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(xml.GetElementsText(u"/a/b", nullptr));
    out = u"junk";
    EXPECT_FALSE(xml.GetElementXml(u"/a/c", &out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(xml.GetElementText(u"/a[", &out));
}

TEST(ZuvoXml, CopiesShareTheDocumentAndItsState) {
    CZuvoXml a;
    ASSERT_TRUE(a.Parse(u"<a>1</a>"));
    CZuvoXml b(a);
    EXPECT_FALSE(b.Parse(u"<b/>"));
    CZuvoString out;
    ASSERT_TRUE(b.GetElementText(u"/a", &out));
    EXPECT_EQ(out, CZuvoString(u"1"));
    CZuvoXml c;
    c = b;
    ASSERT_TRUE(c.ToXml(&out));
}

class ZuvoXmlFile : public zuvo::test::MachineRootTest {};

TEST_F(ZuvoXmlFile, ParsesAFile) {
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\doc.xml", host));
    std::ofstream(host) << "<?xml version=\"1.0\"?>\n<ZuvoTester>\n  <IterationNum>4</IterationNum>\n</ZuvoTester>\n";
    CZuvoXml xml;
    ASSERT_TRUE(xml.ParseFile(u"C:\\doc.xml"));
    CZuvoString out;
    ASSERT_TRUE(xml.GetElementText(u"//ZuvoTester/IterationNum", &out));
    EXPECT_EQ(CZuvoString::ToInt(out), 4);
    CZuvoXml missing;
    EXPECT_FALSE(missing.ParseFile(u"C:\\none.xml"));
}

}  // namespace
