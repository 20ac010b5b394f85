// A fixture for window tests: a fresh machine root and headless screen, a
// window class whose procedure records every message and lets the test
// answer some, and clean-up of the windows the test thread made.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/ui/Headless.h"
#include "platform/ui/PaintRegion.h"
#include "platform/ui/User.h"

namespace zuvo::test {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class UiTest : public MachineRootTest {
protected:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    void SetUp() override;
    void TearDown() override;

    // A window of the recording class.
    HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, DWORD exStyle = 0, int id = 0);
    // The messages `hwnd` got (all windows when null) among `only` (all when empty).
    std::vector<UINT> Messages(HWND hwnd, std::vector<UINT> only = {});
    std::vector<Seen> Log();
    void ClearLog();
    int Count(HWND hwnd, UINT msg);

    // Answers messages before the default procedure does (any thread).
    Handler handler;

    static constexpr const char16_t* kClass = u"ZuvoTestWindow";

private:
    static LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    std::mutex m_lock;
    std::vector<Seen> m_log;
    static UiTest* s_current;
};

}  // namespace zuvo::test
