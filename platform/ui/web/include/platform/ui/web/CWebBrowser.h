// The framework's wrapper of the browser control (WebBrowser.h): a CWnd
// whose window is the control, made with Create or joined to a template's
// control (DDX_Control, SubclassDlgItem). Its calls go to the control's
// IWebBrowser2; its events reach the parent's event-sink map as the
// control's events always do. Only what the pages use is here: Navigate,
// Stop, LocationURL, Document, Busy and Silent.
#pragma once

#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/web/WebBrowser.h"

class CWebBrowser : public CWnd {
public:
    // The control's class id.
    static CLSID GetClsid() { return CLSID_WebBrowser; }

    // The window's own Create stays reachable beside the control's.
    using CWnd::Create;
    BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // As IWebBrowser2::Navigate (null VARIANTs are empty). Returns its
    // HRESULT; E_FAIL without a control.
    HRESULT Navigate(LPCWSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers);
    void Stop();
    // The current document's URL (empty before the first one or without a control).
    CString GetLocationURL();
    // The current document (the caller releases it); null before the first one.
    IDispatch* GetDocument();
    BOOL GetBusy();
    void SetSilent(BOOL silent);
    BOOL GetSilent();

private:
    // The control's IWebBrowser2 (the caller releases it), or null.
    IWebBrowser2* Browser();
};
