/*
 * Checks date and time formatting, then the clipboard's open, set and close protocol. The locale
 * tests run inside a temporary machine root, so a profile file written there can replace the
 * built-in US forms before a formatting call. Their helpers turn a failed call into a marker
 * string, which lets a test compare plain text. The clipboard test needs no such root and walks
 * one memory block from allocation to hand-over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MachineRootFixture.h"
#include "platform/Clipboard.h"
#include "platform/Locale.h"
#include "platform/SystemInfo.h"
#include "platform/WinError.h"

namespace {

class Locale : public zuvo::test::MachineRootTest {
protected:
    // The folder has to exist first, since a file stream creates only the file. The temporary
    // stream closes at the end of its statement, so the text is on disk before the next format
    // call.
    void Profile(const std::string& lines) {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(zuvo::machine::ProfilePath()) << "[Locale]\n" << lines;
    }
    static std::u16string Date(DWORD flags, const SYSTEMTIME& st, const char16_t* pic = nullptr) {
        char16_t buf[80];
        return GetDateFormatW(LOCALE_USER_DEFAULT, flags, &st, pic, buf, 80) ? buf : u"<fail>";
    }
    static std::u16string Time(const SYSTEMTIME& st, const char16_t* pic = nullptr) {
        char16_t buf[80];
        return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, pic, buf, 80) ? buf : u"<fail>";
    }
    SYSTEMTIME st{2010, 3, 5, 5, 14, 7, 9, 0};  // Friday 5 March 2010, 14:07:09
};

TEST_F(Locale, DefaultFormsAreEnglishUnitedStates) {
    EXPECT_EQ(Date(DATE_SHORTDATE, st), u"3/5/2010");
    EXPECT_EQ(Date(DATE_LONGDATE, st), u"Friday, March 5, 2010");
    EXPECT_EQ(Time(st), u"2:07:09 PM");
}

TEST_F(Locale, TheMachineProfileSetsTheUsersForms) {
    Profile("ShortDate=dd/MM/yyyy\nTimeFormat=HH:mm:ss\n");
    EXPECT_EQ(Date(DATE_SHORTDATE, st), u"05/03/2010");
    EXPECT_EQ(Time(st), u"14:07:09");
}

TEST_F(Locale, PictureElements) {
    struct Case {
        const char16_t* pic;
        const char16_t* date;
    } cases[] = {
        {u"d-dd-ddd-dddd", u"5-05-Fri-Friday"},
        {u"M-MM-MMM-MMMM", u"3-03-Mar-March"},
        {u"y-yy-yyyy", u"10-10-2010"},
        {u"'day' d 'o''clock'", u"day 5 o'clock"},
    };
    // The failure message shows just the first three code units, which each picture here has.
    for (const Case& c : cases) EXPECT_EQ(Date(0, st, c.pic), c.date) << std::string(c.pic, c.pic + 3);
    EXPECT_EQ(Time(st, u"h hh H HH m mm s ss t tt"), u"2 02 14 14 7 07 9 09 P PM");
    // Hour 0 must read as 12 AM on the 12-hour clock, not as 00.
    SYSTEMTIME midnight{2010, 1, 5, 1, 0, 0, 0, 0};
    EXPECT_EQ(Time(midnight, u"hh:mm tt"), u"12:00 AM");
}

TEST_F(Locale, BufferSizesAndBadArguments) {
    // A zero-sized buffer asks for the length: "3/5/2010" is 8 characters, plus the terminating
    // null makes 9.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, nullptr, 0), 9);
    char16_t small[4];
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The result "5" would fit in four units, so this failure comes from giving a format flag
    // together with a picture.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, u"d", small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // The buffer is still too small here, yet the error names the parameter: the date is checked
    // before the size.
    SYSTEMTIME bad = st;
    bad.wMonth = 13;
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &bad, nullptr, small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Clipboard, TextIsTakenOverWithoutADisplay) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 12);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 12u);
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    ASSERT_NE(p, nullptr);
    // Six units are the five letters and the null, which fill the 12 bytes allocated above.
    std::char_traits<char16_t>::copy(p, u"hello", 6);
    GlobalUnlock(block);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // one opener at a time
    EXPECT_TRUE(EmptyClipboard());
    // The refused call before opening left the block with the caller, so it can be offered again.
    // Once this succeeds the clipboard owns it, and the test must not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GlobalFree(GlobalAlloc(GHND, 0)), nullptr);
}

}  // namespace
