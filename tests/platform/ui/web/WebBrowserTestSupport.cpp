#include "WebBrowserTestSupport.h"

#include <chrono>

#include "platform/Com.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"

namespace zuvo::test {

void WebBrowserTest::SetUp() {
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    bundle_ = LoadLibraryW(u"zuvo-test-web.dll");
    ASSERT_NE(bundle_, nullptr);
    AfxSetResourceHandle(bundle_);
}

void WebBrowserTest::TearDown() {
    std::vector<HWND> mine;
    EnumWindows(
        [](HWND h, LPARAM p) {
            if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mine));
    for (HWND h : mine)
        if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    AfxSetResourceHandle(nullptr);
    if (bundle_) FreeLibrary(bundle_);
    CoUninitialize();
}

bool PumpWebUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

HRESULT NavigateWeb(IWebBrowser2* browser, const std::u16string& url, LONG flags, const std::u16string& headers) {
    BSTR u = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    VARIANT f, empty, h;
    VariantInit(&f);
    VariantInit(&empty);
    VariantInit(&h);
    f.vt = VT_I4;
    f.lVal = flags;
    if (!headers.empty()) {
        h.vt = VT_BSTR;
        h.bstrVal = SysAllocStringLen(headers.data(), static_cast<UINT>(headers.size()));
    }
    HRESULT hr = browser->Navigate(u, &f, &empty, &empty, &h);
    VariantClear(&h);
    SysFreeString(u);
    return hr;
}

std::string WebText(BSTR b) { return b ? zuvo::text::ToUtf8(std::u16string_view(b, SysStringLen(b))) : std::string(); }

std::string WebText(const VARIANT* v) {
    if (!v) return "<null>";
    if (v->vt == VT_BSTR) return WebText(v->bstrVal);
    if (v->vt == VT_I4) return std::to_string(v->lVal);
    if (v->vt == VT_EMPTY) return "<empty>";
    return "<vt " + std::to_string(v->vt) + ">";
}

}  // namespace zuvo::test
