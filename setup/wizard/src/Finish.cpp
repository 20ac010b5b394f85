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
// the wizard's own loads the page, and its end after 10 s ends its web
// host. Cookies the page sets stay in the user's browser data.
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
    // The page loads while this thread serves its messages.
    const ULONGLONG deadline = GetTickCount64() + kReportPageMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    browser.DestroyWindow();
    holder.DestroyWindow();
}
