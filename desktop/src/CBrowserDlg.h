// The embedded browser dialog: a modeless skinned dialog with the browser
// control that shows a page of the service's web site, first the local
// loading page, then the page; a page that does not come from the service
// (no "ZuvoMsg=zuvoPage" cookie) or that fails to load gives way to the local
// no-internet page.
//
// A page of the service talks back by navigating to an "http://event."
// address: the navigation is cancelled and the commands of the page's
// "ZuvoPC" cookie run (1 close, 2 open an address in the user's browser,
// 3 ask the engine for the topology again, 4 tell the main window). They
// run only when the event address begins with "http://event." and the
// document that started the navigation is on the service's own web host;
// any other page (a captive portal's, a frame of another site) runs nothing.
#pragma once

#include <string>

#include "CDialogBox.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/EventSink.h"
#include "platform/ui/web/WebBrowser.h"

class CGUIToCore;

class CBrowserDlg : public CDialogBox {
public:
    static constexpr UINT TEMPLATE_ID = 744;
    static constexpr UINT BROWSER_ID = 1657;
    // Navigate's flags: no history, no cache read or write.
    static constexpr LONG NAVIGATE_FLAGS = 14;
    // The longest decoded command list.
    static constexpr DWORD MAX_COMMANDS_CHARS = 2084;
    // What command 4 posts to the main window.
    static constexpr UINT WM_BROWSER_EVENT = 0x0400 + 25;

    CBrowserDlg(int webPageId, int captionId, CWnd* owner);
    ~CBrowserDlg() override;

    // Makes the dialog when it is not there yet, goes through the loading
    // page to the page of the spot (0: none) when a load is pending, and
    // shows it.
    void Open(UINT64 spotId, CWnd* owner);

    BOOL OnInitDialog() override;
    // Hides the dialog; the next Open loads the page anew.
    void OnCancel() override;
    // The page shows no context menu.
    BOOL PreTranslateMessage(MSG* msg) override;
    // One command of a page of the service.
    virtual void OnBrowserEvent(int id, const CString& url);

    void NavigateTo(const CString& url);

    // The queue command 3 goes through (tests); null: the application's.
    static void UseQueue(CGUIToCore* queue);

protected:
    void OnBeforeNavigate2(LPDISPATCH source, VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                           VARIANT* headers, BOOL* cancel);
    void OnDocumentComplete(LPDISPATCH source, VARIANT* url);
    void OnNavigateError(LPDISPATCH source, VARIANT* url, VARIANT* frame, VARIANT* status, BOOL* cancel);

    DECLARE_EVENTSINK_MAP()

private:
    bool ReadCookie(std::u16string& cookie);
    // Runs the commands of the "ZuvoPC" cookie; false when reading them failed.
    bool RunCommands();
    bool IsServicePage(const std::u16string& url) const;

    IWebBrowser2* m_pBrowser = nullptr;
    int m_nWebPageId;
    bool m_bCreated = false;
    bool m_bLoadPending = true;
    int m_nCaptionId;
    CString m_strTargetUrl;
    CString m_strNoInternetPage;
    CString m_strLoadingPage;
};
