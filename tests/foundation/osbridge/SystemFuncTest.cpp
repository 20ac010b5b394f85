#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "MachineRootFixture.h"
#include "NStrOpers.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

struct Gate {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Gate() { CloseHandle(go); }
};

unsigned Blocker(void* gate) {
    WaitForSingleObject(static_cast<HANDLE>(gate), INFINITE);
    return 0;
}

TEST(NSystemFunc, WaitForThreadReportsEndTimeoutAndUnknown) {
    Gate gate;
    unsigned id = 0;
    HANDLE th = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Blocker, gate.go, 0, &id));
    EXPECT_EQ(NSystemFunc::WaitForThread(id, 100), -2);
    SetEvent(gate.go);
    EXPECT_EQ(NSystemFunc::WaitForThread(id, 10000), 0);
    EXPECT_EQ(NSystemFunc::WaitForThread(id, 0), 0);  // ended, its object still held
    CloseHandle(th);
    EXPECT_EQ(NSystemFunc::WaitForThread(0x7FFFFFF0u, 0), -1);
}

TEST(NSystemFunc, WaitForThreadsGivesTheIndexOfTheFirstToEnd) {
    Gate first, second;
    unsigned ids[2];
    HANDLE a = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Blocker, first.go, 0, &ids[0]));
    HANDLE b = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Blocker, second.go, 0, &ids[1]));
    DWORD dids[2] = {ids[0], ids[1]};
    EXPECT_EQ(NSystemFunc::WaitForThreads(dids, 2, 50, false), -2);
    SetEvent(second.go);
    EXPECT_EQ(NSystemFunc::WaitForThreads(dids, 2, 10000, false), 1);
    EXPECT_EQ(NSystemFunc::WaitForThreads(dids, 2, 50, true), -2);
    SetEvent(first.go);
    EXPECT_EQ(NSystemFunc::WaitForThreads(dids, 2, 10000, true), 0);
    EXPECT_EQ(NSystemFunc::WaitForThreads(nullptr, 2, 0, true), -1);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(NSystemFunc, BeginThreadStartsAThread) {
    static HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    uintptr_t h = NSystemFunc::BeginThread([](void* e) { SetEvent(static_cast<HANDLE>(e)); }, done);
    EXPECT_NE(h, static_cast<uintptr_t>(-1));
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
}

TEST(NSystemFunc, InterlockedCountersAndVersion) {
    zuvo::test::MachineRoot root;  // the version comes from the machine's profile
    LONG c = 0;
    EXPECT_EQ(NSystemFunc::InterLockedIncrement(&c), 1);
    EXPECT_EQ(NSystemFunc::InterLockedDecrement(&c), 0);
    DWORD major = 0, minor = 0, build = 0, platform = 0;
    WCHAR sp[128] = {};
    WORD spMajor = 0, spMinor = 0, suite = 0;
    BYTE type = 0, reserved = 0;
    NSystemFunc::GetSysInfo(major, minor, build, platform, sp, spMajor, spMinor, suite, type, reserved);
    EXPECT_EQ(major, 6u);
    EXPECT_EQ(build, 7601u);
    EXPECT_EQ(std::u16string(sp), u"Service Pack 1");
}

TEST(NTimeMan, TimeZoneInWholeHoursTowardZero) {
    struct {
        const char* tz;
        int hours;
    } cases[] = {{"Asia/Kolkata", 5},         {"America/Sao_Paulo", -3}, {"UTC", 0},
                 {"America/St_Johns", -3},    {"Europe/Dublin", 0},      {"Europe/Berlin", 1},
                 {"Australia/Lord_Howe", 10}, {"Pacific/Chatham", 12}};
    const char* saved = std::getenv("TZ");
    std::string keep = saved ? saved : "";
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(NTimeMan::GetTimeZone(), c.hours) << c.tz;
    }
    if (saved) setenv("TZ", keep.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(NTimeMan, ClocksAndStamps) {
    UINT64 ms = NTimeMan::GetMilliSecSince1970();
    __time64_t s = 0;
    NTimeMan::GetTime64(&s);
    EXPECT_LE(static_cast<UINT64>(s) * 1000, ms + 1000);
    EXPECT_GE(static_cast<UINT64>(s) * 1000 + 2000, ms);
    SSysTime utc = NTimeMan::GetUtcCurrTime();
    EXPECT_GE(utc.wYear, 2024);
    WCHAR buf[257];
    for (auto& c : buf) c = u'#';
    NTimeMan::GetCurrTimeAsString(buf);
    std::u16string text(buf);
    ASSERT_EQ(text.size(), 8u);
    EXPECT_EQ(text[2], u':');
    EXPECT_EQ(text[5], u':');
    EXPECT_EQ(buf[100], 0);  // the first 128 characters were cleared
    NTimeMan::GetCurrTimeAsString(nullptr);
}

TEST(NStrOpers, UnicodeToAnsiWritesFixedWidthOrTerminatedText) {
    std::u16string text(32, u'a');
    char out[40];
    std::memset(out, '#', sizeof out);
    NStrOpers::UnicodeToAnsi(text.c_str(), 32, out);
    EXPECT_EQ(std::string(out, 33), std::string(32, 'a') + "#");
    std::memset(out, '#', sizeof out);
    NStrOpers::UnicodeToAnsi(text.c_str(), 33, out);
    EXPECT_EQ(std::string(out), std::string(32, 'a'));
    NStrOpers::UnicodeToAnsi(u"\x4E2D", 10, out);
    EXPECT_STREQ(out, "");
    NStrOpers::UnicodeToAnsi(u"too long", 4, out);
    EXPECT_STREQ(out, "");
}

TEST(NStrOpers, BoundedCopiesAndAppends) {
    WCHAR w[6];
    NStrOpers::AnsiToUnicode("ab\xE9", 6, w);
    EXPECT_EQ(std::u16string(w), u"ab\u00E9");
    NStrOpers::AnsiToUnicode("abcdef", 6, w);
    EXPECT_EQ(std::u16string(w), u"");
    NStrOpers::StrCpySec(w, 6, u"hello");
    EXPECT_EQ(std::u16string(w), u"hello");
    NStrOpers::StrCatSec(w, 6, u"!");
    EXPECT_EQ(std::u16string(w), u"hello");  // does not fit: unchanged
    NStrOpers::StrCpySec(w, 6, u"hi");
    NStrOpers::StrCatSec(w, 6, u"!!");
    EXPECT_EQ(std::u16string(w), u"hi!!");
    NStrOpers::StrCpySec(w, 6, u"toolong");
    EXPECT_EQ(std::u16string(w), u"");
    char n[4];
    NStrOpers::StrCpySec(n, 4, "abc");
    EXPECT_STREQ(n, "abc");
    NStrOpers::StrCpySec(n, 4, "abcd");
    EXPECT_STREQ(n, "");
    NStrOpers::StrCpySec(n, 4, static_cast<const char*>(nullptr));
    EXPECT_STREQ(n, "");
}

}  // namespace
