// Window hooks: the chain's order, unhooking, the hooks coming off when the
// window goes or the session ends, the framework's Default inside a hook, a
// C++ exception in a hook, and the misuses that must do no harm.
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "CSubclassWnd.h"
#include "LoggerProbe.h"
#include "SkinnedControlsSupport.h"
#include "platform/ui/afx/AfxThreadState.h"

namespace {

constexpr UINT kHookProbeMsg = WM_USER + 41;
constexpr UINT kHookThrowMsg = WM_USER + 42;
constexpr UINT kHookDestroyMsg = WM_USER + 43;

// What the window's own procedure (the one before any hook) received.
std::vector<std::string>* g_hookLog = nullptr;

LRESULT HookTestOwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_hookLog && (msg == kHookProbeMsg || msg == kHookThrowMsg || msg == WM_NCDESTROY || msg == WM_ENDSESSION))
        g_hookLog->push_back("own:" + std::to_string(msg));
    if (msg == kHookProbeMsg) return 7;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hook that notes each probe message with its name and passes it on; on
// request it throws, or destroys its window, while handling one.
class NamedHook : public CSubclassWnd {
public:
    explicit NamedHook(std::string name) : m_name(std::move(name)) {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kHookProbeMsg || msg == kHookThrowMsg || msg == kHookDestroyMsg)
            g_hookLog->push_back(m_name + ":" + std::to_string(msg));
        if (msg == kHookThrowMsg && m_throws) throw std::runtime_error("a hook failed");
        if (msg == kHookDestroyMsg) ::DestroyWindow(GetHooked()->GetSafeHwnd());
        return CSubclassWnd::WindowProc(msg, wParam, lParam);
    }
    bool m_throws = false;

private:
    std::string m_name;
};

class SubclassWnd : public zuvo::test::SkinnedControlsTest {
protected:
    void SetUp() override {
        SkinnedControlsTest::SetUp();
        g_hookLog = &log_;
        static const ATOM registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &HookTestOwnProc;
            wc.lpszClassName = u"ZuvoHookTestWindow";
            return RegisterClassExW(&wc);
        }();
        ASSERT_NE(0, registered);
        HWND hwnd = CreateWindowExW(0, u"ZuvoHookTestWindow", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                    nullptr);
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(window_.Attach(hwnd));
    }
    void TearDown() override {
        if (window_.GetSafeHwnd()) {
            HWND hwnd = window_.Detach();
            ::DestroyWindow(hwnd);
        }
        g_hookLog = nullptr;
        SkinnedControlsTest::TearDown();
    }
    std::vector<std::string> Take() { return std::exchange(log_, {}); }
    static std::string N(const char* who, UINT msg) { return std::string(who) + ":" + std::to_string(msg); }
    LRESULT Send(UINT msg) { return ::SendMessageW(window_.GetSafeHwnd(), msg, 0, 0); }

    std::vector<std::string> log_;
    CWnd window_;
};

TEST_F(SubclassWnd, TheLastHookSeesEachMessageFirstAndEveryHookComesOffWithTheWindow) {
    HWND hwnd = window_.GetSafeHwnd();
    const LONG_PTR own = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    NamedHook first("first"), second("second");
    ASSERT_TRUE(first.HookWindow(&window_));
    ASSERT_TRUE(second.HookWindow(&window_));
    EXPECT_EQ(&second, CSubclassWndMap::GetHookMap().Lookup(hwnd));
    EXPECT_EQ(&first, second.GetNext());
    EXPECT_EQ(&window_, first.GetHooked());
    EXPECT_EQ(7, Send(kHookProbeMsg));
    EXPECT_EQ(
        (std::vector<std::string>{N("second", kHookProbeMsg), N("first", kHookProbeMsg), N("own", kHookProbeMsg)}),
        Take());

    // Unhooking the first keeps the second working.
    ASSERT_TRUE(first.HookWindow(nullptr));
    EXPECT_EQ(nullptr, second.GetNext());
    EXPECT_EQ(nullptr, first.GetHooked());
    EXPECT_EQ(7, Send(kHookProbeMsg));
    EXPECT_EQ((std::vector<std::string>{N("second", kHookProbeMsg), N("own", kHookProbeMsg)}), Take());

    // Hooked again, then the window goes: the window's own procedure gets
    // WM_NCDESTROY with no hook left on it.
    ASSERT_TRUE(first.HookWindow(&window_));
    EXPECT_NE(own, GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    const INT_PTR before = CSubclassWndMap::GetHookMap().GetCount();
    window_.Detach();
    ASSERT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(nullptr, CSubclassWndMap::GetHookMap().Lookup(hwnd));
    EXPECT_EQ(before - 1, CSubclassWndMap::GetHookMap().GetCount());
    EXPECT_FALSE(first.IsHooked());
    EXPECT_FALSE(second.IsHooked());
    const std::vector<std::string> log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(N("own", WM_NCDESTROY), log.back());
}

TEST_F(SubclassWnd, TheSessionsEndTakesEveryHookOffAndGivesTheWindowItsOwnProcedureBack) {
    HWND hwnd = window_.GetSafeHwnd();
    const LONG_PTR own = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    NamedHook first("first"), second("second");
    ASSERT_TRUE(first.HookWindow(&window_));
    ASSERT_TRUE(second.HookWindow(&window_));
    ::SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ((std::vector<std::string>{N("own", WM_ENDSESSION)}), Take());
    EXPECT_EQ(own, GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, CSubclassWndMap::GetHookMap().Lookup(hwnd));
    EXPECT_EQ(7, Send(kHookProbeMsg));
    EXPECT_EQ((std::vector<std::string>{N("own", kHookProbeMsg)}), Take());
}

// A framework window whose handler asks for the default handling of the
// message it is given.
class DefaultAsker : public CWnd {
public:
    LRESULT AskDefault() { return Default(); }
};

class DefaultHook : public CSubclassWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_GETTEXTLENGTH) {
            seen = AfxGetThreadState()->m_lastSentMsg;
            return static_cast<DefaultAsker*>(GetHooked())->AskDefault();
        }
        return CSubclassWnd::WindowProc(msg, wParam, lParam);
    }
    MSG seen{};
};

TEST_F(SubclassWnd, DefaultInsideAHookAnswersTheHookedMessage) {
    DefaultAsker asker;
    ASSERT_TRUE(asker.CreateEx(0, AfxRegisterWndClass(0), u"hello", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    DefaultHook hook;
    ASSERT_TRUE(hook.HookWindow(&asker));
    _AFX_THREAD_STATE* state = AfxGetThreadState();
    const MSG outer{nullptr, WM_USER + 99, 1, 2, 0, {0, 0}};
    state->m_lastSentMsg = outer;
    EXPECT_EQ(5, ::SendMessageW(asker.GetSafeHwnd(), WM_GETTEXTLENGTH, 0, 0));
    EXPECT_EQ(static_cast<UINT>(WM_GETTEXTLENGTH), hook.seen.message);
    EXPECT_EQ(asker.GetSafeHwnd(), hook.seen.hwnd);
    // The record is given back after the message.
    EXPECT_EQ(outer.message, state->m_lastSentMsg.message);
    EXPECT_EQ(outer.wParam, state->m_lastSentMsg.wParam);
    asker.DestroyWindow();
    EXPECT_FALSE(hook.IsHooked());
}

TEST_F(SubclassWnd, AnExceptionInTheNextHookGivesZeroAndATraceAndTheWindowGoesOn) {
    CLoggerProbe::StartCapture();
    NamedHook thrower("thrower"), outer("outer");
    thrower.m_throws = true;
    ASSERT_TRUE(thrower.HookWindow(&window_));
    ASSERT_TRUE(outer.HookWindow(&window_));
    EXPECT_EQ(0, Send(kHookThrowMsg));
    EXPECT_EQ((std::vector<std::string>{N("outer", kHookThrowMsg), N("thrower", kHookThrowMsg)}), Take());
    std::vector<unsigned> traced;
    for (const std::string& record : CLoggerProbe::TakeRecords()) {
        SParsedRecord r = SParsedRecord::Parse(record);
        if (r.FileId() == 270) {
            traced.push_back(r.MessageId());
            EXPECT_EQ((std::vector<std::string>{std::to_string(kHookThrowMsg)}), r.payload);
        }
    }
    EXPECT_EQ(std::vector<unsigned>{12771}, traced);
    EXPECT_EQ(7, Send(kHookProbeMsg));
    EXPECT_EQ(
        (std::vector<std::string>{N("outer", kHookProbeMsg), N("thrower", kHookProbeMsg), N("own", kHookProbeMsg)}),
        Take());
    CLoggerProbe::StopCapture();
}

TEST_F(SubclassWnd, MisusesDoNoHarm) {
    HWND hwnd = window_.GetSafeHwnd();
    NamedHook idle("idle"), hook("hook");
    // Unhooking a hook that hooks nothing.
    EXPECT_TRUE(idle.HookWindow(nullptr));
    EXPECT_EQ(nullptr, CSubclassWndMap::GetHookMap().Lookup(hwnd));

    // Hooking a window that is gone.
    CWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
    HWND goneHandle = gone.GetSafeHwnd();
    gone.DestroyWindow();
    EXPECT_FALSE(idle.HookWindow(&gone));
    EXPECT_FALSE(idle.IsHooked());
    EXPECT_EQ(nullptr, CSubclassWndMap::GetHookMap().Lookup(goneHandle));

    // A hook object that goes while hooked comes off its window.
    {
        NamedHook shortLived("short");
        ASSERT_TRUE(shortLived.HookWindow(&window_));
        ASSERT_TRUE(hook.HookWindow(&window_));
    }
    EXPECT_EQ(7, Send(kHookProbeMsg));
    EXPECT_EQ((std::vector<std::string>{N("hook", kHookProbeMsg), N("own", kHookProbeMsg)}), Take());

    // The window destroyed from inside a hook's handling: the message that
    // was being passed on ends with 0 and nothing is left behind.
    EXPECT_EQ(0, ::SendMessageW(hwnd, kHookDestroyMsg, 0, 0));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(hook.IsHooked());
    EXPECT_EQ(nullptr, CSubclassWndMap::GetHookMap().Lookup(hwnd));
    const std::vector<std::string> log = Take();
    EXPECT_EQ((std::vector<std::string>{N("hook", kHookDestroyMsg), N("own", WM_NCDESTROY)}), log);
}

}  // namespace
