// Per-thread window-creation hooks. A chain lives in its thread's record and
// is only ever run on that thread; hook procedures run without the lock, so
// they may create windows, hook and unhook.
#include <atomic>
#include <cstdint>

#include "WindowSystem.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::detail {

namespace {

HHOOK NewHookHandle() {
    static std::atomic<uintptr_t> next{1};
    return reinterpret_cast<HHOOK>(next.fetch_add(1));
}

}  // namespace

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
    ThreadUi* me = MeIfAny();
    if (!me) return 0;
    HOOKPROC proc = nullptr;
    {
        Guard g(S().lock);
        if (me->cbtHooks.empty()) return 0;
        proc = me->cbtHooks.front().second;
    }
    return proc(code, wParam, lParam);
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (kind != WH_CBT) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    // Only the caller's own thread: nothing needs more, and a hook run on
    // another thread would call into code that thread knows nothing of.
    if (threadId == 0 || threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ThreadUi& me = Me();
    HHOOK hook = NewHookHandle();
    Guard g(S().lock);
    me.cbtHooks.insert(me.cbtHooks.begin(), {hook, proc});
    return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    Guard g(S().lock);
    for (auto& [id, t] : S().threads) {
        auto& chain = t->cbtHooks;
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (it->first != hook) continue;
            chain.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    ThreadUi* me = MeIfAny();
    if (!me) return 0;
    HOOKPROC next = nullptr;
    {
        Guard g(S().lock);
        auto& chain = me->cbtHooks;
        for (size_t i = 0; i < chain.size(); ++i) {
            if (chain[i].first != hook) continue;
            if (i + 1 < chain.size()) next = chain[i + 1].second;
            break;
        }
    }
    return next ? next(code, wParam, lParam) : 0;
}
