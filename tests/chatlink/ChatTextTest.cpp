// Texts between the owner (UTF-16) and the stream (UTF-8): whole, never cut
// inside a character, and never able to break the XML stream; and which
// Jabber ids a request may carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ChatText.h"

namespace {

std::u16string OwnerTextOf(const std::string& utf8) {
    std::unique_ptr<WCHAR[]> text(NChatText::NewOwnerText(utf8.c_str()));
    return std::u16string(text.get());
}

TEST(ChatText, OwnerTextsBecomeStreamTextWhole) {
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"hello", "hello"},
        {u"gr\u00fc\u00dfe \u65e5\u672c",
         "gr\xc3\xbc\xc3\x9f"
         "e \xe6\x97\xa5\xe6\x9c\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},      // a surrogate pair
        {u"tab\tline\ncr\r", "tab\tline\ncr\r"},  // the controls XML carries
        {u"bell\u0007", "bell\xef\xbf\xbd"},      // one it cannot: U+FFFD
        {std::u16string(u"a") + char16_t(0xD800) + u"b",
         "a\xef\xbf\xbd"
         "b"},  // unpaired surrogate
        {u"\uFFFF", "\xef\xbf\xbd"},
        {u"\uFFFE\u07FF\u0800\u007F", "\xef\xbf\xbd\xdf\xbf\xe0\xa0\x80\x7f"},
        {std::u16string(u"x") + char16_t(0xD83D), "x\xef\xbf\xbd"},  // a pair cut at the end
        {std::u16string(1, char16_t(0xDE00)) + u"\U0001F600",
         "\xef\xbf\xbd\xf0\x9f\x98\x80"},  // a lone low half, then a pair
    };
    for (const Case& c : cases) EXPECT_EQ(NChatText::ToStreamText(c.wide.c_str()), c.utf8);
    EXPECT_EQ(NChatText::ToStreamText(nullptr), "");
}

TEST(ChatText, StreamTextReachesTheOwnerWholeOrReplaced) {
    EXPECT_EQ(OwnerTextOf("gr\xc3\xbc\xc3\x9f"
                          "e"),
              u"gr\u00fc\u00dfe");
    EXPECT_EQ(OwnerTextOf("\xf0\x9f\x98\x80"), u"\U0001F600");
    // Malformed bytes become U+FFFD; nothing after them is lost or read past.
    EXPECT_EQ(OwnerTextOf("a\xc3"), u"a\uFFFD");
    EXPECT_EQ(OwnerTextOf("a\xff"
                          "b"),
              u"a\uFFFDb");
    std::unique_ptr<WCHAR[]> empty(NChatText::NewOwnerText(nullptr));
    EXPECT_EQ(empty[0], 0);
}

TEST(ChatText, OnlyWellFormedContactJidsAreSent) {
    struct Case {
        const char* jid;
        bool ok;
    };
    const Case cases[] = {
        {"bob@chat.zuvo.example", true},
        {"bob^12@chat.zuvo.example/Zuvo", true},
        {"bob@chat.zuvo.example/a b", false},
        {"bob", false},
        {"@chat.zuvo.example", false},
        {"bob@", false},
        {"bob@chat.zuvo.example/", false},
        {"bo'b@chat.zuvo.example", false},
        {"bob@chat<x>", false},
        {"bob@@chat.zuvo.example", false},
        {"bob@chat.zuvo.example\n", false},
        {"bob&x@chat.zuvo.example", false},
        {"a/b@chat.zuvo.example", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NChatText::IsContactJid(c.jid), c.ok) << c.jid;
}

}  // namespace
