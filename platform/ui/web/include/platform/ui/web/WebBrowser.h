// The web browser control: a hosted control (platform/ui/afx/EventSink.h)
// whose class id is CLSID_WebBrowser, so a dialog template control of that
// class text, or CWnd::CreateControl, makes one. Its object answers
// IWebBrowser2; its document answers IHTMLDocument2. The page itself is
// shown by a separate web-host program ("zuvo-webhost", beside the
// programs), one per control, started on the control's first navigation and
// driven over a socket pair (WebHostProtocol.h).
//
// Events go to the parent window's event-sink map with the dispatch ids
// below, on the control's own thread, in the order the host sent them. The
// first parameter of each is the browser (IDispatch*) of the frame the event
// is about: the control's own object for the top-level document; for a
// frame's navigation an object whose LocationURL is the frame's document.
// While BeforeNavigate2 runs, LocationURL gives the document that started
// the navigation.
//
// Only http, https and file URLs are navigated to, or opened as new windows.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Com.h"
#include "platform/Variant.h"
#include "platform/ui/Picture.h"  // IDispatch

// {8856F961-340A-11D0-A96B-00C04FD705A2}
extern const CLSID CLSID_WebBrowser;
extern const IID IID_IWebBrowser2;
extern const IID IID_IHTMLDocument2;

enum BrowserNavConstants : LONG {
    navOpenInNewWindow = 0x1,
    navNoHistory = 0x2,
    navNoReadFromCache = 0x4,
    navNoWriteToCache = 0x8,
};

// The events (DWebBrowserEvents2) and their parameters.
#define DISPID_DOWNLOADCOMPLETE 104  // ()
#define DISPID_BEFORENAVIGATE2 \
    250  // VTS_DISPATCH VTS_PVARIANT x5 (URL, Flags, TargetFrameName, PostData, Headers) VTS_PBOOL (Cancel)
#define DISPID_NAVIGATECOMPLETE2 252  // VTS_DISPATCH VTS_PVARIANT (URL)
#define DISPID_DOCUMENTCOMPLETE 259   // VTS_DISPATCH VTS_PVARIANT (URL)
#define DISPID_NAVIGATEERROR 271      // VTS_DISPATCH VTS_PVARIANT x3 (URL, Frame, StatusCode) VTS_PBOOL (Cancel)
#define DISPID_NEWWINDOW3 273  // VTS_PDISPATCH VTS_PBOOL (Cancel) VTS_UI4 (flags) VTS_BSTR (context URL) VTS_BSTR (URL)

struct IWebBrowser2 : IDispatch {
    // url: http, https or file (else E_INVALIDARG, nothing loaded). flags:
    // VT_I4 navigation flags or empty (navOpenInNewWindow: E_NOTIMPL). targetFrameName: empty, "_self" or
    // "_top". postData: empty (else E_NOTIMPL). headers: empty or a BSTR of
    // "Name: value" lines each ended by CR LF; a CR or LF anywhere else, or a
    // line without a name, gives E_INVALIDARG.
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                             VARIANT* headers) = 0;
    virtual HRESULT Stop() = 0;
    // VARIANT_TRUE from Navigate until the document completes, fails or stops.
    virtual HRESULT get_Busy(VARIANT_BOOL* busy) = 0;
    // The current document's URL (empty before the first one).
    virtual HRESULT get_LocationURL(BSTR* url) = 0;
    // The current document (IHTMLDocument2 by QueryInterface); S_FALSE and
    // null before the first document.
    virtual HRESULT get_Document(IDispatch** document) = 0;
    virtual HRESULT put_Silent(VARIANT_BOOL silent) = 0;
    virtual HRESULT get_Silent(VARIANT_BOOL* silent) = 0;

protected:
    ~IWebBrowser2() = default;
};

struct IHTMLDocument2 : IDispatch {
    // The document's cookie as its own script sees it (no HttpOnly cookies),
    // "name=value; name=value"; E_FAIL when the page's host cannot answer.
    virtual HRESULT get_cookie(BSTR* cookie) = 0;

protected:
    ~IHTMLDocument2() = default;
};

namespace zuvo::web {

// What a host is started with: the folder of the per-user cookies and cache,
// and whether it shows its page in a plug for the control to embed, or
// draws it offscreen and sends snapshots that the control paints.
struct HostLaunch {
    std::string dataFolder;  // a host path
    bool silent = false;
    bool embed = false;
};

// Whether hosts started from now on show their pages in plugs. By default
// they do when the display places foreign child windows (on X11: the page is
// live in the window, it takes the user's keys and clicks itself); else the
// control paints the host's snapshots, so dumps of windows show the page.
void SetHostEmbedding(bool embed);
// The window id of the plug the control's host reported (0: none, offscreen).
uint32_t HostPlugOf(HWND control);

// A started host: the control's end of its socket pair, and the process id
// (0 for a host inside this process).
struct HostChannel {
    int fd = -1;
    int pid = 0;
};

// How controls start their hosts. Null restores the real program.
using HostStarter = std::function<std::optional<HostChannel>(const HostLaunch&)>;
void SetHostStarter(HostStarter starter);

// The real host program's path ("zuvo-webhost" beside the running program,
// or ZUVO_WEBHOST when set) and the environment the control gives it on top
// of its own (Name=value lines).
std::string HostProgramPath();

// The process id of the control window's current host (0 when none).
int HostProcessOf(HWND control);

// The URL of the completed document whose picture the control last painted
// from its offscreen host (empty: none yet, or the picture painted was taken
// while a document was still loading). What waits for "the user sees this
// page" polls it.
std::string ShownDocumentOf(HWND control);

}  // namespace zuvo::web
