// Threads whose input AttachThreadInput joined.
#include <mutex>
#include <set>
#include <utility>

#include "WindowSystem.h"
#include "platform/WinError.h"
#include "platform/ui/Input.h"

namespace {

// Keeps one process-wide set of joined thread pairs under a mutex, which AttachThreadInput changes
// and InputAttached queries. Only direct pairs count: joining 1 with 2 and 2 with 3 leaves 1 and 3
// unattached.
struct Joined {
    std::mutex lock;
    std::set<std::pair<DWORD, DWORD>> pairs;  // the lower id first
};

// Not deleted, so the mutex and set outlive static destruction at exit.
Joined& J() {
    static Joined* joined = new Joined;
    return *joined;
}

// Both (7, 3) and (3, 7) give {3, 7}, so argument order doesn't matter.
std::pair<DWORD, DWORD> Key(DWORD a, DWORD b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

}  // namespace

namespace zuvo::ui::detail {

bool InputAttached(DWORD a, DWORD b) {
    std::lock_guard<std::mutex> g(J().lock);
    return J().pairs.count(Key(a, b)) != 0;
}

}  // namespace zuvo::ui::detail

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach) {
    if (!idAttach || !idAttachTo || idAttach == idAttachTo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(J().lock);
    if (attach) {
        // Repeated attaches succeed but aren't counted: one detach undoes them all.
        J().pairs.insert(Key(idAttach, idAttachTo));
        return TRUE;
    }
    if (J().pairs.erase(Key(idAttach, idAttachTo)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
