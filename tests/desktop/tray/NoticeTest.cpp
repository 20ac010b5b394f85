// The tray notices on the headless display: each test's own support with
// its threads, an owner window on the test's thread that records the
// results (and frees the network names they carry), clicks through the
// input API, and the support's history of the notices made and gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CTrayMessageData.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "MachineRootFixture.h"
#include "NResMan.h"
#include "PictureCompare.h"
#include "STrayNoticeLine.h"
#include "STrayNoticeRequest.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"

namespace {

namespace hl = zuvo::ui::headless;

// Every notice background is 120 pixels high (the connection ones 320
// wide, the others 260).
constexpr int kNoticeHeight = 120;

struct SNoticeResult {
    int code = -1;
    WPARAM wParam = 0;
    std::u16string ssid;
};

// The owner: records each result; a network name is taken and freed.
std::vector<SNoticeResult> g_noticeResults;

LRESULT NoticeOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != CTrayNoticeWindow::WM_NOTICE_RESULT) return DefWindowProcW(hwnd, message, wParam, lParam);
    SNoticeResult result;
    result.code = static_cast<int>(lParam);
    result.wParam = wParam;
    if (result.code == 5 || result.code == 7 || result.code == 9) {
        auto* ssid = reinterpret_cast<CString*>(wParam);
        if (ssid) result.ssid = ssid->Str();
        delete ssid;
    }
    g_noticeResults.push_back(result);
    return 1;
}

std::u16string NoticeLineText(HWND window, int index) {
    WCHAR text[256] = {};
    GetWindowTextW(GetDlgItem(window, static_cast<int>(CTrayNoticeWindow::FIRST_LINE_ID) + index), text, 256);
    return text;
}

// A text of the language bundle (kept for the life of the binary).
const WCHAR* Text(UINT id) {
    static std::vector<std::unique_ptr<CString>> kept;
    kept.push_back(std::make_unique<CString>(NResMan::LoadResString(id)));
    return kept.back()->GetString();
}

std::vector<STrayNoticeLine> NoticeLines(std::initializer_list<const WCHAR*> texts) {
    std::vector<STrayNoticeLine> lines;
    for (const WCHAR* text : texts) lines.emplace_back(text);
    return lines;
}

class TrayNotice : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        hl::SetScreenSaverRunning(false);
        g_noticeResults.clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &NoticeOwnerProc;
        wc.lpszClassName = u"ZuvoNoticeOwner";
        RegisterClassExW(&wc);
        m_owner = CreateWindowExW(0, u"ZuvoNoticeOwner", u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        m_support = std::make_unique<CTraySupport>();
    }
    void TearDown() override {
        m_support->Terminate();
        EXPECT_TRUE(m_support->HaveThreadsEnded());
        m_support.reset();
        DestroyWindow(m_owner);
        hl::DispatchPending();
        hl::SetScreenSaverRunning(false);
    }

    // Serves this thread's messages (the owner's results) until the
    // condition holds; a generous deadline only ends a hung test.
    static bool PumpUntil(const std::function<bool()>& condition) {
        const DWORD start = GetTickCount();
        while (!condition()) {
            if (GetTickCount() - start > 1200000) return condition();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            hl::DispatchPending();
        }
        return true;
    }

    void Show(int type, int stay, bool queue = false, bool keep = false, bool whenSuppressed = false,
              CTrayMessageData* data = nullptr, std::vector<STrayNoticeLine> lines = {}) {
        if (lines.empty()) lines = NoticeLines({u"First line", u"Second line", u"Third line", u"Fourth line"});
        m_support->ShowNotice(type, lines, stay, m_owner, queue, keep, whenSuppressed, data);
    }

    // The notice, fully open (its slide has ended); null when none comes.
    HWND WaitOpen() {
        HWND window = nullptr;
        PumpUntil([&] {
            window = m_support->NoticeWindow();
            if (!window) return false;
            RECT rc{};
            GetWindowRect(window, &rc);
            return IsWindowVisible(window) && rc.bottom - rc.top == kNoticeHeight;
        });
        return window;
    }
    bool WaitGone() {
        return PumpUntil([&] { return !m_support->IsBusy() && m_support->NoticeWindow() == nullptr; });
    }

    static std::u16string LineText(HWND window, int index) { return NoticeLineText(window, index); }
    // A click at a point of the notice, through the input API.
    static void ClickAt(HWND window, int x, int y) {
        RECT rc{};
        GetWindowRect(window, &rc);
        hl::Click(rc.left + x, rc.top + y);
    }
    static void ClickLine(HWND window, int index) { ClickAt(window, 72, static_cast<int>(40 + 20 * index + 7)); }

    HWND m_owner = nullptr;
    std::unique_ptr<CTraySupport> m_support;
};

TEST_F(TrayNotice, ASecondRequestIsDroppedUnlessQueuedAndTheQueuedShowInOrderEachAfterThePrevious) {
    Show(CTrayNoticeWindow::kConnected, 1);
    ASSERT_NE(WaitOpen(), nullptr);
    Show(CTrayNoticeWindow::kConnecting, 0);
    Show(CTrayNoticeWindow::kRoamFailed, 1, true);
    Show(CTrayNoticeWindow::kUserClose, 1, true);
    EXPECT_TRUE(PumpUntil([&] { return m_support->History().size() == 6 && !m_support->IsBusy(); }));
    // Made, gone, made, gone: never two at once, the dropped one never.
    EXPECT_EQ(m_support->History(), (std::vector<int>{4, -5, 3, -4, 2, -3}));
    EXPECT_EQ(m_support->GetNoticeType(), CTraySupport::NO_NOTICE);
}

// The main window closes a notice and asks for the next in one go (the
// connecting notice that has not opened yet becomes the connected one so):
// the next shows once the closing one has gone, with its type. A queued
// marker behind it shows in any case, so a dropped request is seen.
TEST_F(TrayNotice, ARequestRightAfterACloseShowsOnceTheClosedNoticeHasGone) {
    const int marker = CTrayNoticeWindow::kConnectFailed;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const size_t before = m_support->History().size();
        Show(CTrayNoticeWindow::kConnecting, 0);
        ASSERT_NE(WaitOpen(), nullptr);
        m_support->CloseNotice();
        Show(CTrayNoticeWindow::kConnected, 0);
        Show(marker, 1, true, false, true);
        ASSERT_TRUE(PumpUntil([&] { return m_support->History().size() >= before + 3; }));
        EXPECT_EQ(m_support->History()[before + 2], CTrayNoticeWindow::kConnected);
        if (m_support->History()[before + 2] == CTrayNoticeWindow::kConnected) {
            EXPECT_EQ(m_support->GetNoticeType(), CTrayNoticeWindow::kConnected);
            m_support->CloseNotice();
        }
        ASSERT_TRUE(PumpUntil([&] { return !m_support->IsBusy() && m_support->History().back() == -marker - 1; }));
    }
}

TEST_F(TrayNotice, AfterTheCloseButtonOnlyRequestsShownWhenSuppressedShow) {
    Show(CTrayNoticeWindow::kConnected, 0);
    HWND window = WaitOpen();
    ASSERT_NE(window, nullptr);
    ClickAt(window, 320 - 22 + 7, 8 + 7);
    ASSERT_TRUE(WaitGone());
    EXPECT_TRUE(m_support->IsSuppressed());
    struct SCase {
        int type;
        bool whenSuppressed;
        bool shown;
    };
    const std::vector<SCase> cases = {
        {CTrayNoticeWindow::kConnecting, false, false},     {CTrayNoticeWindow::kRoamFailed, false, false},
        {CTrayNoticeWindow::kPremiumAvailable, true, true}, {CTrayNoticeWindow::kConnectFailed, true, true},
        {CTrayNoticeWindow::kPremiumOffer, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const size_t before = m_support->History().size();
        Show(c.type, 1, false, false, c.whenSuppressed);
        // A marker behind it, queued and shown when suppressed: once it is
        // gone, the request before it was decided.
        Show(CTrayNoticeWindow::kConnectFailed, 1, true, false, true);
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<int> h = m_support->History();
            return h.size() > before && h.back() == -CTrayNoticeWindow::kConnectFailed - 1 && !m_support->IsBusy();
        }));
        const std::vector<int> h = m_support->History();
        std::vector<int> expected;
        if (c.shown) expected = {c.type, -c.type - 1};
        expected.push_back(CTrayNoticeWindow::kConnectFailed);
        expected.push_back(-CTrayNoticeWindow::kConnectFailed - 1);
        EXPECT_EQ(std::vector<int>(h.begin() + static_cast<long>(before), h.end()), expected);
    }
}

TEST_F(TrayNotice, BringingTheWindowForwardClosesOnlyANoticeWithoutStayThatIsNotKept) {
    struct SCase {
        int stay;
        bool keep;
        bool closes;
    };
    for (const SCase& c : std::vector<SCase>{{0, false, true}, {0, true, false}, {30, false, false}}) {
        SCOPED_TRACE("stay " + std::to_string(c.stay) + (c.keep ? ", kept" : ""));
        Show(CTrayNoticeWindow::kConnecting, c.stay, false, c.keep);
        HWND window = WaitOpen();
        ASSERT_NE(window, nullptr);
        m_support->CloseNotice();
        // The update follows the close on the support's thread: it shows
        // only on a notice that was left open.
        m_support->UpdateNoticeLine(STrayNoticeLine(u"After the close"), 1);
        if (c.closes) {
            EXPECT_TRUE(WaitGone());
        } else {
            EXPECT_TRUE(PumpUntil([&] { return LineText(window, 1) == u"After the close"; }));
            EXPECT_EQ(m_support->NoticeWindow(), window);
            PostMessageW(window, CTrayNoticeWindow::WM_NOTICE_CLOSE, 0, 0);
            EXPECT_TRUE(WaitGone());
        }
    }
}

TEST_F(TrayNotice, PremiumNoticesAnswerOnceWithTheNameOrTheirWindowAtTheTimeOut) {
    struct SCase {
        int type;
        int stay;
        int clickLine;  // -1: none (the time-out, or the cancel below)
        bool cancel;
        int code;  // -1: no answer
        bool withName;
        bool withWindow;
    };
    const std::vector<SCase> cases = {
        {CTrayNoticeWindow::kPremiumAvailable, 1, -1, false, 6, false, true},
        {CTrayNoticeWindow::kPremiumAvailable, 30, 2, false, 5, true, false},
        {CTrayNoticeWindow::kPremiumAvailable, 30, 3, false, 6, false, false},
        {CTrayNoticeWindow::kPremiumAvailable, 30, -1, true, -1, false, false},
        {CTrayNoticeWindow::kPremiumOffer, 1, -1, false, 8, false, true},
        {CTrayNoticeWindow::kPremiumOffer, 30, 1, false, 7, true, false},
        {CTrayNoticeWindow::kPremiumOffer, 30, 2, false, 9, true, false},
        {CTrayNoticeWindow::kPremiumOffer, 30, 3, false, 8, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", line " + std::to_string(c.clickLine));
        g_noticeResults.clear();
        Show(c.type, c.stay, true, true, true, new CSSIDTrayMessageData(CString(u"CafeNet")),
             {STrayNoticeLine(u"Premium spot CafeNet available", true, false, true),
              STrayNoticeLine(u"Connect to spot", false, true),
              STrayNoticeLine(u"Always connect to premium spots", false, true),
              STrayNoticeLine(u"No thanks", false, true)});
        HWND window = WaitOpen();
        ASSERT_NE(window, nullptr);
        if (c.clickLine >= 0) ClickLine(window, c.clickLine);
        if (c.cancel) m_support->CancelPremiumNotice();
        ASSERT_TRUE(WaitGone());
        hl::DispatchPending();
        if (c.code < 0) {
            EXPECT_TRUE(g_noticeResults.empty());
            continue;
        }
        ASSERT_EQ(g_noticeResults.size(), 1u);
        EXPECT_EQ(g_noticeResults[0].code, c.code);
        EXPECT_EQ(g_noticeResults[0].ssid, c.withName ? u"CafeNet" : u"");
        EXPECT_EQ(g_noticeResults[0].wParam == reinterpret_cast<WPARAM>(window), c.withWindow);
        if (!c.withName && !c.withWindow) {
            EXPECT_EQ(g_noticeResults[0].wParam, 0u);
        }
    }
}

TEST_F(TrayNotice, SlidesInAtTheWorkAreasCornerByTheTaskbar) {
    struct SCase {
        RECT work;
        RECT placed;
    };
    const std::vector<SCase> cases = {
        {RECT{0, 0, 1024, 738}, RECT{704, 618, 1024, 738}},
        {RECT{0, 30, 1024, 768}, RECT{704, 30, 1024, 150}},
        {RECT{40, 0, 1024, 768}, RECT{704, 648, 1024, 768}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.work.top) + " " + std::to_string(c.work.bottom));
        hl::SetScreen(1024, 768, c.work);
        Show(CTrayNoticeWindow::kConnected, 0);
        HWND window = WaitOpen();
        ASSERT_NE(window, nullptr);
        RECT rc{};
        GetWindowRect(window, &rc);
        EXPECT_EQ(rc.left, c.placed.left);
        EXPECT_EQ(rc.top, c.placed.top);
        EXPECT_EQ(rc.right, c.placed.right);
        EXPECT_EQ(rc.bottom, c.placed.bottom);
        // Never the foreground: the notice took no focus.
        EXPECT_NE(GetForegroundWindow(), window);
        m_support->CloseNotice();
        ASSERT_TRUE(WaitGone());
    }
}

TEST_F(TrayNotice, ASkippedRequestIsFreedAndTheQueueGoesOn) {
    // A screen saver runs: nothing shows, the support is free again.
    hl::SetScreenSaverRunning(true);
    Show(CTrayNoticeWindow::kConnected, 1);
    Show(CTrayNoticeWindow::kRoamFailed, 1, true);
    ASSERT_TRUE(PumpUntil([&] { return m_support->RequestsEnded() == 2 && !m_support->IsBusy(); }));
    EXPECT_EQ(m_support->NoticesShown(), 0u);
    hl::SetScreenSaverRunning(false);
    // A type without a background makes no window; the queued one after it shows.
    Show(42, 1, false, false, false, new CSSIDTrayMessageData(CString(u"Lost")));
    Show(CTrayNoticeWindow::kRoamFailed, 1, true);
    EXPECT_TRUE(PumpUntil([&] { return m_support->History().size() == 2 && !m_support->IsBusy(); }));
    EXPECT_EQ(m_support->History(), (std::vector<int>{3, -4}));
}

TEST_F(TrayNotice, AFloodOfRequestsShowsOneNoticeAndFreesTheRest) {
    Show(CTrayNoticeWindow::kConnecting, 0);
    HWND window = WaitOpen();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 1000; ++i) {
        Show(CTrayNoticeWindow::kConnecting, 0, false, false, false, new CSSIDTrayMessageData(CString(u"x")));
        m_support->UpdateNoticeLine(STrayNoticeLine(u"Stage"), i % 4);
    }
    m_support->UpdateNoticeLine(STrayNoticeLine(u"Last"), 0);
    EXPECT_TRUE(PumpUntil([&] { return LineText(window, 0) == u"Last"; }));
    EXPECT_EQ(m_support->NoticesShown(), 1u);
    EXPECT_EQ(m_support->QueuedCount(), 0u);
}

TEST_F(TrayNotice, TerminateWhileANoticeSendsItsResultEndsEveryThread) {
    Show(CTrayNoticeWindow::kPremiumAvailable, 0, true, true, true, new CSSIDTrayMessageData(CString(u"CafeNet")));
    ASSERT_NE(WaitOpen(), nullptr);
    // The closing notice sends its time-out answer to this thread while it
    // waits in Terminate: the wait answers it.
    m_support->Terminate();
    EXPECT_TRUE(m_support->HaveThreadsEnded());
    ASSERT_EQ(g_noticeResults.size(), 1u);
    EXPECT_EQ(g_noticeResults[0].code, 6);
    // After the end nothing is taken any more.
    Show(CTrayNoticeWindow::kConnecting, 0, false, false, false, new CSSIDTrayMessageData(CString(u"x")));
    m_support->UpdateNoticeLine(STrayNoticeLine(u"x"), 0);
    EXPECT_FALSE(m_support->IsNoticeShown());
}

// A notice run on this thread: a thread timer calls the step once the
// notice is fully open; the step closes it, and Show returns.
std::function<void(HWND)> g_noticeOpenStep;

void RunNoticeOpenStep(HWND, UINT, UINT_PTR id, DWORD) {
    HWND window = FindWindowW(nullptr, u"TRAY_MSG");
    if (!window || !IsWindowVisible(window)) return;
    RECT rc{};
    GetWindowRect(window, &rc);
    if (rc.bottom - rc.top != kNoticeHeight) return;
    KillTimer(nullptr, id);
    g_noticeOpenStep(window);
    PostMessageW(window, CTrayNoticeWindow::WM_NOTICE_CLOSE, 0, 0);
}

void RunNoticeHere(CTraySupport* support, int type, const std::vector<STrayNoticeLine>& lines,
                   std::function<void(HWND)> step) {
    g_noticeOpenStep = std::move(step);
    auto* request = new STrayNoticeRequest;
    request->m_type = type;
    request->m_lines = lines;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, &RunNoticeOpenStep);
    {
        CTrayNoticeWindow window(support);
        window.Show(request);
    }
    KillTimer(nullptr, timer);
    delete request;
}

TEST_F(TrayNotice, LineUpdatesChangeTheShownLineUnlessTheTypeLocksItsLines) {
    struct SCase {
        int type;
        int index;
        const WCHAR* text;
        int line;
        std::u16string shown;
    };
    const std::vector<SCase> cases = {
        {CTrayNoticeWindow::kConnecting, 1, u"Obtaining an address", 1, u"Obtaining an address"},
        {CTrayNoticeWindow::kConnecting, 7, u"Beyond the last", 3, u"Beyond the last"},
        {CTrayNoticeWindow::kConnecting, -2, u"Before the first", 0, u"Before the first"},
        // A name from the network stays on its one line.
        {CTrayNoticeWindow::kConnected, 2, u"Cafe\nNet\t2", 2, u"Cafe Net 2"},
        {CTrayNoticeWindow::kGotBetter, 1, u"Changed", 1, u"Second line"},
        {CTrayNoticeWindow::kMandatoryUpdate, 1, u"Changed", 1, u"Second line"},
        {CTrayNoticeWindow::kOptionalUpdate, 1, u"Changed", 1, u"Second line"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", index " + std::to_string(c.index));
        std::u16string shown = u"<not open>";
        RunNoticeHere(m_support.get(), c.type, NoticeLines({u"First line", u"Second line", u"Third line"}),
                      [&](HWND window) {
                          SendMessageW(window, CTrayNoticeWindow::WM_NOTICE_UPDATE_LINE,
                                       reinterpret_cast<WPARAM>(new STrayNoticeLine(c.text)), c.index);
                          shown = NoticeLineText(window, c.line);
                      });
        EXPECT_EQ(shown, c.shown);
    }
}

// The notice's picture, fully open, against its fixture.
struct SNoticeDump {
    std::string name;
    bool matched = false;
    std::string failure;
};
SNoticeDump g_noticeDump;

void DumpOpenNotice(HWND window) {
    // The documentation's picture, made again on request.
    if (const char* doc = std::getenv("ZUVO_TRAY_NOTICE_PNG"); doc && g_noticeDump.name == "notice-connecting")
        DumpWindowToPng(window, zuvo::text::FromUtf8(doc).c_str());
    const std::string out = std::string(ZUVO_TRAY_TEST_OUTPUT) + "/" + g_noticeDump.name + ".dump.png";
    zuvo::test::TestPicture picture;
    if (!DumpWindowToPng(window, zuvo::text::FromUtf8(out).c_str()) || !zuvo::test::ReadTestPicture(out, picture)) {
        g_noticeDump.failure = "no dump";
    } else {
        const auto result = zuvo::test::MatchesFixturePicture(
            picture, std::string(ZUVO_TRAY_PICTURES) + "/" + g_noticeDump.name + ".png", ZUVO_TRAY_TEST_OUTPUT);
        g_noticeDump.matched = static_cast<bool>(result);
        if (!result) g_noticeDump.failure = result.message();
    }
}

TEST_F(TrayNotice, PicturesOfTheConnectingAndTheOptionalUpdateNotices) {
    struct SCase {
        const char* name;
        int type;
        std::vector<STrayNoticeLine> lines;
    };
    const std::vector<SCase> cases = {
        // As the main window words them: the roaming stage's lines, and the
        // optional update's.
        {"notice-connecting",
         CTrayNoticeWindow::kConnecting,
         {STrayNoticeLine(Text(1788)), STrayNoticeLine(u"CafeNet", true, false, true), STrayNoticeLine(Text(734)),
          STrayNoticeLine(u"", false, false, false, 416)}},
        {"notice-optional-update",
         CTrayNoticeWindow::kOptionalUpdate,
         {STrayNoticeLine(Text(1821)), STrayNoticeLine(Text(1823)), STrayNoticeLine(Text(1822), false, true),
          STrayNoticeLine(Text(1816), false, true)}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_noticeDump = SNoticeDump();
        g_noticeDump.name = c.name;
        g_noticeDump.failure = "never open";
        RunNoticeHere(m_support.get(), c.type, c.lines, &DumpOpenNotice);
        EXPECT_TRUE(g_noticeDump.matched) << g_noticeDump.failure;
    }
}

}  // namespace
