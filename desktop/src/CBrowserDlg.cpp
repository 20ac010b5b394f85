/*
 * Drives the browser control through a chain of events. Open starts the loading page, whose
 * completion starts the target page, whose completion is checked for the service's cookie.
 * m_bLoadPending links these steps: it is true at first and again after a cancel, and the first
 * completed document clears it. Event addresses are caught before navigation and lead through
 * RunCommands, which decodes the cookie into XML, to one OnBrowserEvent call for each usable
 * command.
 */
#include "CBrowserDlg.h"

#include <cstdio>
#include <string>

#include "CBaseMsgBox.h"
#include "CGUIToCore.h"
#include "CZuvoApp.h"
#include "NFileOpers.h"
#include "NZuvoWeb.h"
#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/UrlMon.h"
#include "platform/Variant.h"
#include "platform/XmlDom.h"
#include "platform/ui/afx/CWinThread.h"

namespace {

// Shared by all dialogs of this class and not owned; while it is null, command 3 uses the
// application's queue.
CGUIToCore* g_queue = nullptr;

const char16_t kEventPrefix[] = u"http://event.";

// A local page beside the program as the control takes it: a file URL.
CString LocalPage(const WCHAR* name) {
    std::string host;
    if (!zuvo::fs::ToHostPath(NFileOpers::GetFullExecutablePath(name), host)) return CString();
    return CString(zuvo::fs::ToFileUrl(host));
}

// Changes ASCII letters only, whatever the locale, which is enough for comparing schemes and host
// names.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// The host of an http or https address, lower case; empty for another kind.
std::u16string HostOf(const std::u16string& url) {
    const std::u16string lower = Lower(url);
    size_t start;
    if (lower.rfind(u"http://", 0) == 0) start = 7;
    else if (lower.rfind(u"https://", 0) == 0) start = 8;
    else return {};
    size_t end = lower.find_first_of(u"/?#", start);
    // The authority ends at the first slash, question mark or hash. Abc:8080/x after the scheme
    // gives the authority abc:8080 and, with the port cut off below, the host abc.
    std::u16string authority = lower.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (authority.find(u'@') != std::u16string::npos) return {};  // a user part hides the real host
    // A bracketed IPv6 host has colons of its own, so it is cut after the closing bracket instead:
    // [::1]:80 gives [::1]. Without a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (!authority.empty() && authority.front() == u'[') return authority.substr(0, authority.find(u']') + 1);
    return authority.substr(0, authority.find(u':'));
}

// Event arguments may hold the string itself, a pointer to it or a pointer to another VARIANT,
// which the recursion unwraps. A null or non-text value gives an empty string.
std::u16string TextOf(const VARIANT* v) {
    if (!v) return {};
    if (v->vt == VT_BSTR && v->bstrVal) return std::u16string(v->bstrVal, SysStringLen(v->bstrVal));
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal && *v->pbstrVal)
        return std::u16string(*v->pbstrVal, SysStringLen(*v->pbstrVal));
    if (v->vt == (VT_VARIANT | VT_BYREF)) return TextOf(v->pvarVal);
    return {};
}

// TextOf gives the same empty string for empty text and for no text; this tells the two apart.
bool IsText(const VARIANT* v) {
    if (!v) return false;
    if (v->vt == VT_BSTR || v->vt == (VT_BSTR | VT_BYREF)) return true;
    return v->vt == (VT_VARIANT | VT_BYREF) && IsText(v->pvarVal);
}

// An attribute's value as text; false when it has none or it is no text.
bool AttributeText(IXMLDOMNamedNodeMap* attributes, const char16_t* name, std::u16string& out) {
    BSTR key = SysAllocString(name);
    IXMLDOMNode* node = nullptr;
    bool found = false;
    // A missing attribute can come back as a success code with a null node, so both the exact S_OK
    // and the pointer are tested.
    if (attributes->getNamedItem(key, &node) == S_OK && node) {
        VARIANT value;
        VariantInit(&value);
        if (node->get_nodeValue(&value) == S_OK && value.vt == VT_BSTR) {
            out = TextOf(&value);
            found = true;
        }
        VariantClear(&value);
        node->Release();
    }
    SysFreeString(key);
    return found;
}

}  // namespace

// Each VTS list must match its handler's parameters in number, order and type, since the event's
// arguments are unpacked by it.
BEGIN_EVENTSINK_MAP(CBrowserDlg, CDialogBox)
ON_EVENT(CBrowserDlg, 1657, 250, CBrowserDlg::OnBeforeNavigate2,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(CBrowserDlg, 1657, 259, CBrowserDlg::OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT(CBrowserDlg, 1657, 271, CBrowserDlg::OnNavigateError,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

CBrowserDlg::CBrowserDlg(int webPageId, int captionId, CWnd* owner)
    : CDialogBox(TEMPLATE_ID, owner, 0),
      m_nWebPageId(webPageId),
      m_nCaptionId(captionId),
      m_strNoInternetPage(LocalPage(u"Help\\BrowserDlg\\nointernet.html")),
      m_strLoadingPage(LocalPage(u"Help\\BrowserDlg\\loading.html")) {}

CBrowserDlg::~CBrowserDlg() {
    if (m_pBrowser) m_pBrowser->Release();
}

void CBrowserDlg::UseQueue(CGUIToCore* queue) { g_queue = queue; }

void CBrowserDlg::Open(UINT64 spotId, CWnd* owner) {
    if (!m_bCreated && !m_hWnd) DoModless(owner);
    // While a page is already loaded, Open only shows the window: a different spotId takes effect
    // only after a cancel has made a load pending again.
    if (m_bLoadPending) {
        // Something at once: the loading page, then the page itself.
        NavigateTo(m_strLoadingPage);
        m_strTargetUrl = CString(
            NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(m_nWebPageId), spotId).c_str());
    }
    ShowWindow(SW_SHOW);
}

BOOL CBrowserDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SetCaption(static_cast<UINT>(m_nCaptionId));
    if (CWnd* control = GetDlgItem(BROWSER_ID)) {
        // QueryInterface adds a reference, which the destructor releases. If it fails, m_pBrowser
        // stays null, and NavigateTo and ReadCookie do nothing.
        if (IUnknown* unknown = control->GetControlUnknown())
            unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser));
    }
    if (m_pBrowser) m_pBrowser->put_Silent(VARIANT_FALSE);
    m_bCreated = true;
    return TRUE;
}

void CBrowserDlg::OnCancel() {
    m_bLoadPending = true;
    CDialog::OnCancel();
}

BOOL CBrowserDlg::PreTranslateMessage(MSG* msg) {
    // TRUE marks the message as handled, so the control never receives it. WM_CONTEXTMENU also
    // covers a menu asked for by keyboard.
    if (msg->message == WM_CONTEXTMENU || msg->message == WM_RBUTTONDOWN || msg->message == WM_RBUTTONDBLCLK)
        return TRUE;
    return CBaseDlg::PreTranslateMessage(msg);
}

void CBrowserDlg::NavigateTo(const CString& url) {
    if (!m_pBrowser) return;
    BSTR text = SysAllocString(url.GetString());
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = NAVIGATE_FLAGS;
    // Navigate only starts the load; its outcome arrives later through the event handlers. The
    // string stays the caller's and is freed after the call.
    m_pBrowser->Navigate(text, &flags, nullptr, nullptr, nullptr);
    SysFreeString(text);
}

bool CBrowserDlg::IsServicePage(const std::u16string& url) const {
    const std::u16string host = HostOf(url);
    const std::u16string service = HostOf(
        NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(m_nWebPageId)).c_str());
    // Local pages and unusable addresses give an empty host. Without the first test, two empty
    // hosts would count as a match.
    return !host.empty() && host == service;
}

void CBrowserDlg::OnBeforeNavigate2(LPDISPATCH source, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                    BOOL* cancel) {
    if (!IsText(url)) return;
    const std::u16string address = TextOf(url);
    // The prefix anywhere in the address is enough to cancel the navigation, but commands run only
    // if it stands at the very start, as tested further down.
    if (address.find(kEventPrefix) == std::u16string::npos) return;
    // An event address never leaves the page.
    *cancel = TRUE;
    // The document that started the navigation: the shown page's or a frame's.
    std::u16string starting;
    // This event comes before the navigation, so the source's location is still that of the
    // document that asked for it. If any step here fails, starting stays empty, IsServicePage
    // refuses it and nothing runs.
    IWebBrowser2* frame = nullptr;
    if (source && source->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&frame)) == S_OK && frame) {
        BSTR location = nullptr;
        if (frame->get_LocationURL(&location) == S_OK && location) starting.assign(location, SysStringLen(location));
        SysFreeString(location);
        frame->Release();
    }
    if (address.rfind(kEventPrefix, 0) != 0 || !IsServicePage(starting)) {
        std::fprintf(stderr, "zuvo: browser dialog: an event address not from a page of the service; nothing run\n");
        return;
    }
    // False means that the XML could not be set up or read. A missing, empty or undecodable list
    // returns true and leaves the page as it is.
    if (!RunCommands()) NavigateTo(m_strNoInternetPage);
}

void CBrowserDlg::OnDocumentComplete(LPDISPATCH, VARIANT* url) {
    if (m_bLoadPending) {
        // Cleared before the target is requested, so that the target's own completion reaches the
        // cookie check instead of starting the load again.
        m_bLoadPending = false;
        NavigateTo(m_strTargetUrl);
        return;
    }
    // Local file pages skip the cookie check. Otherwise the no-internet page would fail it and be
    // loaded over and over.
    if (!IsText(url) || Lower(TextOf(url)).rfind(u"http", 0) != 0) return;
    // The service marks its pages; any other page (a captive portal's login
    // page, say) gives way to the no-internet page. The cookie is not traced.
    std::u16string cookie;
    if (!ReadCookie(cookie) || cookie.find(u"ZuvoMsg=zuvoPage") == std::u16string::npos)
        NavigateTo(m_strNoInternetPage);
}

void CBrowserDlg::OnNavigateError(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, BOOL*) { NavigateTo(m_strNoInternetPage); }

// True with an empty string means the document has no cookie; false means it could not be read.
// OnDocumentComplete treats false as a foreign page, RunCommands as nothing to do.
bool CBrowserDlg::ReadCookie(std::u16string& cookie) {
    if (!m_pBrowser) return false;
    IDispatch* document = nullptr;
    if (m_pBrowser->get_Document(&document) != S_OK || !document) return false;
    IHTMLDocument2* html = nullptr;
    bool read = false;
    if (document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)) == S_OK && html) {
        BSTR text = nullptr;
        if (html->get_cookie(&text) == S_OK) {
            cookie = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
            read = true;
        }
        SysFreeString(text);
        html->Release();
    }
    document->Release();
    return read;
}

bool CBrowserDlg::RunCommands() {
    std::u16string cookie;
    if (!ReadCookie(cookie)) return true;
    // The first piece that holds "ZuvoPC="; its value runs from the first
    // "=" to the next.
    std::u16string value;
    bool found = false;
    // The bound includes the size so that an empty cookie still gives one empty piece; after the
    // last piece, start is size + 1 and the loop ends.
    for (size_t start = 0; start <= cookie.size();) {
        size_t end = cookie.find(u';', start);
        if (end == std::u16string::npos) end = cookie.size();
        std::u16string piece = cookie.substr(start, end - start);
        if (piece.find(u"ZuvoPC=") != std::u16string::npos) {
            // For "ZuvoMsg=zuvoPage; ZuvoPC=%3Ca%3E" the second piece keeps its leading space, the
            // equals sign is at 7 and the value is %3Ca%3E. An equals sign inside the list must be
            // escaped as %3D, or the value is cut there.
            size_t equals = piece.find(u'=');
            value = piece.substr(equals + 1);
            value = value.substr(0, value.find(u'='));
            found = true;
            break;
        }
        start = end + 1;
    }
    if (!found || value.empty()) return true;
    WCHAR decoded[MAX_COMMANDS_CHARS] = {};
    DWORD length = 0;
    if (CoInternetParseUrl(value.c_str(), PARSE_CANONICALIZE, URL_UNESCAPE, decoded, MAX_COMMANDS_CHARS, &length, 0) !=
        S_OK)
        return true;  // a list that cannot be decoded is ignored

    IXMLDOMDocument* xml = nullptr;
    if (CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         reinterpret_cast<void**>(&xml)) != S_OK ||
        !xml)
        return false;
    BSTR text = SysAllocString(decoded);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    bool ok = xml->loadXML(text, &loaded) == S_OK && loaded == VARIANT_TRUE;
    SysFreeString(text);
    IXMLDOMNode* root = nullptr;
    IXMLDOMNodeList* children = nullptr;
    // The document's first node serves as the root whatever its name, and its children are the
    // commands. Each step runs only if the one before succeeded, so unreached pointers stay null
    // for the releases below.
    if (ok) ok = xml->get_firstChild(&root) == S_OK && root && root->get_childNodes(&children) == S_OK && children;
    if (ok) {
        IXMLDOMNode* child = nullptr;
        while (children->nextNode(&child) == S_OK && child) {
            IXMLDOMNamedNodeMap* attributes = nullptr;
            if (child->get_attributes(&attributes) == S_OK && attributes) {
                std::u16string idText;
                std::u16string url;
                // A child without an id is skipped; a missing url is passed on as empty text.
                if (AttributeText(attributes, u"id", idText)) {
                    AttributeText(attributes, u"url", url);
                    VARIANT id;
                    VariantInit(&id);
                    id.vt = VT_BSTR;
                    id.bstrVal = SysAllocStringLen(idText.data(), static_cast<UINT>(idText.size()));
                    // Converts in place, so the text "2" becomes the number 2 and the old string
                    // is freed. An id that is not a number is skipped without failing the list.
                    if (VariantChangeType(&id, &id, 0, VT_I4) == S_OK) OnBrowserEvent(id.lVal, CString(url));
                    VariantClear(&id);
                }
                attributes->Release();
            }
            child->Release();
            child = nullptr;
        }
    }
    if (children) children->Release();
    if (root) root->Release();
    xml->Release();
    return ok;
}

void CBrowserDlg::OnBrowserEvent(int id, const CString& url) {
    switch (id) {
    // The dialog is hidden but the object lives on, so later commands of the same list still run.
    case 1: OnCancel(); break;
    case 2:
        // Only http and https addresses reach the user's browser.
        if (NZuvoWeb::OpenURL(url.GetString()) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(286u);
        break;
    case 3: (g_queue ? *g_queue : CZuvoApp::Queue()).SetForceTopology(); break;
    case 4:
        // Posted rather than sent, so the main window handles it from its message loop, not inside
        // the browser's event.
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_BROWSER_EVENT, 0, 0);
        break;
    default: break;
    }
}
