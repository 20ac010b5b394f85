/*
 * Ties CWnd objects to window handles and routes window messages to them. Attach enters an object
 * in the permanent map, while FromHandle wraps an unknown handle in a temporary object. During
 * creation a thread hook attaches the waiting object, and AfxWndProc then passes messages through
 * WindowProc to OnWndMsg and, if unhandled, to DefWindowProc. AfxWndProc also records the current
 * message in State(), from which Default replays it and the notification handlers reflect it to
 * the child. At the end OnNcDestroy detaches the handle and then calls PostNcDestroy.
 */
#include "platform/ui/afx/CWnd.h"

#include <mutex>
#include <set>
#include <string>

#include "AfxState.h"
#include "platform/ui/afx/CMenu.h"

using zuvo::afx::LookupPermanent;
using zuvo::afx::State;

// Reaches the private parts of CWnd from the framework's own helpers.
struct AfxWndAccess {
    static bool IsTemporary(const CWnd* w) { return w->m_temporary; }
    static void MakeTemporary(CWnd* w) { w->m_temporary = true; }
    static WNDPROC& Super(CWnd* w) { return w->m_pfnSuper; }
};

namespace {

constexpr WCHAR kDefaultClassName[] = u"AfxWnd";

// Offers a notification the child sent to the child's own object.
BOOL SendChildNotify(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Asks permanent objects only. A child without one has no handlers of its own, so the parent
    // carries on with the notification.
    CWnd* wnd = LookupPermanent(child);
    if (wnd == nullptr) return FALSE;
    return wnd->OnChildNotify(message, wParam, lParam, result);
}

// The handle of an object that may be null.
HWND HandleOf(const CWnd* wnd) { return wnd != nullptr ? wnd->m_hWnd : nullptr; }

// The control-colour messages are consecutive numbers, which is why a range test is enough and why
// subtracting WM_CTLCOLORMSGBOX gives the kind of control.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

bool IsFrameworkClass(HINSTANCE instance, LPCWSTR className) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Decided by the window procedure and not by the name, so a class registered elsewhere with
    // AfxWndProc counts as well.
    return GetClassInfoExW(instance, className, &wc) && wc.lpfnWndProc == AfxWndProc;
}

bool RegisterFrameworkClass(LPCWSTR name, UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // An existing class counts as success and keeps the attributes it was registered with. A name
    // must therefore stand for one set of attributes, as AfxRegisterWndClass ensures by building
    // them into it.
    if (GetClassInfoExW(nullptr, name, &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    // Global, so that windows made with any instance handle find it.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    // If registration fails because the name has come into being since the first lookup, the
    // second lookup still reports success.
    return RegisterClassExW(&wc) != 0 || GetClassInfoExW(nullptr, name, &wc);
}

// Joins the object being created to its window before the window's first
// message, whatever the window's class: the window is subclassed to the
// framework here and its class procedure is what the object's Default calls.
LRESULT CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    auto& state = State();
    // Null while windows inside the first one's creation are made, so those pass through the hook
    // untouched.
    CWnd* waiting = state.creating;
    if (code == HCBT_CREATEWND && waiting != nullptr) {
        // Only the first window made: any other is made inside this one's creation.
        state.creating = nullptr;
        auto hwnd = reinterpret_cast<HWND>(wParam);
        // Attached before the procedure is swapped: AfxWndProc finds its object through the
        // permanent map and would treat a message for an unmapped window as one without an object.
        if (waiting->Attach(hwnd)) {
            // Tells the creating call that the hook did its work. If it stays null, that call has
            // to subclass the window itself.
            state.joined = hwnd;
            waiting->PreSubclassWindow();
            auto old = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
            // AfxWndProc is not stored as the procedure to fall back on, since unhandled messages
            // would then come straight back here. For a framework class the value set by CreateEx
            // stays.
            if (old != nullptr && old != &AfxWndProc) AfxWndAccess::Super(waiting) = old;
        }
    }
    return ::CallNextHookEx(state.creationHook, code, wParam, lParam);
}

// One hook per thread, however deep CreateEx calls nest.
bool HookCreation(zuvo::afx::ThreadState& state) {
    // Nested creations take the depth from 0 to 1 to 2, and the hook is set at the first step
    // alone. On failure the depth is unchanged, so the caller must not call UnhookCreation.
    if (state.creationDepth == 0) {
        state.creationHook = ::SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
        if (state.creationHook == nullptr) return false;
    }
    ++state.creationDepth;
    return true;
}

void UnhookCreation(zuvo::afx::ThreadState& state) {
    // The hook outlives inner creations and is removed when the outermost one ends. Removing it
    // earlier would leave the outer creation without it.
    if (--state.creationDepth > 0) return;
    ::UnhookWindowsHookEx(state.creationHook);
    state.creationHook = nullptr;
}

// Makes looking up and registering a class one step among the callers here, and guards the name
// set in AfxRegisterWndClass.
std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

namespace zuvo::afx {

void DeleteTemporaries(ThreadState& state) {
    // The map is moved out and emptied before the first delete, so the loop runs over a private
    // copy that nothing else can change.
    auto windows = std::move(state.temporaries);
    state.temporaries.clear();
    for (auto& [hwnd, wnd] : windows) {
        // With the handle cleared the destructor returns at once, so dropping a wrapper leaves its
        // window alone.
        wnd->m_hWnd = nullptr;
        delete wnd;
    }
}

}  // namespace zuvo::afx

// ---- Message map of the base window: the reflecting defaults ----

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    typedef CWnd ThisClass;
    // The table gives the base class its cleanup on WM_NCDESTROY and the handlers that reflect
    // notifications to children. OnCtlColor gets a null device context here, because the base
    // version works from the recorded message. The zeroed last entry ends the table.
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_WM_NCDESTROY() AFX_WM_ENTRY(
            WM_CTLCOLOR, AFX_RESULT(reinterpret_cast<LRESULT>(self->OnCtlColor(nullptr, AFX_WND(AFX_L), afxCall.code))))
            ON_WM_DRAWITEM() ON_WM_MEASUREITEM()
                AFX_WM_ENTRY(WM_COMPAREITEM, AFX_RESULT(self->OnCompareItem(static_cast<int>(AFX_W)))) AFX_WM_ENTRY(
                    WM_DELETEITEM, afxCall.result = TRUE; self->OnDeleteItem(static_cast<int>(AFX_W)); return TRUE;)
                    AFX_WM_ENTRY(WM_HSCROLL,
                                 AFX_VOID(self->OnHScroll(LOWORD(AFX_W), static_cast<SHORT>(HIWORD(AFX_W)), nullptr)))
                        AFX_WM_ENTRY(WM_VSCROLL, AFX_VOID(self->OnVScroll(LOWORD(AFX_W),
                                                                          static_cast<SHORT>(HIWORD(AFX_W)), nullptr))){
                            0, 0, 0, 0, nullptr}
    };
    // Links to the map of CCmdTarget, where a search goes on when no entry here matches.
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

// ---- Construction, handle maps ----

CWnd::CWnd() = default;

// These hold the special insert-after values of SetWindowPos and not real windows, so that callers
// can pass a CWnd pointer for them.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd() {
    if (m_hWnd == nullptr) return;
    // Three conditions must hold before the window is destroyed: the object is no temporary
    // wrapper, the map still names it as owner, and this is the window's own thread, since
    // DestroyWindow fails from another.
    if (!m_temporary && LookupPermanent(m_hWnd) == this &&
        ::GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
        // The window goes with its object; its last messages reach this
        // base part only, which lets go of the handle.
        ::DestroyWindow(m_hWnd);
    }
    // Reached with a handle for a temporary, a window of another thread or an object that was
    // merely attached. The window then lives on without this object.
    if (m_hWnd != nullptr) Detach();
}

HWND CWnd::GetSafeHwnd() const {
    const CWnd* self = this;
    // Keeps the compiler from assuming the object exists: old callers ask a
    // null pointer for its handle.
    asm("" : "+r"(self));
    return self == nullptr ? nullptr : self->m_hWnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return hwnd == nullptr ? nullptr : LookupPermanent(hwnd); }

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    // A permanent object has precedence. Otherwise the same temporary wrapper is returned until
    // the next DeleteTempMap, which idling runs, so the pointer is good for the work at hand and
    // must not be stored.
    if (CWnd* wnd = LookupPermanent(hwnd)) return wnd;
    auto& temporaries = State().temporaries;
    auto it = temporaries.find(hwnd);
    if (it != temporaries.end()) return it->second;
    auto* wnd = new CWnd;
    wnd->m_hWnd = hwnd;
    wnd->m_temporary = true;
    temporaries.emplace(hwnd, wnd);
    return wnd;
}

void CWnd::DeleteTempMap() { zuvo::afx::DeleteTemporaries(State()); }

BOOL CWnd::Attach(HWND hwnd) {
    // An object holds one window at a time, so a second Attach needs a Detach first. The handle is
    // stored last, which leaves the object unchanged on each failure.
    if (m_hWnd != nullptr || hwnd == nullptr || !::IsWindow(hwnd)) return FALSE;
    if (!zuvo::afx::MapPermanent(hwnd, this)) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    // Lets go of the handle without destroying the window or changing its procedure. Temporaries
    // were not entered in the permanent map, so there is nothing to remove for them.
    if (hwnd != nullptr && !m_temporary) zuvo::afx::UnmapPermanent(hwnd, this);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Joined first because messages can arrive as soon as the procedure is swapped, and AfxWndProc
    // needs the map entry by then. If the swap fails, the join is undone below.
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old == nullptr) {
        Detach();
        return FALSE;
    }
    // A procedure set beforehand is kept. AfxWndProc itself is left out, as it would send
    // unhandled messages round in a circle.
    if (old != &AfxWndProc && m_pfnSuper == nullptr) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    // A null parent or an unknown id gives no control, and the call returns FALSE.
    HWND control = ::GetDlgItem(HandleOf(parent), static_cast<int>(id));
    return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == nullptr) return nullptr;
    // The old procedure goes back while the handle is still held. Clearing m_pfnSuper afterwards
    // matters for reuse, because SubclassWindow stores a new procedure only when the member is
    // null.
    if (m_pfnSuper != nullptr) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::PreSubclassWindow() {}

// ---- Creation and destruction ----

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    // A null class name selects the default class, registered on first use. It asks for double
    // clicks and has no background brush, so the system erases nothing for such windows. Overrides
    // may fill in their own class or change other fields before creation.
    if (cs.lpszClass == nullptr) {
        std::lock_guard guard(ClassLock());
        if (!RegisterFrameworkClass(kDefaultClassName, CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr))
            return FALSE;
        cs.lpszClass = kDefaultClassName;
    }
    return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    // WS_CHILD is added whatever the caller passes, so the id given here becomes the window's
    // control id.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
    // Turns corners into a size: the rectangle (10, 20, 110, 70) becomes position 10, 20 with
    // width 100 and height 50. The id travels in the menu parameter, which is where the system
    // expects it for child windows.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, HandleOf(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                    param);
}

namespace zuvo::afx {

// Does the joining of CreateEx for a window that some other call makes. The callback must create
// the window on this thread, since the hook and the waiting object belong to it. This function
// does not itself call PostNcDestroy on failure, unlike CreateEx.
HWND CreateJoined(CWnd* wnd, HWND (*make)(void* context), void* context) {
    auto& state = State();
    // Kept on the stack so that a creation started from within another one's messages can give the
    // outer one its state back.
    CWnd* const outer = state.creating;
    HWND const outerJoined = state.joined;
    if (!HookCreation(state)) return nullptr;
    state.creating = wnd;
    state.joined = nullptr;
    HWND hwnd = make(context);
    UnhookCreation(state);
    HWND const joined = state.joined;
    state.creating = outer;
    state.joined = outerJoined;
    if (hwnd == nullptr) {
        // The window was joined and then destroyed without letting go of the object. The map is
        // checked before wnd is used, because a full WM_NCDESTROY may already have freed it.
        if (joined != nullptr && !::IsWindow(joined) && LookupPermanent(joined) == wnd) wnd->Detach();
        return nullptr;
    }
    // The hook was not reached, so the existing window is subclassed now. If that fails the window
    // is destroyed, so no window is left without its object.
    if (joined == nullptr && !wnd->SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

}  // namespace zuvo::afx

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    // No PostNcDestroy here, unlike the failures below: the object still belongs to a live window.
    if (m_hWnd != nullptr) return FALSE;
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = AfxGetInstanceHandle();
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!PreCreateWindow(cs)) {
        // PostNcDestroy is the place where a derived class may delete itself, so it also runs when
        // no window came about. After a FALSE result the caller must allow for the object being
        // gone.
        PostNcDestroy();
        return FALSE;
    }
    // A framework class answers DefWindowProc itself; any other class keeps
    // its own procedure behind the object (set when the hook subclasses it).
    if (IsFrameworkClass(cs.hInstance, cs.lpszClass) && m_pfnSuper == nullptr) m_pfnSuper = &DefWindowProcW;
    auto& state = State();
    // Handlers that run during CreateWindowExW may create further windows. Saving both values here
    // and restoring them afterwards lets such calls nest.
    CWnd* const outer = state.creating;
    HWND const outerJoined = state.joined;
    if (!HookCreation(state)) {
        PostNcDestroy();
        return FALSE;
    }
    state.creating = this;
    state.joined = nullptr;
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    UnhookCreation(state);
    // Read before the outer value is put back, because the cases below depend on whether this
    // window was joined.
    HWND const joined = state.joined;
    state.creating = outer;
    state.joined = outerJoined;
    if (hwnd == nullptr) {
        // A window that got as far as its first message was cleaned up by
        // its WM_NCDESTROY (and the object may be gone); one refused before
        // it (or never made) is cleaned up here.
        if (joined == nullptr) {
            PostNcDestroy();
        } else if (!::IsWindow(joined) && LookupPermanent(joined) == this) {
            Detach();
            PostNcDestroy();
        }
        return FALSE;
    }
    // A newer hook that did not pass the notice on kept ours from joining:
    // subclass now, as for any existing window.
    if (joined == nullptr && !SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr) return FALSE;
    // Worked out beforehand, as the object may delete itself while the window is destroyed.
    // Afterwards the members are touched only if the object was not permanent or the map still
    // names it.
    const bool permanent = !m_temporary && LookupPermanent(hwnd) == this;
    BOOL ok = ::DestroyWindow(hwnd);
    // A subclassed object has let go in its WM_NCDESTROY (and may be gone);
    // one that was only attached, or a temporary, lets go here.
    if (!permanent || LookupPermanent(hwnd) == this) {
        // If the call failed and the window still exists, the object keeps its handle.
        if (ok || !::IsWindow(hwnd)) Detach();
    }
    return ok;
}

void CWnd::PostNcDestroy() {}

// ---- Message handling ----

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = State();
    CWnd* wnd = LookupPermanent(hwnd);
    if (wnd == nullptr) {
        // A window of a framework class made without an object (the
        // creation hook joins objects before any message).
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Messages nest: if a WM_SIZE handler sends WM_SETTEXT to a framework window, the record
    // changes for the inner call. Putting it back lets the outer handler's Default still replay
    // WM_SIZE.
    MSG saved = state.m_lastSentMsg;
    state.m_lastSentMsg = MSG{hwnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The lookup comes before wnd is used. After a normal WM_NCDESTROY the entry is gone and the
    // object may be deleted, so the pointer is compared and not followed.
    if (message == WM_NCDESTROY && LookupPermanent(hwnd) == wnd) {
        // A handler of WM_NCDESTROY that did not reach the base one: let go anyway.
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    state.m_lastSentMsg = saved;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // FALSE from OnWndMsg means that nobody took the message, and its answer then comes from the
    // procedure behind the object.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        // Commands and notifications are searched by id and code, not by message number, so they
        // leave the plain map lookup here.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (result) *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        // The answer goes into a local first, so OnNotify has somewhere to write even if the
        // caller passed no result.
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        if (result) *result = r;
        return TRUE;
    }
    AfxMsgCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, 0, 0);
    if (entry == nullptr && IsCtlColor(message)) {
        // Every control-colour message goes to the one WM_CTLCOLOR handler with its kind.
        entry = FindMessageEntry(GetMessageMap(), WM_CTLCOLOR, 0, 0);
        // Gives the kind as an offset: WM_CTLCOLORMSGBOX becomes 0 and WM_CTLCOLOREDIT, the next
        // number, becomes 1. An entry for the exact message, if there is one, was found first and
        // is used instead.
        call.code = message - WM_CTLCOLORMSGBOX;
    }
    // A handler can also decline by returning FALSE; the message is then treated as if no entry
    // existed.
    if (entry == nullptr || !entry->pfn(this, call)) return FALSE;
    if (result) *result = call.result;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Calling AfxWndProc from here would lead back to this function without end, so that case goes
    // to the system's default instead.
    if (m_pfnSuper != nullptr && m_pfnSuper != &AfxWndProc)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Repeats the message as AfxWndProc received it. This has meaning only while a handler runs,
    // since the record is put back when the message is done.
    const MSG& m = State().m_lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG* msg) {
    // Windows with tooltips show the tip of the area under the mouse.
    if (m_toolTips) FilterToolTipMessage(msg);
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    // Climbs from the target to the stop window, which is still asked. With a null stop it climbs
    // until there is no parent. Windows without a permanent object are passed over, and no wrapper
    // is made for them.
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
        if (hwnd == stop) break;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word holds the id and the high word the code: 0x00010064 with no control is an
    // accelerator for command 100.
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    if (control == nullptr) {
        // A menu item (0) or an accelerator (1): both are plain commands.
        if (code == 0 || code == 1) code = CN_COMMAND;
    } else {
        // The child's own object is asked first, so a control that handles its notification keeps
        // it from the parent.
        if (SendChildNotify(control, WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
        // Without an id no command entry could be matched, so the message goes to default
        // handling.
        if (id == 0) return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) return FALSE;
    HWND control = header->hwndFrom;
    if (control != nullptr && SendChildNotify(control, WM_NOTIFY, 0, lParam, result)) return TRUE;
    // The sender's control id, as the window knows it (0 for a popup such as a tooltip).
    UINT id = (control != nullptr && ::IsWindow(control)) ? static_cast<UINT>(::GetDlgCtrlID(control))
                                                          : static_cast<UINT>(header->idFrom);
    // The target writes its answer through this record, straight into the caller's result.
    AFX_NOTIFY notify{result, header};
    // Packs the message into the high word so that notification codes cannot be mistaken for
    // command codes. NM_CLICK, which is -2, becomes 0x004EFFFE.
    return OnCmdMsg(id, static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    // Adding WM_REFLECT_BASE gives the child's map separate entries for its own notifications,
    // apart from those that its children send it. The call names CWnd and so bypasses overrides of
    // OnWndMsg, but GetMessageMap still yields the derived map.
    case WM_PARENTNOTIFY: return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
    case WM_COMMAND: {
        int code = HIWORD(wParam);
        // Reflected entries are looked up under id 0, since the object needs no id to recognise
        // itself. Naming CCmdTarget bypasses overrides of OnCmdMsg.
        if (!CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND)), nullptr, nullptr))
            return FALSE;
        if (result) *result = 1;
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header == nullptr) return FALSE;
        AFX_NOTIFY notify{result, header};
        return CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify,
                                    nullptr);
    }
    default: break;
    }
    if (IsCtlColor(message)) {
        // Looked up directly, because the seven colour messages share one reflected entry and the
        // kind has to be put into the call by hand.
        const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
        if (entry == nullptr) return FALSE;
        AfxMsgCall call;
        call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
        call.wParam = wParam;
        call.lParam = lParam;
        call.code = message - WM_CTLCOLORMSGBOX;
        // A control that answers no brush leaves the colours to its parent.
        if (!entry->pfn(this, call) || call.result == 0) return FALSE;
        if (result) *result = call.result;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
    CWnd* wnd = FromHandlePermanent(child);
    // FALSE tells the calling handler that the child took no part, and it then falls back to
    // Default.
    return wnd != nullptr && wnd->SendChildNotifyLastMsg(result);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result) {
    // Replays the message the parent is handling at this moment. It has to be called from within
    // the parent's handler, or the record holds some other message.
    const MSG& m = State().m_lastSentMsg;
    return OnChildNotify(m.message, m.wParam, m.lParam, result);
}

// ---- Default handlers ----

void CWnd::OnNcDestroy() {
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr) {
        // The thread's main window going ends the thread's loop.
        if (thread->m_pMainWnd == this) {
            ::PostQuitMessage(0);
            thread->m_pMainWnd = nullptr;
        }
        // Cleared too, so that GetMainWnd does not hand out an object whose window is gone.
        if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
    }
    HWND hwnd = m_hWnd;
    // Compared after Default. Only if AfxWndProc was on top both before and after is the old
    // procedure put back; otherwise this would cut out a procedure that someone else installed
    // above it.
    auto procBefore = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    Default();
    // Hand the window back to its original procedure unless someone else
    // subclassed it meanwhile.
    if (m_pfnSuper != nullptr && ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == procBefore &&
        procBefore == reinterpret_cast<LONG_PTR>(&AfxWndProc)) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    // The order matters: an override of PostNcDestroy may delete the object, so the handle is
    // released first and nothing follows the call. AfxWndProc later sees the missing map entry and
    // leaves the object alone.
    Detach();
    PostNcDestroy();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item) {
    if (item != nullptr && item->CtlType == ODT_MENU) {
        // For a menu item, hwndItem carries the menu's handle and not a window's, hence the cast.
        // A menu without a permanent object falls through to Default.
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem))) {
            menu->DrawItem(item);
            return;
        }
    }
    if (item != nullptr && item->CtlType != ODT_MENU && ReflectLastMsg(item->hwndItem)) return;
    Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
    if (item != nullptr && item->CtlType == ODT_MENU) {
        // The record names no menu: the permanent menu object that holds the item measures it.
        if (CMenu* menu = CMenu::FindPermanentWithItem(item->itemID)) {
            menu->MeasureItem(item);
            return;
        }
    }
    if (item != nullptr && item->CtlType != ODT_MENU) {
        // The measure record has no window handle, so the control is found by its id. During a
        // control's creation this may find nothing, and Default answers.
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (control != nullptr && ReflectLastMsg(control)) return;
    }
    Default();
}

LRESULT CWnd::OnCompareItem(int id) {
    LRESULT result = 0;
    HWND control = ::GetDlgItem(m_hWnd, id);
    // The child's answer is the sort order, so it has to be returned; the drawing and measuring
    // handlers have no answer to pass on.
    if (control != nullptr && ReflectLastMsg(control, &result)) return result;
    return Default();
}

void CWnd::OnDeleteItem(int id) {
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (control != nullptr && ReflectLastMsg(control)) return;
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* ctl, UINT) {
    LRESULT result = 0;
    // Without a control object the handle comes from the recorded message, whose lParam names the
    // control. If the child gives no brush, ReflectLastMsg fails and Default supplies the colours.
    HWND control = ctl != nullptr ? ctl->m_hWnd : reinterpret_cast<HWND>(State().m_lastSentMsg.lParam);
    if (control != nullptr && ReflectLastMsg(control, &result)) return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    // The lParam is null for the window's own scroll bars. There is no child to ask then, and
    // Default handles the scrolling.
    auto bar = reinterpret_cast<HWND>(State().m_lastSentMsg.lParam);
    if (bar != nullptr && ReflectLastMsg(bar)) return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    auto bar = reinterpret_cast<HWND>(State().m_lastSentMsg.lParam);
    if (bar != nullptr && ReflectLastMsg(bar)) return;
    Default();
}

// The handlers from here on ignore their parameters and replay the recorded message. An override
// that changes an argument before calling its base version therefore does not change what the
// window procedure sees.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) { return Default(); }

// ---- Thin members over the window system ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL ModifyLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
    // Removal comes before addition, so a bit named in both ends up set: style 6 with remove 2 and
    // add 3 gives 4 and then 7. FALSE means that nothing had to change.
    auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index));
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(static_cast<LONG>(changed)));
    // A changed frame style shows only after the frame is recalculated, which callers ask for by
    // passing SWP_FRAMECHANGED. With flags of 0 the window is not touched further.
    if (flags != 0) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPWSTR text, int size) const { return ::GetWindowTextW(m_hWnd, text, size); }
void CWnd::GetWindowText(CString& text) const {
    // One more than the length leaves room for the terminator: five characters need a buffer of
    // six. ReleaseBuffer then sets the string to the count really copied, which can be less than
    // the length first reported.
    int length = ::GetWindowTextLengthW(m_hWnd);
    int got = ::GetWindowTextW(m_hWnd, text.GetBufferSetLength(length + 1), length + 1);
    text.ReleaseBuffer(got);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetWindowTextW(::GetDlgItem(m_hWnd, id), text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so that a missing control leaves no old text behind along with the 0.
    text.Empty();
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (item == nullptr) return 0;
    int length = ::GetWindowTextLengthW(item);
    int got = ::GetWindowTextW(item, text.GetBufferSetLength(length + 1), length + 1);
    text.ReleaseBuffer(got);
    return text.GetLength();
}
void CWnd::SetIcon(HICON icon, BOOL big) {
    ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : 0, reinterpret_cast<LPARAM>(icon));
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* newParent) { return FromHandle(::SetParent(m_hWnd, HandleOf(newParent))); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const {
    HWND top = m_hWnd;
    if (top == nullptr) return nullptr;
    // GetParent also yields the owner of a popup, so the climb from an owned dialog goes on to its
    // owner and does not stop at the dialog.
    for (HWND up; (up = ::GetParent(top)) != nullptr;) top = up;
    return FromHandle(top);
}
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
// Gives the bare handle, so no temporary wrapper is made for it.
void CWnd::GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the id the window had before.
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)); }
CWnd* CWnd::GetWindow(UINT relation) const { return FromHandle(::GetWindow(m_hWnd, relation)); }
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, HandleOf(control), previous));
}
BOOL CWnd::IsChild(const CWnd* wnd) const { return ::IsChild(m_hWnd, HandleOf(wnd)); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName) {
    return FromHandle(::FindWindowW(className, windowName));
}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, HandleOf(insertAfter), x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
// A RECT is laid out as two points, so it is converted as an array of 2.
void CWnd::ClientToScreen(LPRECT rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2); }
void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
    ::MapWindowPoints(m_hWnd, HandleOf(to), points, count);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, HandleOf(to), reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::CenterWindow(CWnd* alternate) {
    const DWORD style = GetStyle();
    const bool child = (style & WS_CHILD) != 0;
    HWND center = HandleOf(alternate);
    if (center == nullptr) {
        // A child is centred on its parent and another window on its owner, unless the caller
        // named a window.
        center = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        // The window centred on may name another to centre on instead.
        if (center != nullptr)
            if (auto other = reinterpret_cast<HWND>(::SendMessageW(center, WM_QUERYCENTERWND, 0, 0))) center = other;
    }
    CRect mine;
    GetWindowRect(&mine);
    CRect area, around;
    if (!child) {
        // Never centred on a hidden or minimised window.
        if (center != nullptr) {
            DWORD s = static_cast<DWORD>(::GetWindowLongPtrW(center, GWL_STYLE));
            // With the centre dropped, the whole work area takes its place.
            if (!(s & WS_VISIBLE) || (s & WS_MINIMIZE)) center = nullptr;
        }
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        if (center == nullptr) around = area;
        else ::GetWindowRect(center, &around);
    } else {
        // A child's position counts from its parent's client area, so both rectangles are brought
        // into those coordinates.
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        if (center == nullptr) center = parent;
        ::GetClientRect(center, &around);
        ::MapWindowPoints(center, parent, reinterpret_cast<POINT*>(&around), 2);
    }
    // Centre of the one less half of the other: an area from 100 to 500 and a window 200 wide give
    // 300 - 100 = 200.
    int x = (around.left + around.right) / 2 - mine.Width() / 2;
    int y = (around.top + around.bottom) / 2 - mine.Height() / 2;
    // Moved back inside the area (the work area, or the parent's client area).
    if (x + mine.Width() > area.right) x = area.right - mine.Width();
    // Tested after the right edge so that the left edge wins. A window 1000 wide in an area from 0
    // to 800 is first moved to -200 and then to 0, which keeps its start in view.
    if (x < area.left) x = area.left;
    if (y + mine.Height() > area.bottom) y = area.bottom - mine.Height();
    if (y < area.top) y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }
// The result is the window that had the focus before, or null if there was none; SetActiveWindow
// and SetCapture likewise return the previous one.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapseMs, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    // Kept for the life of the program, because callers hold pointers into its strings. Inserting
    // into a set does not move the elements already there, so earlier pointers stay good.
    static std::set<std::u16string>* names = new std::set<std::u16string>;
    std::u16string name = ZuvoStrFormatW(u"Afx:%x:%Ix:%Ix:%Ix", classStyle, reinterpret_cast<UINT_PTR>(cursor),
                                         reinterpret_cast<UINT_PTR>(background), reinterpret_cast<UINT_PTR>(icon));
    std::lock_guard guard(ClassLock());
    // The same attributes produce the same name, so a repeated request finds the earlier entry and
    // returns the same pointer. Style 3 with three null handles gives Afx:3:0:0:0.
    auto it = names->insert(name).first;
    if (!RegisterFrameworkClass(it->c_str(), classStyle, cursor, background, icon)) return nullptr;
    return it->c_str();
}
