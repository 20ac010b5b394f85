/*
 * Wraps the browser control's IWebBrowser2 interface in plain calls on the window. Each call
 * fetches the interface afresh through Browser(), uses it and releases it, so no COM pointer is
 * held between calls and none can outlive the control. Without a control, Navigate gives E_FAIL
 * and the others do nothing or return an empty value.
 */
#include "platform/ui/web/CWebBrowser.h"

#include "platform/Bstr.h"

BOOL CWebBrowser::Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(CLSID_WebBrowser, windowName, style, rect, parent, id);
}

// The reference that QueryInterface added passes to the caller, which must release it; null means
// there is no control or no such interface.
IWebBrowser2* CWebBrowser::Browser() {
    IUnknown* unknown = GetControlUnknown();
    IWebBrowser2* browser = nullptr;
    if (!unknown || unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)) != S_OK)
        return nullptr;
    return browser;
}

HRESULT CWebBrowser::Navigate(LPCWSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                              VARIANT* headers) {
    IWebBrowser2* browser = Browser();
    if (!browser) return E_FAIL;
    // Parameters left out go as VT_EMPTY variants, one for each place, which the control reads as
    // not given.
    VARIANT empty[4];
    for (VARIANT& v : empty) VariantInit(&v);
    BSTR text = SysAllocString(url ? url : u"");
    const HRESULT hr = browser->Navigate(text, flags ? flags : &empty[0], targetFrameName ? targetFrameName : &empty[1],
                                         postData ? postData : &empty[2], headers ? headers : &empty[3]);
    SysFreeString(text);
    browser->Release();
    return hr;
}

void CWebBrowser::Stop() {
    if (IWebBrowser2* browser = Browser()) {
        browser->Stop();
        browser->Release();
    }
}

CString CWebBrowser::GetLocationURL() {
    CString out;
    IWebBrowser2* browser = Browser();
    if (!browser) return out;
    BSTR url = nullptr;
    // Outside BeforeNavigate2 this can block: the control asks its running host and waits up to
    // five seconds.
    if (browser->get_LocationURL(&url) == S_OK && url) out = url;
    SysFreeString(url);
    browser->Release();
    return out;
}

IDispatch* CWebBrowser::GetDocument() {
    IWebBrowser2* browser = Browser();
    if (!browser) return nullptr;
    IDispatch* document = nullptr;
    // S_FALSE, the result before the first document, also ends as null. A document returned is the
    // caller's to release.
    if (browser->get_Document(&document) != S_OK) document = nullptr;
    browser->Release();
    return document;
}

BOOL CWebBrowser::GetBusy() {
    IWebBrowser2* browser = Browser();
    if (!browser) return FALSE;
    VARIANT_BOOL busy = VARIANT_FALSE;
    browser->get_Busy(&busy);
    browser->Release();
    return busy != VARIANT_FALSE;
}

void CWebBrowser::SetSilent(BOOL silent) {
    if (IWebBrowser2* browser = Browser()) {
        browser->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
        browser->Release();
    }
}

BOOL CWebBrowser::GetSilent() {
    IWebBrowser2* browser = Browser();
    if (!browser) return FALSE;
    VARIANT_BOOL silent = VARIANT_FALSE;
    browser->get_Silent(&silent);
    browser->Release();
    return silent != VARIANT_FALSE;
}
