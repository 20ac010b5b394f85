// A dialog of template 744 that records every event of its browser control
// 1657 as a line of text, for the control's tests over either host.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "WebBrowserTestSupport.h"

namespace zuvo::test {

// "0x%08X".
std::string WebHex(LONG v);

// Records every event of control 1657 as a line of text.
class RecorderDialog : public CDialog {
public:
    RecorderDialog() : CDialog(744u) {}
    ~RecorderDialog() override {
        if (browser) browser->Release();
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GetDlgItem(1657)->GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
        return TRUE;
    }

    void OnBefore(LPDISPATCH source, VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* post, VARIANT* headers,
                  VARIANT_BOOL* cancel) {
        events.push_back("before " + WebText(url) + " flags=" + WebText(flags) + " frame=" + WebText(frame) +
                         " post=" + WebText(post) + " headers=" + WebText(headers) +
                         (source == static_cast<IDispatch*>(browser) ? " top" : " frame") + " from " +
                         StartingDocument(source));
        if (onBefore) onBefore();
        if (cancelUrls.count(WebText(url))) *cancel = VARIANT_TRUE;
    }
    void OnNavigateComplete(LPDISPATCH, VARIANT* url) { events.push_back("navigated " + WebText(url)); }
    void OnDocumentComplete(LPDISPATCH, VARIANT* url) { events.push_back("document " + WebText(url)); }
    void OnDownloadComplete() { events.push_back("download"); }
    void OnNavigateError(LPDISPATCH, VARIANT* url, VARIANT*, VARIANT* status, BOOL*) {
        events.push_back("error " + WebText(url) + " " + WebHex(status->lVal));
    }
    void OnNewWindow(LPDISPATCH* created, BOOL* cancel, DWORD flags, BSTR context, BSTR url) {
        events.push_back("window " + WebText(url) + " from " + WebText(context) + " flags=" + std::to_string(flags) +
                         (created && !*created ? "" : " ?"));
        *cancel = cancelWindows ? TRUE : FALSE;
    }

    // The document that started a navigation: the event's browser's location.
    static std::string StartingDocument(LPDISPATCH source) {
        IWebBrowser2* b = nullptr;
        if (!source || source->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&b)) != S_OK) return "?";
        BSTR location = nullptr;
        b->get_LocationURL(&location);
        b->Release();
        std::string text = WebText(location);
        SysFreeString(location);
        return text;
    }

    IWebBrowser2* browser = nullptr;
    std::vector<std::string> events;
    std::set<std::string> cancelUrls;
    bool cancelWindows = true;
    std::function<void()> onBefore;

    DECLARE_EVENTSINK_MAP()
};

bool EventsEnd(const RecorderDialog& dlg, const std::string& last);

}  // namespace zuvo::test
