// Hosted controls: creation by class id, the control's object, and the
// event-sink maps that take the events a control fires to its parent.
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/Com.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/afx/EventSink.h"

namespace {

// A sink entry that does not fit its event is a fault of the program: said
// once, on the standard error.
void ReportUnfitEntry(DISPID dispid, UINT id, const char* what) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "zuvo: event %d of control %u: the sink entry's %s differ from the event's; not called\n",
                     static_cast<int>(dispid), id, what);
}

}  // namespace

const AFX_EVENTSINKMAP* CCmdTarget::GetThisEventSinkMap() {
    static const AFX_EVENTSINKMAP_ENTRY none[] = {{0, 0, nullptr, nullptr}};
    static const AFX_EVENTSINKMAP map = {nullptr, &none[0]};
    return &map;
}

const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

void AfxEnableControlContainer() {}

BOOL CWnd::CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    WCHAR text[40];
    if (StringFromGUID2(clsid, text, 40) == 0) return FALSE;
    return CreateControl(text, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateControl(LPCWSTR classId, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!classId || !parent || m_hWnd) return FALSE;
    // The control's window class is its class id's text; CreateEx joins this
    // object to the window as soon as it exists.
    if (!CreateEx(0, classId, windowName ? windowName : u"", style, rect, parent, id)) return FALSE;
    if (!GetControlUnknown()) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

IUnknown* CWnd::GetControlUnknown() {
    if (!m_hWnd) return nullptr;
    return reinterpret_cast<IUnknown*>(::SendMessageW(m_hWnd, WM_AFX_GETCONTROLUNKNOWN, 0, 0));
}

BOOL AfxFireControlEvent(HWND control, DISPID dispid, AFX_EVENTPARAM* params, UINT count) {
    HWND parent = ::GetParent(control);
    CWnd* owner = parent ? CWnd::FromHandlePermanent(parent) : nullptr;
    if (!owner) return FALSE;
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
    std::string kinds;
    for (UINT i = 0; i < count; ++i) kinds.push_back(params[i].kind);
    for (const AFX_EVENTSINKMAP* map = owner->GetEventSinkMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nCtlID != id || e->dispid != dispid) continue;
            if (!e->params || kinds != e->params) {
                ReportUnfitEntry(dispid, id, "parameter kinds");
                continue;
            }
            bool matched = false;
            BOOL handled = e->pfn(owner, params, count, &matched);
            if (!matched) {
                ReportUnfitEntry(dispid, id, "handler parameters");
                continue;
            }
            if (handled) return TRUE;
        }
    }
    return FALSE;
}
