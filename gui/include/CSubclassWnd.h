// Chainable window-procedure hooks: several hook objects can sit on one
// window; each sees the window's messages before the window's own procedure,
// the one hooked last first, and passes them on. They come off by themselves
// when the window is destroyed (or the session ends).
#pragma once

#include "GuiApi.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CMapPtrToPtr.h"
#include "platform/ui/afx/CObject.h"

class CWnd;

class GUI_API CSubclassWnd : public CObject {
public:
    CSubclassWnd();
    // A hook still on its window comes off with the object.
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // Hooks the window (FALSE for a window that does not exist, or while this
    // hook is on another window); null unhooks.
    BOOL HookWindow(CWnd* wnd);
    // The default passes the message on: to the next hook, else to the
    // procedure the window had before its first hook while the window exists.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    void SetNext(CSubclassWnd* next);
    CSubclassWnd* GetNext() const;
    CWnd* GetHooked() const;
    BOOL IsHooked() const { return m_hWndHooked != nullptr; }

protected:
    WNDPROC m_pOldWndProc = nullptr;
    CWnd* m_pWndHooked = nullptr;
    CSubclassWnd* m_pNext = nullptr;

private:
    friend class CSubclassWndMap;
    // The window's handle, kept apart from its object: the object may be a
    // temporary one.
    HWND m_hWndHooked = nullptr;
};

// The process's hooks: each hooked window's handle to the first hook of its
// chain. GUI thread only.
class GUI_API CSubclassWndMap : public CMapPtrToPtr {
public:
    static constexpr UINT kHashSize = 10;

    CSubclassWndMap();
    ~CSubclassWndMap() override;

    static CSubclassWndMap& GetHookMap();
    // Puts the hook first on the window's chain.
    void Add(HWND hwnd, CSubclassWnd* hook);
    void Remove(CSubclassWnd* hook);
    // Takes every hook off the window.
    void RemoveAll(HWND hwnd);
    CSubclassWnd* Lookup(HWND hwnd) const;

private:
    // The procedure of every hooked window.
    static LRESULT HookWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Every change of a window's first hook goes through here (null removes
    // the window's entry).
    void SetFirst(HWND hwnd, CSubclassWnd* hook);

    mutable HWND m_lastWindow = nullptr;
    mutable CSubclassWnd* m_lastHook = nullptr;
};
