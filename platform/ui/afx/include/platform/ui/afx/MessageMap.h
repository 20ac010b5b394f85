// The message-map macros. A class declares its map with DECLARE_MESSAGE_MAP()
// and lists its entries between BEGIN_MESSAGE_MAP(Class, Base) and
// END_MESSAGE_MAP() in its source file. Handlers are named as member
// pointers (&CMyWnd::OnThing); window-message entries (ON_WM_...) call the
// handler of the conventional name and signature. Entries that pass the
// framework's GDI objects (CDC, CMenu) need those classes' headers where the
// map is written.
#pragma once

#include "platform/ui/afx/CCmdTarget.h"

#ifndef WM_CTLCOLOR
// The one control-colour entry that serves WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC.
#define WM_CTLCOLOR 0x0019u
#endif

// Leaves the class in a protected section, so members declared after the macro are protected until
// another access specifier. The static getter gives a derived class's map something to link to;
// the virtual one answers with the map of the object's real class.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens the getter's body and the entry table, and END_MESSAGE_MAP closes both, so the two must be
// used as a pair. The typedefs exist only between them: AFX_MSG_THUNK casts to ThisClass and the
// end macro links to TheBaseClass. The entries sit inside a static member of theClass, so they may
// name its protected and private handlers. The sizeof test demands full class definitions, which
// the thunk's downcast needs too.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }         \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                         \
        typedef theClass ThisClass;                                                           \
        typedef baseClass TheBaseClass;                                                       \
        static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0, "complete classes"); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// The row with a null function marks the end of the table, so the table carries no count. The base
// map is stored as a function address rather than fetched here, so building one map doesn't call
// into the base class's source file.
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, nullptr }                                                                       \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// The function an entry holds: `self` is the receiving object, `afxCall` the message.
#define AFX_MSG_THUNK(...)                                    \
    [](CCmdTarget* afxTarget, AfxMsgCall& afxCall) -> BOOL {  \
        ThisClass* self = static_cast<ThisClass*>(afxTarget); \
        (void)self;                                           \
        (void)afxCall;                                        \
        __VA_ARGS__                                           \
    }
// Code and id range stay 0 because such an entry is chosen by message number alone. The body is
// variadic since handler calls contain commas, and it must return a BOOL on its own, normally
// through AFX_RESULT or AFX_VOID.
#define AFX_WM_ENTRY(message, ...) {static_cast<UINT>(message), 0, 0, 0, AFX_MSG_THUNK(__VA_ARGS__)},
// The code is cut to 16 bits before it is widened, so a negative notification code such as -2 is
// stored as 0xFFFE, not 0xFFFFFFFE. Whatever is compared with it must be cut the same way. A
// single id is written with first equal to last.
#define AFX_CMD_ENTRY(message, code, first, last, ...)                                                 \
    {static_cast<UINT>(message), static_cast<UINT>(static_cast<WORD>(code)), static_cast<UINT>(first), \
     static_cast<UINT>(last), AFX_MSG_THUNK(__VA_ARGS__)},

// These shorthands name afxCall, the parameter of the thunk, so they compile only inside an
// entry's body.
#define AFX_W afxCall.wParam
#define AFX_L afxCall.lParam
#define AFX_LO_W static_cast<UINT>(LOWORD(afxCall.wParam))
#define AFX_HI_W static_cast<UINT>(HIWORD(afxCall.wParam))
// The casts to SHORT keep the sign, which matters for points left of or above the origin. With
// lParam 0x0014FFF6 the low word 0xFFF6 becomes -10 and the high word 20; without the cast x would
// be 65526.
#define AFX_LPARAM_POINT CPoint(static_cast<SHORT>(LOWORD(afxCall.lParam)), static_cast<SHORT>(HIWORD(afxCall.lParam)))
#define AFX_WND(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))
// Expands to two statements, so it has to be the last thing in a thunk body. The thunk's TRUE says
// the message was taken and is separate from the handler's value: a handler that returns FALSE
// still counts as having handled the message, with result 0. A pointer or handle must be turned
// into an integer before it gets here, as static_cast won't do it.
#define AFX_RESULT(expr)                         \
    afxCall.result = static_cast<LRESULT>(expr); \
    return TRUE;
// Reports the message as taken and leaves afxCall.result as it was, so it suits messages whose
// answer is ignored or already set.
#define AFX_VOID(expr) \
    expr;              \
    return TRUE;

// ---- Commands, controls and notifications ----
#define ON_COMMAND(nID, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, nID, nID, AFX_VOID((self->*(memberFxn))()))
// The handler's own BOOL becomes the thunk's answer, so a handler can look at a command and
// decline it by returning FALSE.
#define ON_COMMAND_EX(nID, memberFxn) \
    AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, nID, nID, return (self->*(memberFxn))(afxCall.id);)
// The handler is given the id that arrived, which lets it tell the commands of a range apart: with
// a range of 100 to 109, id 103 is item 3.
#define ON_COMMAND_RANGE(nID, nLastID, memberFxn) \
    AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, nID, nLastID, AFX_VOID((self->*(memberFxn))(afxCall.id)))
// Controls report through WM_COMMAND as well, with the notification code in the high word of
// wParam and the control id in the low word, so these entries differ from commands just by the
// code.
#define ON_CONTROL(wNotifyCode, nID, memberFxn) \
    AFX_CMD_ENTRY(WM_COMMAND, wNotifyCode, nID, nID, AFX_VOID((self->*(memberFxn))()))
#define ON_CONTROL_RANGE(wNotifyCode, nID, nLastID, memberFxn) \
    AFX_CMD_ENTRY(WM_COMMAND, wNotifyCode, nID, nLastID, AFX_VOID((self->*(memberFxn))(afxCall.id)))
// The ids are 0 because the control receives its own notification and has no sender to pick out.
// Adding WM_REFLECT_BASE keeps the entry apart from a plain WM_COMMAND entry, which would concern
// the control's own children or commands.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, AFX_VOID((self->*(memberFxn))()))
// Here the control decides whether it took its notification: FALSE from the handler is passed on
// as not handled.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, return (self->*(memberFxn))();)

// Codes have a meaning only per kind of control: BN_CLICKED and STN_CLICKED are both 0, and
// LBN_SELCHANGE and CBN_SELCHANGE both 1. What ties an entry to the right control is therefore
// nID, and a wrong id is not caught by the compiler.
#define ON_BN_CLICKED(nID, memberFxn) ON_CONTROL(BN_CLICKED, nID, memberFxn)
#define ON_BN_DOUBLECLICKED(nID, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, nID, memberFxn)
#define ON_EN_CHANGE(nID, memberFxn) ON_CONTROL(EN_CHANGE, nID, memberFxn)
#define ON_EN_SETFOCUS(nID, memberFxn) ON_CONTROL(EN_SETFOCUS, nID, memberFxn)
#define ON_EN_KILLFOCUS(nID, memberFxn) ON_CONTROL(EN_KILLFOCUS, nID, memberFxn)
#define ON_LBN_SELCHANGE(nID, memberFxn) ON_CONTROL(LBN_SELCHANGE, nID, memberFxn)
#define ON_LBN_DBLCLK(nID, memberFxn) ON_CONTROL(LBN_DBLCLK, nID, memberFxn)
#define ON_CBN_SELCHANGE(nID, memberFxn) ON_CONTROL(CBN_SELCHANGE, nID, memberFxn)
#define ON_STN_CLICKED(nID, memberFxn) ON_CONTROL(STN_CLICKED, nID, memberFxn)

// The record is passed as a plain NMHDR*, so a handler that needs a control's longer record casts
// it itself. The answer to the control goes through notifyResult, not through a return value.
#define ON_NOTIFY(wNotifyCode, nID, memberFxn)      \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, nID, nID, \
                  AFX_VOID((self->*(memberFxn))(static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult)))
#define ON_NOTIFY_RANGE(wNotifyCode, nID, nLastID, memberFxn) \
    AFX_CMD_ENTRY(                                            \
        WM_NOTIFY, wNotifyCode, nID, nLastID,                 \
        AFX_VOID((self->*(memberFxn))(afxCall.id, static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult)))
// Takes the id even though there is one control, so the same handler signature fits
// ON_NOTIFY_EX_RANGE.
#define ON_NOTIFY_EX(wNotifyCode, nID, memberFxn)   \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, nID, nID, \
                  return (self->*(memberFxn))(afxCall.id, static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult);)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, nID, nLastID, memberFxn) \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, nID, nLastID,          \
                  return (self->*(memberFxn))(afxCall.id, static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult);)
// No id is passed, since the receiving object is itself the control that sent the notification.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                 \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, \
                  AFX_VOID((self->*(memberFxn))(static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult)))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)              \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, \
                  return (self->*(memberFxn))(static_cast<NMHDR*>(afxCall.extra), afxCall.notifyResult);)

// ---- Any message by number ----
#define ON_MESSAGE(message, memberFxn) AFX_WM_ENTRY(message, AFX_RESULT((self->*(memberFxn))(AFX_W, AFX_L)))
// For CWinThread: a message posted to the thread rather than to a window.
#define ON_THREAD_MESSAGE(message, memberFxn) AFX_WM_ENTRY(message, AFX_VOID((self->*(memberFxn))(AFX_W, AFX_L)))

// ---- Window messages to the handler of the conventional name ----
#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, AFX_RESULT(self->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(AFX_L))))
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, AFX_VOID(self->OnDestroy()))
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, AFX_VOID(self->OnNcDestroy()))
// Default handling of WM_CLOSE is what destroys a window, so a handler that neither destroys it
// nor calls its base leaves it open.
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AFX_VOID(self->OnClose()))
// The handler must validate the update region, usually through BeginPaint, or Windows keeps
// sending WM_PAINT.
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AFX_VOID(self->OnPaint()))
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, AFX_VOID(self->OnNcPaint()))
// Nonzero from the handler tells Windows the background is done; zero leaves the erase flag set
// for the next BeginPaint.
#define ON_WM_ERASEBKGND() \
    AFX_WM_ENTRY(WM_ERASEBKGND, AFX_RESULT(self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(AFX_W)))))
#define ON_WM_SIZE()                                                                                         \
    AFX_WM_ENTRY(WM_SIZE, AFX_VOID(self->OnSize(static_cast<UINT>(AFX_W), static_cast<SHORT>(LOWORD(AFX_L)), \
                                                static_cast<SHORT>(HIWORD(AFX_L)))))
// The handler edits the drag rectangle in place, in screen coordinates. TRUE is stored after the
// call, as Windows expects for a processed WM_SIZING, so the handler itself returns nothing.
#define ON_WM_SIZING()                                                                                 \
    AFX_WM_ENTRY(WM_SIZING, self->OnSizing(static_cast<UINT>(AFX_W), reinterpret_cast<LPRECT>(AFX_L)); \
                 afxCall.result = TRUE; return TRUE;)
// Positions are signed: a low word of 0xFFF8 means x = -8, as for a window that starts left of its
// origin.
#define ON_WM_MOVE() \
    AFX_WM_ENTRY(WM_MOVE, AFX_VOID(self->OnMove(static_cast<SHORT>(LOWORD(AFX_L)), static_cast<SHORT>(HIWORD(AFX_L)))))
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, AFX_VOID(self->OnTimer(static_cast<UINT_PTR>(AFX_W))))
#define ON_WM_SHOWWINDOW() \
    AFX_WM_ENTRY(WM_SHOWWINDOW, AFX_VOID(self->OnShowWindow(static_cast<BOOL>(AFX_W), static_cast<UINT>(AFX_L))))
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, AFX_VOID(self->OnEnable(static_cast<BOOL>(AFX_W))))
// Serves client and non-client messages alike, but the arguments differ in meaning. Client
// messages bring key flags and client coordinates; the WM_NC ones bring a hit-test code and screen
// coordinates.
#define AFX_MOUSE_ENTRY(message, fn) \
    AFX_WM_ENTRY(message, AFX_VOID(self->fn(static_cast<UINT>(AFX_W), AFX_LPARAM_POINT)))
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// Windows sends double clicks only to windows whose class has the CS_DBLCLKS style.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_MOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCMOUSEMOVE() AFX_MOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
// The high word is a signed distance: 0xFF88 becomes -120, one notch towards the user. Unlike the
// button messages, the point is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                      \
    AFX_WM_ENTRY(WM_MOUSEWHEEL, AFX_RESULT(self->OnMouseWheel(static_cast<UINT>(LOWORD(AFX_W)), \
                                                              static_cast<short>(HIWORD(AFX_W)), AFX_LPARAM_POINT)))
// Arrives only after the window has asked for it with TrackMouseEvent, and each request yields one
// message.
#define ON_WM_MOUSELEAVE() AFX_WM_ENTRY(WM_MOUSELEAVE, AFX_VOID(self->OnMouseLeave()))
#define ON_WM_MOUSEACTIVATE() \
    AFX_WM_ENTRY(WM_MOUSEACTIVATE, AFX_RESULT(self->OnMouseActivate(AFX_WND(AFX_W), LOWORD(AFX_L), HIWORD(AFX_L))))
#define ON_WM_SETCURSOR() \
    AFX_WM_ENTRY(WM_SETCURSOR, AFX_RESULT(self->OnSetCursor(AFX_WND(AFX_W), LOWORD(AFX_L), HIWORD(AFX_L))))
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, AFX_RESULT(self->OnNcHitTest(AFX_LPARAM_POINT)))
// The low word of lParam is the repeat count, the high word holds scan code and flags. For
// 0x40000001 the handler gets a count of 1 and flags 0x4000, meaning the key was already down.
#define AFX_KEY_ENTRY(message, fn) \
    AFX_WM_ENTRY(message, AFX_VOID(self->fn(static_cast<UINT>(AFX_W), LOWORD(AFX_L), HIWORD(AFX_L))))
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, AFX_RESULT(self->OnGetDlgCode()))
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, AFX_VOID(self->OnSetFocus(AFX_WND(AFX_W))))
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, AFX_VOID(self->OnKillFocus(AFX_WND(AFX_W))))
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, AFX_VOID(self->OnCancelMode()))
// The window gaining the capture comes in lParam, unlike the focus messages, which carry the other
// window in wParam.
#define ON_WM_CAPTURECHANGED() AFX_WM_ENTRY(WM_CAPTURECHANGED, AFX_VOID(self->OnCaptureChanged(AFX_WND(AFX_L))))
#define ON_WM_ACTIVATE()      \
    AFX_WM_ENTRY(WM_ACTIVATE, \
                 AFX_VOID(self->OnActivate(LOWORD(AFX_W), AFX_WND(AFX_L), static_cast<BOOL>(HIWORD(AFX_W)))))
#define ON_WM_ACTIVATEAPP() \
    AFX_WM_ENTRY(WM_ACTIVATEAPP, AFX_VOID(self->OnActivateApp(static_cast<BOOL>(AFX_W), static_cast<DWORD>(AFX_L))))
#define ON_WM_NCACTIVATE() AFX_WM_ENTRY(WM_NCACTIVATE, AFX_RESULT(self->OnNcActivate(static_cast<BOOL>(AFX_W))))
// Windows uses the low four bits of wParam itself and they are passed on unmasked, so a handler
// compares nID & 0xFFF0 with the SC_ codes.
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, AFX_VOID(self->OnSysCommand(static_cast<UINT>(AFX_W), AFX_L)))
// A menu asked for by keyboard has lParam -1, which the signed casts turn into the point (-1, -1)
// for the handler to test.
#define ON_WM_CONTEXTMENU() \
    AFX_WM_ENTRY(WM_CONTEXTMENU, AFX_VOID(self->OnContextMenu(AFX_WND(AFX_W), AFX_LPARAM_POINT)))
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, AFX_VOID(self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(AFX_L))))
// Default handling of this message is what sends WM_SIZE and WM_MOVE, so a handler that doesn't
// pass it on stops both.
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, AFX_VOID(self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(AFX_L))))
#define ON_WM_GETMINMAXINFO() \
    AFX_WM_ENTRY(WM_GETMINMAXINFO, AFX_VOID(self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(AFX_L))))
// With wParam FALSE, lParam points to a single RECT, so the handler may then touch only the first
// rectangle of the structure.
#define ON_WM_NCCALCSIZE()      \
    AFX_WM_ENTRY(WM_NCCALCSIZE, \
                 AFX_VOID(self->OnNcCalcSize(static_cast<BOOL>(AFX_W), reinterpret_cast<NCCALCSIZE_PARAMS*>(AFX_L))))
// The returned handle is a pointer type, hence the reinterpret_cast before AFX_RESULT.
#define ON_WM_QUERYDRAGICON() \
    AFX_WM_ENTRY(WM_QUERYDRAGICON, AFX_RESULT(reinterpret_cast<LRESULT>(self->OnQueryDragIcon())))
#define ON_WM_QUERYENDSESSION() AFX_WM_ENTRY(WM_QUERYENDSESSION, AFX_RESULT(self->OnQueryEndSession()))
#define ON_WM_ENDSESSION() AFX_WM_ENTRY(WM_ENDSESSION, AFX_VOID(self->OnEndSession(static_cast<BOOL>(AFX_W))))
#define ON_WM_PARENTNOTIFY() \
    AFX_WM_ENTRY(WM_PARENTNOTIFY, AFX_VOID(self->OnParentNotify(static_cast<UINT>(AFX_W), AFX_L)))
// The position is meaningful only for the thumb codes, and lParam is zero when the window's own
// scroll bar sent the message.
#define AFX_SCROLL_ENTRY(message, fn)                                                         \
    AFX_WM_ENTRY(message, AFX_VOID(self->fn(LOWORD(AFX_W), static_cast<SHORT>(HIWORD(AFX_W)), \
                                            reinterpret_cast<CScrollBar*>(AFX_WND(AFX_L)))))
#define ON_WM_HSCROLL() AFX_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
#define ON_WM_INITMENUPOPUP()                                                                                        \
    AFX_WM_ENTRY(WM_INITMENUPOPUP, AFX_VOID(self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(AFX_W)), \
                                                                  LOWORD(AFX_L), static_cast<BOOL>(HIWORD(AFX_L)))))
#define ON_WM_MENUCHAR()                                                                \
    AFX_WM_ENTRY(WM_MENUCHAR, AFX_RESULT(self->OnMenuChar(LOWORD(AFX_W), HIWORD(AFX_W), \
                                                          CMenu::FromHandle(reinterpret_cast<HMENU>(AFX_L)))))
// TRUE is set here because the drawing handler returns nothing. The id is 0 when a menu item is
// drawn.
#define ON_WM_DRAWITEM()                                                                                            \
    AFX_WM_ENTRY(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(AFX_W), reinterpret_cast<LPDRAWITEMSTRUCT>(AFX_L)); \
                 afxCall.result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                  \
    AFX_WM_ENTRY(WM_MEASUREITEM,                                                                             \
                 self->OnMeasureItem(static_cast<int>(AFX_W), reinterpret_cast<LPMEASUREITEMSTRUCT>(AFX_L)); \
                 afxCall.result = TRUE; return TRUE;)
// The parent's control-colour handler: pCtl is the control, nCtlColor its kind (CTLCOLOR_...).
#define ON_WM_CTLCOLOR()                                                             \
    AFX_WM_ENTRY(WM_CTLCOLOR, AFX_RESULT(reinterpret_cast<LRESULT>(self->OnCtlColor( \
                                  CDC::FromHandle(reinterpret_cast<HDC>(AFX_W)), AFX_WND(AFX_L), afxCall.code))))

// ---- Messages the parent reflects back to the control that sent them ----
#define ON_WM_CTLCOLOR_REFLECT()                                                                     \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, AFX_RESULT(reinterpret_cast<LRESULT>(self->CtlColor( \
                                                    CDC::FromHandle(reinterpret_cast<HDC>(AFX_W)), afxCall.code))))
// The id is dropped: the object that draws is the control the record speaks of.
#define ON_WM_DRAWITEM_REFLECT()                                                                           \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(AFX_L)); \
                 afxCall.result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT()                                                                                 \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(AFX_L)); \
                 afxCall.result = TRUE; return TRUE;)
// No scroll bar is passed, because the receiving object is the bar.
#define ON_WM_HSCROLL_REFLECT()                \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, \
                 AFX_VOID(self->HScroll(LOWORD(AFX_W), static_cast<SHORT>(HIWORD(AFX_W)))))
#define ON_WM_VSCROLL_REFLECT()                \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, \
                 AFX_VOID(self->VScroll(LOWORD(AFX_W), static_cast<SHORT>(HIWORD(AFX_W)))))
