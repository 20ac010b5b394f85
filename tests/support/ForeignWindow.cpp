#include "ForeignWindow.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "Eventually.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/ui/User.h"

namespace zuvo::test {

namespace {

LRESULT ForeignWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// args: the file for the handle, the name of the event that tells it to go.
ZUVO_CHILD_ROLE(zuvo_foreign_window) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ForeignWindowProc;
    wc.lpszClassName = u"ZuvoTestForeignWindow";
    if (!RegisterClassExW(&wc)) return 4;
    HWND window = CreateWindowExW(0, u"ZuvoTestForeignWindow", u"foreign", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window) return 2;
    {
        std::ofstream out(args.at(0) + ".tmp");
        out << reinterpret_cast<uintptr_t>(window);
    }
    // Renamed into place: the parent never reads half a handle.
    std::filesystem::rename(args.at(0) + ".tmp", args.at(0));
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, zuvo::text::FromUtf8(args.at(1)).c_str());
    const DWORD waited = WaitForSingleObject(done, 60000);
    CloseHandle(done);
    return waited == WAIT_OBJECT_0 ? 0 : 3;
}

ForeignWindow::ForeignWindow(const std::string& folder) {
    // Named after this process: test binaries that run at once each tell
    // only their own child to go.
    m_doneName = "ZuvoTestForeignWindowDone" + std::to_string(getpid());
    // Made before the child, manual-reset: a Close that comes before the
    // child opens it is not lost.
    m_done = CreateEventW(nullptr, TRUE, FALSE, zuvo::text::FromUtf8(m_doneName).c_str());
    const std::string handleFile = folder + "/foreign-window";
    m_child = std::make_unique<ChildProcess>("zuvo_foreign_window", std::vector<std::string>{handleFile, m_doneName});
    if (!Eventually([&] { return std::filesystem::exists(handleFile) || m_child->HasExited(); },
                    std::chrono::seconds(60)))
        return;
    uintptr_t value = 0;
    std::ifstream(handleFile) >> value;
    m_window = reinterpret_cast<HWND>(value);
}

ForeignWindow::~ForeignWindow() {
    if (!m_closed) Close();
}

int ForeignWindow::Close() {
    m_closed = true;
    ::SetEvent(m_done);
    const int code = m_child->Wait();
    CloseHandle(m_done);
    m_done = nullptr;
    return code;
}

}  // namespace zuvo::test
