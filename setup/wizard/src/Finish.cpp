#include "Install.h"
#include "SetupLog.h"
#include "Statistics.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/web/CWebBrowser.h"

namespace {
constexpr DWORD kReportPageMs = 10000;
}

// There is no browser program to start hidden: a hidden browser control of
// the wizard's own loads the page, and its end ends its web host. The page
// gets up to 10 s; once it has loaded (or failed) nothing is left for the
// host to do, so the wizard does not sit out the rest (that wait was most
// of a silent installation's time). Cookies the page sets stay in the
// user's browser data.
void OpenReportPageHidden() {
    const CString url = BuildReportUrl();
    CWnd holder;
    if (!holder.CreateEx(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr)) {
        LogMessage(u"OpenReportPageHidden(). The hidden browser's window cannot be made [%d]", GetLastError());
        return;
    }
    CWebBrowser browser;
    const RECT rect{0, 0, 800, 600};
    if (!browser.Create(nullptr, WS_CHILD, rect, &holder, 1)) {
        LogMessage(u"OpenReportPageHidden(). The hidden browser cannot be made [%d]", GetLastError());
        holder.DestroyWindow();
        return;
    }
    browser.SetSilent(TRUE);
    browser.Navigate(url.GetString(), nullptr, nullptr, nullptr, nullptr);
    // The page loads while this thread serves its messages; the control is
    // busy until its document completes, fails or its host ends.
    const ULONGLONG deadline = GetTickCount64() + kReportPageMs;
    bool loaded = false;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!browser.GetBusy()) {
            loaded = true;
            break;
        }
    }
    if (loaded) LogMessage(u"OpenReportPageHidden(). The report page is done before its %u ms", kReportPageMs);
    else LogMessage(u"OpenReportPageHidden(). The report page took its whole %u ms", kReportPageMs);
    browser.DestroyWindow();
    holder.DestroyWindow();
}
