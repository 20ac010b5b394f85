// Hosted controls and their events. A control is a window class named after
// its class id ("{8856F961-...}"), so a dialog template names it as any
// other control, and CWnd::CreateControl makes one at run time. The
// control's object answers WM_AFX_GETCONTROLUNKNOWN with its IUnknown.
//
// A control fires an event to the window that holds it (its parent) with
// AfxFireControlEvent; the parent's object takes it through its event-sink
// map, written as
//
//     DECLARE_EVENTSINK_MAP()                      in the class
//     BEGIN_EVENTSINK_MAP(CMyDlg, CBaseDlg)        in the source
//         ON_EVENT(CMyDlg, 1657, 250, CMyDlg::OnBeforeNavigate2, VTS_DISPATCH VTS_PVARIANT ... VTS_PBOOL)
//     END_EVENTSINK_MAP()
//
// An entry is taken when the control id and dispatch id match and its
// parameter kinds (the VTS_ text) are those the control fires; the handler's
// parameters are checked against them when the entry is called. A handler
// returns void (the event counts as handled) or BOOL. A BOOL* parameter of a
// VTS_PBOOL kind is written back to the control's flag as VARIANT_TRUE or
// VARIANT_FALSE.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/ComTypes.h"
#include "platform/ui/afx/CCmdTarget.h"

struct IUnknown;
struct IDispatch;
struct VARIANT;

using DISPID = LONG;

// Asked of a hosted control's window: LRESULT is its IUnknown* (no reference added).
#define WM_AFX_GETCONTROLUNKNOWN 0x037Fu

// Parameter kinds of the events: a VARTYPE, and 0x40 added for "by reference".
#define VTS_NONE ""
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_UI4 "\x13"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"

// One parameter of a fired event: its kind (a VTS_ character) and value.
struct AFX_EVENTPARAM {
    char kind;
    union {
        LONG lVal;            // VTS_I4
        ULONG ulVal;          // VTS_UI4
        BSTR bstrVal;         // VTS_BSTR
        IDispatch* pdisp;     // VTS_DISPATCH
        VARIANT_BOOL bVal;    // VTS_BOOL
        IDispatch** ppdisp;   // VTS_PDISPATCH
        VARIANT_BOOL* pbool;  // VTS_PBOOL
        VARIANT* pvar;        // VTS_PVARIANT
    };
};

using AfxEventFn = BOOL (*)(CCmdTarget* target, AFX_EVENTPARAM* params, UINT count, bool* matched);

struct AFX_EVENTSINKMAP_ENTRY {
    UINT nCtlID;  // 0 with a null pfn ends the table
    DISPID dispid;
    const char* params;  // the VTS_ kinds
    AfxEventFn pfn;
};

struct AFX_EVENTSINKMAP {
    const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

// Accepted for the programs that call it: hosting needs no set-up here.
void AfxEnableControlContainer();

// Fires an event of the control `control` to the object of its parent
// window; TRUE when an entry took it. Called on the control's thread.
BOOL AfxFireControlEvent(HWND control, DISPID dispid, AFX_EVENTPARAM* params, UINT count);

namespace zuvo::afx {

template <typename T>
struct EventHandlerTraits;
template <typename C, typename R, typename... A>
struct EventHandlerTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

// Unpacks one parameter for a handler parameter of type T; `ok` turns false
// when the kinds differ. BOOL* reads and writes a copy (Store).
template <typename T, typename = void>
struct EventArg;
template <>
struct EventArg<IDispatch*> {
    IDispatch* value = nullptr;
    IDispatch* Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x09;
        return ok ? p.pdisp : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <>
struct EventArg<IDispatch**> {
    IDispatch** Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x49;
        return ok ? p.ppdisp : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <>
struct EventArg<VARIANT*> {
    VARIANT* Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x4C;
        return ok ? p.pvar : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <>
struct EventArg<VARIANT_BOOL*> {
    VARIANT_BOOL* Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x4B;
        return ok ? p.pbool : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <>
struct EventArg<BOOL*> {
    BOOL copy = FALSE;
    BOOL* Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x4B;
        if (ok) copy = *p.pbool ? TRUE : FALSE;
        return &copy;
    }
    void Store(AFX_EVENTPARAM& p) {
        if (p.kind == 0x4B) *p.pbool = copy ? VARIANT_TRUE : VARIANT_FALSE;
    }
};
template <>
struct EventArg<BSTR> {
    BSTR Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x08;
        return ok ? p.bstrVal : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <>
struct EventArg<const OLECHAR*> {
    const OLECHAR* Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && p.kind == 0x08;
        return ok ? p.bstrVal : nullptr;
    }
    void Store(AFX_EVENTPARAM&) {}
};
template <typename T>
struct EventArg<T, std::enable_if_t<std::is_integral_v<T>>> {
    T Load(AFX_EVENTPARAM& p, bool& ok) {
        ok = ok && (p.kind == 0x03 || p.kind == 0x13 || p.kind == 0x0B);
        if (!ok) return T{};
        if (p.kind == 0x13) return static_cast<T>(p.ulVal);
        if (p.kind == 0x0B) return static_cast<T>(p.bVal);
        return static_cast<T>(p.lVal);
    }
    void Store(AFX_EVENTPARAM&) {}
};

// -1 when the parameters do not fit the handler, else whether it handled the event.
template <auto Handler, size_t... I>
int CallEventHandler(CCmdTarget* target, AFX_EVENTPARAM* params, std::index_sequence<I...>) {
    using Traits = EventHandlerTraits<decltype(Handler)>;
    using Class = typename Traits::Class;
    std::tuple<EventArg<std::remove_cv_t<std::tuple_element_t<I, typename Traits::Args>>>...> args;
    bool ok = true;
    auto values = std::make_tuple(std::get<I>(args).Load(params[I], ok)...);
    if (!ok) return -1;
    Class* self = static_cast<Class*>(target);
    int handled = 1;
    if constexpr (std::is_void_v<typename Traits::Result>) {
        (self->*Handler)(std::get<I>(values)...);
    } else {
        handled = (self->*Handler)(std::get<I>(values)...) ? 1 : 0;
    }
    (std::get<I>(args).Store(params[I]), ...);
    return handled;
}

// The function of an entry: calls the handler when the parameters fit it.
template <auto Handler>
BOOL EventThunk(CCmdTarget* target, AFX_EVENTPARAM* params, UINT count, bool* matched) {
    using Traits = EventHandlerTraits<decltype(Handler)>;
    constexpr size_t n = std::tuple_size_v<typename Traits::Args>;
    int result = count == n ? CallEventHandler<Handler>(target, params, std::make_index_sequence<n>{}) : -1;
    *matched = result >= 0;
    return result > 0 ? TRUE : FALSE;
}

}  // namespace zuvo::afx

#define DECLARE_EVENTSINK_MAP()                           \
public:                                                   \
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap(); \
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                \
    const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
    const AFX_EVENTSINKMAP* theClass::GetThisEventSinkMap() {                                   \
        typedef baseClass TheBaseClass;                                                         \
        static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {
#define END_EVENTSINK_MAP()                                                                                   \
    { 0, 0, nullptr, nullptr }                                                                                \
    }                                                                                                         \
    ;                                                                                                         \
    static const AFX_EVENTSINKMAP eventsinkMap = {&TheBaseClass::GetThisEventSinkMap, &_eventsinkEntries[0]}; \
    return &eventsinkMap;                                                                                     \
    }

#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams) \
    {static_cast<UINT>(id), static_cast<DISPID>(dispid), vtsParams, &::zuvo::afx::EventThunk<&pfnHandler>},
