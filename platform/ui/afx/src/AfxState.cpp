#include "AfxState.h"

#include <mutex>
#include <shared_mutex>

namespace zuvo::afx {

namespace {

struct PermanentMap {
    std::shared_mutex lock;
    std::unordered_map<HWND, CWnd*> windows;
};

PermanentMap& Permanent() {
    static auto* map = new PermanentMap;  // outlives every thread's last window
    return *map;
}

}  // namespace

ThreadState::~ThreadState() { DeleteTemporaries(*this); }

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

CWinThread*& CurrentThread() {
    thread_local CWinThread* thread = nullptr;
    return thread;
}

bool MapPermanent(HWND hwnd, CWnd* wnd) {
    auto& map = Permanent();
    std::unique_lock guard(map.lock);
    return map.windows.emplace(hwnd, wnd).second;
}

void UnmapPermanent(HWND hwnd, CWnd* wnd) {
    auto& map = Permanent();
    std::unique_lock guard(map.lock);
    auto it = map.windows.find(hwnd);
    if (it != map.windows.end() && it->second == wnd) map.windows.erase(it);
}

CWnd* LookupPermanent(HWND hwnd) {
    auto& map = Permanent();
    std::shared_lock guard(map.lock);
    auto it = map.windows.find(hwnd);
    return it == map.windows.end() ? nullptr : it->second;
}

CWinApp*& App() {
    static CWinApp* app = nullptr;
    return app;
}

}  // namespace zuvo::afx

_AFX_THREAD_STATE* AfxGetThreadState() { return &zuvo::afx::State(); }
