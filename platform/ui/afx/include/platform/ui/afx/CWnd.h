// The framework's window: a C++ object attached to a window handle. Its
// messages run through WindowProc, which looks up the object's message map
// (most derived class first) and falls back to the window's original
// procedure through DefWindowProc. Notifications a control sends its parent
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR...,
// scrolling) are first offered back to the control's own object
// ("reflection"); the parent's handler runs only when the control does not
// take them.
//
// Handle maps: a window made or subclassed by an object is "permanent" and
// FromHandle returns that object from any thread. For any other window
// FromHandle makes a temporary object owned by the calling thread, deleted
// when the thread's loop is idle (or the thread ends).
#pragma once

#include "platform/Variant.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/CCmdTarget.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/ControlNotify.h"
#include "platform/ui/afx/MessageMap.h"

#define CHILDID_SELF 0

// Asked of the window a dialog would centre on: another window to centre on, or 0.
#define WM_QUERYCENTERWND 0x036Bu

class CDC;
class CMenu;
struct GUID;
struct IUnknown;
using REFCLSID = const GUID&;
class CScrollBar;
struct TTTOOLINFOW;

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys the window if the object still has one.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // Places in the z-order for SetWindowPos, as objects.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Null for a null object, as callers of the original library expect;
    // new code should test the pointer instead (the sanitizers report such calls).
    operator HWND() const { return GetSafeHwnd(); }
    HWND GetSafeHwnd() const;

    // ---- Handle maps ----
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Deletes the calling thread's temporary objects.
    static void DeleteTempMap();
    // Joins this object to a window without touching its procedure.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Joins this object to a window and routes its messages through the
    // object; the old procedure becomes DefWindowProc's. Calls PreSubclassWindow first.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // Called when the object takes over a window (subclassing or creation),
    // before the object handles any of its messages.
    virtual void PreSubclassWindow();

    // ---- Creation and destruction ----
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    // A null class name makes a window of the framework's own class. For a
    // class of the framework (AfxRegisterWndClass or the default one) the
    // object gets every message from the first one on; a window of any other
    // class is subclassed as soon as it exists.
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    // Creates the hosted control of a class id (or of its text form
    // "{...}") as a child of `parent` and joins this object to it; FALSE when
    // no control of that class exists (EventSink.h).
    BOOL CreateControl(REFCLSID clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CreateControl(LPCWSTR classId, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The hosted control's object (no reference added; it lives as long as
    // the control's window); null for a window that is no hosted control.
    IUnknown* GetControlUnknown();
    // Called after the window's last message (WM_NCDESTROY) once the
    // object has let go of it; an object that owns itself deletes itself here.
    virtual void PostNcDestroy();

    // ---- Message handling ----
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The window's original procedure (or the system default).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc for the message being handled now.
    LRESULT Default();
    // Sees a message of the thread's loop before it is translated and
    // dispatched; TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to each window from its target up through the
    // parents (the target first), stopping after `stop`; TRUE when one consumed it.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification this window sent its parent, offered back to it; TRUE
    // when it took it (the parent's handler then does not run).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers the message being handled now to the child window's object.
    static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
    BOOL SendChildNotifyLastMsg(LRESULT* result = nullptr);

    // ---- The window's life ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Removes then adds style bits; with flags, also SetWindowPos(flags |
    // SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE). TRUE when the style changed.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR text, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void SetIcon(HICON icon, BOOL big);

    // ---- The tree ----
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* out) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT relation) const;
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* wnd) const;
    static CWnd* GetDesktopWindow();
    static CWnd* FindWindow(LPCWSTR className, LPCWSTR windowName);

    // ---- State and geometry ----
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
    void MapWindowPoints(CWnd* to, LPRECT rect) const;
    // Centres on `alternate`, else on the parent (a child) or the owner (or
    // the window that one names in answer to WM_QUERYCENTERWND), else on the
    // work area; the left edge is (c.left + c.right) / 2 - width / 2, and the
    // window is moved back inside the work area (a child: inside its
    // parent's client area).
    void CenterWindow(CWnd* alternate = nullptr);
    void BringWindowToTop();

    // ---- Painting, focus, input, timers ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = 0x0001 | 0x0100 | 0x0004);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    static CWnd* GetForegroundWindow();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);

    // ---- Tooltips of the window's areas ----
    // With tooltips on, PreTranslateMessage hands the mouse messages of the
    // window (and its children) to FilterToolTipMessage, which asks
    // OnToolHitTest which tool is under the mouse and keeps that one tool in
    // the thread's tooltip control; the tip's text is asked of the window
    // with TTN_NEEDTEXTW under the tool's id.
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The tool's id (and `info` filled), or -1 for no tool. By default a
    // child control with an id under the point, asking for its text.
    virtual INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOW* info) const;
    void FilterToolTipMessage(MSG* msg);

    // ---- Accessibility ----
    // What an accessibility client asks of the window about itself (a child
    // id VT_I4 0, CHILDID_SELF) or an element of it. Nothing asks here (no
    // accessibility bus), so the defaults answer S_FALSE with an empty
    // result (a null BSTR, a VT_EMPTY VARIANT); windows that override them
    // and forward to these get the same. E_INVALIDARG for a null out pointer.
    virtual HRESULT get_accName(VARIANT child, BSTR* name);
    virtual HRESULT get_accValue(VARIANT child, BSTR* value);
    virtual HRESULT get_accDescription(VARIANT child, BSTR* description);
    virtual HRESULT get_accRole(VARIANT child, VARIANT* role);
    virtual HRESULT get_accState(VARIANT child, VARIANT* state);

    // ---- The window's own scroll bars (SB_HORZ, SB_VERT) ----
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    // The largest position the bar can take (max - page + 1).
    int GetScrollLimit(int bar);
    // Moves the client area's content (and, without a rectangle, the children).
    void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr);

    // ---- Default handlers (each passes the message on with Default) ----
    int OnCreate(LPCREATESTRUCTW cs);
    void OnDestroy();
    // Ends the framework's hold on the window (the thread's main window
    // posts the quit message), restores the original procedure, detaches,
    // then calls PostNcDestroy.
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    void OnNcPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnSizing(UINT side, LPRECT rect);
    void OnMove(int x, int y);
    void OnTimer(UINT_PTR id);
    void OnShowWindow(BOOL show, UINT status);
    void OnEnable(BOOL enable);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnNcLButtonDown(UINT hitTest, CPoint point);
    void OnNcMouseMove(UINT hitTest, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnMouseLeave();
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    LRESULT OnNcHitTest(CPoint point);
    void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    UINT OnGetDlgCode();
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnCancelMode();
    void OnCaptureChanged(CWnd* wnd);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnActivateApp(BOOL active, DWORD threadId);
    BOOL OnNcActivate(BOOL active);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnWindowPosChanging(WINDOWPOS* pos);
    void OnWindowPosChanged(WINDOWPOS* pos);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    HCURSOR OnQueryDragIcon();
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnParentNotify(UINT message, LPARAM lParam);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    LRESULT OnMenuChar(UINT ch, UINT flags, CMenu* menu);
    // The owner-draw and colour handlers offer the message to the control first.
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    // WM_COMPAREITEM and WM_DELETEITEM from control `id`, offered to its object.
    LRESULT OnCompareItem(int id);
    void OnDeleteItem(int id);
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);

protected:
    // The procedure the window had before the object took it over.
    WNDPROC m_pfnSuper = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    explicit CWnd(HWND special) : m_hWnd(special), m_temporary(true) {}
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend struct AfxWndAccess;
    bool m_temporary = false;
    bool m_toolTips = false;
};

// The procedure of every window an object handles.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers (once) and names a window class of the framework with these
// traits; the name stays valid for the process.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
