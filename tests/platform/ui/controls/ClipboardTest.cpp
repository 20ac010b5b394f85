#include <cstring>
#include <string>

#include "ControlsTestSupport.h"
#include "platform/WinError.h"

namespace zuvo::test {
namespace {

using ClipboardTest = ControlsTest;

HGLOBAL BlockOf(const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    return h;
}

TEST_F(ClipboardTest, TextIsKeptAndEachFormMadeFromTheOther) {
    HGLOBAL early = BlockOf("x", 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, early), nullptr);  // not open: refused, the block stays the caller's
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    GlobalFree(early);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());

    ASSERT_TRUE(OpenClipboard(host_));
    EXPECT_FALSE(OpenClipboard(host_));  // one opener at a time
    ASSERT_TRUE(EmptyClipboard());
    const char16_t wide[] = u"caf\u00e9 \u4e2d";
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, BlockOf(wide, sizeof wide)), nullptr);
    ASSERT_TRUE(CloseClipboard());

    // The data outlives the opener; the 8-bit form is made from the wide one.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(0xC0DEu));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(narrow))), "caf\xe9 ?");
    HANDLE back = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(back))), wide);

    // 8-bit text placed alone gives the wide form too.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_NE(SetClipboardData(CF_TEXT, BlockOf("\xff"
                                                "bc",
                                                4)),
              nullptr);
    HANDLE made = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(made))), u"\u00ffbc");
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

}  // namespace
}  // namespace zuvo::test
