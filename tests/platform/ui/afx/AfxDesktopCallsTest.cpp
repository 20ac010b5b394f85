// The framework calls the desktop makes beside its windows: the socket
// start-up, the module state, the date-time value and the accessibility
// answers of a window.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/Text.h"
#include "platform/ui/afx/AfxModuleState.h"
#include "platform/ui/afx/AfxSock.h"
#include "platform/ui/afx/COleDateTime.h"
#include "platform/ui/afx/CWnd.h"

namespace {

std::string Text(const CString& s) { return zuvo::text::ToUtf8(static_cast<const WCHAR*>(s)); }

TEST(AfxDesktop, SocketsNeedNoStartUp) {
    EXPECT_TRUE(AfxSocketInit());
    EXPECT_TRUE(AfxSocketInit(nullptr));
}

TEST(AfxDesktop, AManagedStateIsCurrentForItsScopeAndThreadOnly) {
    AFX_MODULE_STATE* app = AfxGetModuleState();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app, AfxGetAppModuleState());
    EXPECT_EQ(app->m_hCurrentResourceHandle, AfxGetResourceHandle());
    AFX_MODULE_STATE other;
    {
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(AfxGetModuleState(), &other);
        AFX_MODULE_STATE* seen = nullptr;
        std::thread([&] { seen = AfxGetModuleState(); }).join();
        EXPECT_EQ(seen, app);
        {
            AFX_MANAGE_STATE(AfxGetStaticModuleState());
            EXPECT_EQ(AfxGetModuleState(), app);
        }
        EXPECT_EQ(AfxGetModuleState(), &other);
    }
    EXPECT_EQ(AfxGetModuleState(), app);
    // A notice thread handed the block it was started from uses that one.
    AFX_MODULE_STATE* handed = AfxGetModuleState();
    AFX_MODULE_STATE* inThread = nullptr;
    std::thread([&] {
        AFX_MANAGE_STATE(handed);
        inThread = AfxGetModuleState();
    }).join();
    EXPECT_EQ(inThread, handed);
}

struct SpanRow {
    COleDateTime from;
    COleDateTimeSpan span;
    const char* expected;
};

class OleDateTimeArithmetic : public ::testing::TestWithParam<SpanRow> {};

TEST_P(OleDateTimeArithmetic, AddsSpansAcrossMonthAndYearEnds) {
    const SpanRow& row = GetParam();
    COleDateTime to = row.from + row.span;
    ASSERT_EQ(to.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(Text(to.Format()), row.expected);
    EXPECT_EQ(to - row.span, row.from);
    EXPECT_EQ(to - row.from, row.span);
    EXPECT_EQ(row.span.GetTotalSeconds() > 0, to > row.from);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OleDateTimeArithmetic,
    ::testing::Values(
        SpanRow{COleDateTime(2026, 12, 28, 10, 0, 0), COleDateTimeSpan(7, 0, 0, 0), "1/4/2027 10:00:00 AM"},
        SpanRow{COleDateTime(2026, 1, 31, 0, 0, 0), COleDateTimeSpan(1, 0, 0, 0), "2/1/2026"},
        SpanRow{COleDateTime(2024, 2, 28, 23, 30, 0), COleDateTimeSpan(0, 1, 0, 0), "2/29/2024 12:30:00 AM"},
        SpanRow{COleDateTime(2025, 2, 28, 23, 30, 0), COleDateTimeSpan(0, 1, 0, 0), "3/1/2025 12:30:00 AM"},
        SpanRow{COleDateTime(2027, 1, 1, 0, 0, 5), COleDateTimeSpan(0, 0, 0, -10), "12/31/2026 11:59:55 PM"},
        SpanRow{COleDateTime(2000, 3, 1, 12, 0, 0), COleDateTimeSpan(-1, 0, 0, 0), "2/29/2000 12:00:00 PM"},
        SpanRow{COleDateTime(1900, 3, 1, 0, 0, 0), COleDateTimeSpan(-1, 0, 0, 0), "2/28/1900"},
        SpanRow{COleDateTime(1899, 12, 31, 6, 0, 0), COleDateTimeSpan(-2, 0, 0, 0), "12/29/1899 6:00:00 AM"}));

TEST(OleDateTime, TextRoundTripsAndBadTextIsInvalid) {
    COleDateTime t;
    ASSERT_TRUE(t.ParseDateTime(u"12/15/2026 4:38:25 AM"));
    EXPECT_EQ(t, COleDateTime(2026, 12, 15, 4, 38, 25));
    ASSERT_TRUE(t.ParseDateTime(COleDateTime(2026, 7, 4, 0, 0, 0).Format()));
    EXPECT_EQ(t, COleDateTime(2026, 7, 4, 0, 0, 0));
    ASSERT_TRUE(t.ParseDateTime(u"2026-07-04 13:05"));
    EXPECT_EQ(Text(t.Format()), "7/4/2026 1:05:00 PM");
    EXPECT_EQ(Text(t.Format(VAR_DATEVALUEONLY)), "7/4/2026");
    EXPECT_EQ(Text(t.Format(u"%Y-%m-%d %H:%M:%S %A %B %#d")), "2026-07-04 13:05:00 Saturday July 4");
    ASSERT_TRUE(t.ParseDateTime(u"1/2/99"));
    EXPECT_EQ(t.GetYear(), 1999);
    EXPECT_EQ(t.GetDayOfWeek(), 7);  // a Saturday
    for (const char16_t* bad :
         {u"", u"13/1/2026", u"2/30/2026", u"1/1/2026 25:00", u"soon", u"1/1/2026 x", u"12:61", u"1/1/99999"}) {
        EXPECT_FALSE(t.ParseDateTime(bad)) << zuvo::text::ToUtf8(bad);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(Text(t.Format()), "Invalid DateTime");
    }
    EXPECT_FALSE(t.ParseDateTime(nullptr));
    EXPECT_EQ(t.GetStatus(), COleDateTime::null);
}

TEST(OleDateTime, RangesAndInvalidValuesCarryThrough) {
    // The span's limit: 3,615,897 days either way.
    EXPECT_EQ(COleDateTimeSpan(3615897, 0, 0, 0).GetStatus(), COleDateTimeSpan::valid);
    EXPECT_EQ(COleDateTimeSpan(3615898, 0, 0, 0).GetStatus(), COleDateTimeSpan::invalid);
    EXPECT_EQ(COleDateTimeSpan(-3615898, 0, 0, 0).GetStatus(), COleDateTimeSpan::invalid);
    COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
    EXPECT_EQ((now + COleDateTimeSpan(3615898, 0, 0, 0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1, 0, 0, 0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2026, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(99, 1, 1, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    // The OLE DATE: whole days from 30 December 1899, the fraction of the
    // day counting forward also before it.
    EXPECT_DOUBLE_EQ(static_cast<DATE>(COleDateTime(1900, 1, 1, 18, 0, 0)), 2.75);
    EXPECT_DOUBLE_EQ(static_cast<DATE>(COleDateTime(1899, 12, 29, 6, 0, 0)), -1.25);
    EXPECT_EQ(COleDateTime(-1.25), COleDateTime(1899, 12, 29, 6, 0, 0));
    EXPECT_EQ(COleDateTime(46371.5).Format(), CString(u"12/15/2026 12:00:00 PM"));
}

TEST(AfxDesktop, AccessibilityAnswersAreEmpty) {
    CWnd wnd;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(wnd.get_accName(self, &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(wnd.get_accValue(self, &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(wnd.get_accDescription(self, &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    VARIANT out{};
    out.vt = VT_I4;
    EXPECT_EQ(wnd.get_accRole(self, &out), S_FALSE);
    EXPECT_EQ(out.vt, VT_EMPTY);
    out.vt = VT_I4;
    EXPECT_EQ(wnd.get_accState(self, &out), S_FALSE);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(wnd.get_accName(self, nullptr), E_INVALIDARG);
}

}  // namespace
