// Window-creation hooks: the chain sees a window before its first message,
// passes notices on, can refuse a creation, and belongs to one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "UiTest.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

using zuvo::test::UiTest;

// Two hook slots the tests fill with closures (hook procedures are plain functions).
std::function<LRESULT(int, WPARAM, LPARAM)> g_hook[2];
// A hook procedure is a bare function pointer with no room for a context argument, so the slot
// number is baked in as N and each instantiation has its own address. The closure is looked up at
// call time: a test can swap g_hook[N] while the hook stays installed, but the slot must be filled
// before a window is created, since calling an empty std::function throws.
template <int N>
LRESULT HookProc(int code, WPARAM wParam, LPARAM lParam) {
    return g_hook[N](code, wParam, lParam);
}

class HookTest : public UiTest {
protected:
    // Installs the slot's procedure for the calling thread and records the handle for TearDown.
    // Any slot other than 0 selects the second one.
    HHOOK Hook(int slot) {
        HHOOK h = SetWindowsHookExW(WH_CBT, slot == 0 ? &HookProc<0> : &HookProc<1>, nullptr, GetCurrentThreadId());
        if (h) m_hooks.push_back(h);
        return h;
    }
    void TearDown() override {
        // Unhooking comes before the slots are cleared, so no installed hook can reach an empty
        // closure. The closures refer to locals of the test body, which are gone by now. A handle
        // the test already unhooked merely fails here, and the result is ignored.
        for (HHOOK h : m_hooks) UnhookWindowsHookEx(h);
        g_hook[0] = g_hook[1] = nullptr;
        UiTest::TearDown();
    }

private:
    std::vector<HHOOK> m_hooks;
};

TEST_F(HookTest, TheChainSeesEachWindowBeforeItsFirstMessageAndARefusalLeavesNoWindow) {
    HWND parent = Make(WS_OVERLAPPED, 0, 0, 200, 200);
    ClearLog();
    std::vector<std::string> calls;
    bool refuse = false;
    // The closures capture these by reference because the handles exist only after Hook() returns;
    // both are set before the first creation that reads them.
    HHOOK older = nullptr, newer = nullptr;
    g_hook[0] = [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        calls.push_back("older");
        return refuse ? 1 : CallNextHookEx(older, code, w, l);
    };
    g_hook[1] = [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto hwnd = reinterpret_cast<HWND>(w);
        const auto* cbt = reinterpret_cast<const CBT_CREATEWNDW*>(l);
        EXPECT_EQ(code, HCBT_CREATEWND);
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(GetParent(hwnd), parent);
        EXPECT_TRUE(Messages(hwnd).empty());  // not even WM_NCCREATE yet
        EXPECT_EQ(std::u16string(cbt->lpcs->lpszName), u"test");
        EXPECT_EQ(cbt->lpcs->hwndParent, parent);
        calls.push_back("newer");
        return CallNextHookEx(newer, code, w, l);
    };
    older = Hook(0);
    newer = Hook(1);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);

    HWND made = Make(WS_CHILD, 0, 0, 10, 10, parent, 0, 7);
    ASSERT_NE(made, nullptr);
    // The hook installed last runs first and reaches the earlier one only through CallNextHookEx,
    // hence "newer" and then "older".
    EXPECT_EQ(calls, (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(Messages(made, {WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));

    // A nonzero answer undoes the creation: no message, no handle, no child left.
    calls.clear();
    ClearLog();
    // The older hook now answers 1 and the newer one hands that answer back, so the refusal comes
    // from the far end of the chain.
    refuse = true;
    SetLastError(0);
    HWND refusedHandle = nullptr;
    // Make returns null for a refused creation, so the hook is the one place to learn the handle
    // that must be dead afterwards.
    g_hook[1] = [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        refusedHandle = reinterpret_cast<HWND>(w);
        return CallNextHookEx(newer, code, w, l);
    };
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, parent, 0, 8), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    ASSERT_NE(refusedHandle, nullptr);
    EXPECT_FALSE(IsWindow(refusedHandle));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(GetDlgItem(parent, 8), nullptr);
    // The window with id 7 is still the parent's first child and has no sibling after it, so the
    // refused one left no link behind.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), made);
    EXPECT_EQ(GetWindow(made, GW_HWNDNEXT), nullptr);

    // Unhooked, neither is called; a handle goes once.
    EXPECT_TRUE(UnhookWindowsHookEx(newer));
    EXPECT_TRUE(UnhookWindowsHookEx(older));
    SetLastError(0);
    EXPECT_FALSE(UnhookWindowsHookEx(older));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
    calls.clear();
    EXPECT_NE(Make(WS_CHILD, 0, 0, 10, 10, parent, 0, 9), nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(HookTest, HooksArePerThreadAndOnlyForTheCallersOwnThread) {
    const DWORD me = GetCurrentThreadId();
    // Each row spoils one argument and leaves the others valid, so the error can be put down to
    // that argument.
    struct {
        int kind;
        HOOKPROC proc;
        DWORD thread;
        DWORD error;
    } refused[] = {
        {WH_CBT, &HookProc<0>, 0, ERROR_INVALID_PARAMETER},       // every thread
        {WH_CBT, &HookProc<0>, me + 1, ERROR_INVALID_PARAMETER},  // another thread
        {WH_CBT, nullptr, me, ERROR_INVALID_FILTER_PROC},
        {2, &HookProc<0>, me, ERROR_INVALID_HOOK_FILTER},  // a kind not offered
    };
    for (const auto& r : refused) {
        // Cleared on each pass so that an error left by the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(SetWindowsHookExW(r.kind, r.proc, nullptr, r.thread), nullptr) << r.kind << " " << r.thread;
        EXPECT_EQ(GetLastError(), r.error) << r.kind << " " << r.thread;
    }

    std::vector<HWND> seenHere;
    g_hook[0] = [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        seenHere.push_back(reinterpret_cast<HWND>(w));
        return CallNextHookEx(nullptr, code, w, l);
    };
    ASSERT_NE(Hook(0), nullptr);
    // Another thread's creations do not reach this thread's hook, and its own
    // hook sees only its own.
    std::vector<HWND> seenThere;
    HWND madeThere = nullptr;
    std::thread other([&] {
        g_hook[1] = [&](int, WPARAM w, LPARAM) -> LRESULT {
            seenThere.push_back(reinterpret_cast<HWND>(w));
            return 0;
        };
        // Installed directly rather than through Hook(): the hook belongs to this thread, which
        // removes it before ending, and m_hooks stays untouched by a second thread.
        HHOOK h = SetWindowsHookExW(WH_CBT, &HookProc<1>, nullptr, GetCurrentThreadId());
        madeThere = Make(WS_POPUP, 0, 0, 10, 10);
        UnhookWindowsHookEx(h);
    });
    // The join must come before the checks below, which read what the other thread wrote without a
    // lock.
    other.join();
    EXPECT_NE(madeThere, nullptr);
    EXPECT_EQ(seenThere, (std::vector<HWND>{madeThere}));
    EXPECT_TRUE(seenHere.empty());
    HWND madeHere = Make(WS_POPUP, 0, 0, 10, 10);
    // Exactly one entry shows that this thread's hook was live all along, so its earlier silence
    // was not for want of a working hook.
    EXPECT_EQ(seenHere, (std::vector<HWND>{madeHere}));
    EXPECT_TRUE(std::find(seenThere.begin(), seenThere.end(), madeHere) == seenThere.end());
}

}  // namespace
