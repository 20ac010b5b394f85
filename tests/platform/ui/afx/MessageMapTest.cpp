// Message maps on real windows: window messages, command and notification
// ranges, the most derived map first, and reflection of a control's
// notifications back to the control's own object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/afx/Afx.h"

// The framework's GDI class lives in the GDI library; these tests only need
// the handle to travel, so a stand-in of the one member the map macros use.
class CDC {
public:
    // The result is the handle value under another type, with no object behind it. Handlers may
    // pass it on or print it, but must not dereference it.
    static CDC* FromHandle(HDC dc) { return reinterpret_cast<CDC*>(dc); }
};

namespace {

constexpr UINT kNotifyCode = 0xFFF0u;  // a control-defined notification code
// The three button ids must stay consecutive, because the parent's map covers them with one range
// from 300 to 302.
constexpr UINT kReflectedButton = 300;
constexpr UINT kPlainButton = 301;
constexpr UINT kSharingButton = 302;
constexpr UINT kList = 400;
constexpr UINT kTipCode = 0xFDEEu;  // a notification asked of any id

// One log shared by all handlers, so its order shows who saw a message first. Tests clear it
// before each step they check.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

HBRUSH Brush(intptr_t v) { return reinterpret_cast<HBRUSH>(v); }

class CBaseWnd : public CWnd {
public:
    void OnBaseOnly() { Log().push_back("base:500"); }
    // The base map's entry names this function, yet being virtual it runs the override in
    // CParentWnd. Command 501 therefore logs "parent:501" although the derived map has no entry
    // for it.
    virtual void OnShared() { Log().push_back("base:501"); }
    LRESULT OnAsk(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_COMMAND(500, &CBaseWnd::OnBaseOnly)
    ON_COMMAND(501, &CBaseWnd::OnShared)
    ON_MESSAGE(WM_USER + 1, &CBaseWnd::OnAsk)
END_MESSAGE_MAP()

class CParentWnd : public CBaseWnd {
public:
    // Counts WM_CREATE. A value of 1 right after creation proves that the object was joined to its
    // window before that message arrived.
    int created = 0;
    void OnRange(UINT id) { Log().push_back("parent:range:" + std::to_string(id)); }
    void OnShared() override { Log().push_back("parent:501"); }
    void OnClicked(UINT id) { Log().push_back("parent:clicked:" + std::to_string(id)); }
    // The result 11 marks the parent's answer; the list's own handler answers 22.
    void OnListNotify(NMHDR* header, LRESULT* result) {
        Log().push_back("parent:notify:" + std::to_string(header->idFrom));
        *result = 11;
    }
    int OnCreate(LPCREATESTRUCTW cs) {
        ++created;
        return CWnd::OnCreate(cs);
    }
    // The result is written for id 7 as well, but returning FALSE declares the notification
    // unhandled, so the sender gets 0 and not 33.
    BOOL OnAnyTip(UINT id, NMHDR*, LRESULT* result) {
        Log().push_back("parent:tip:" + std::to_string(id));
        *result = 33;
        return id != 7;  // id 7 is left unhandled
    }
    void OnSize(UINT type, int cx, int cy) {
        Log().push_back("parent:size:" + std::to_string(type) + ":" + std::to_string(cx) + "x" + std::to_string(cy));
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// BN_CLICKED is 0, the same code a menu command carries, so only the ids keep the two ranges
// apart: 100 to 109 for commands, 300 to 302 for buttons. Commands 500 and 501 match nothing here
// and are found in the CBaseWnd map.
BEGIN_MESSAGE_MAP(CParentWnd, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND_RANGE(100, 109, &CParentWnd::OnRange)
    ON_CONTROL_RANGE(BN_CLICKED, kReflectedButton, kSharingButton, &CParentWnd::OnClicked)
    ON_NOTIFY(kNotifyCode, kList, &CParentWnd::OnListNotify)
    ON_NOTIFY_EX_RANGE(kTipCode, 0, 0xFFFF, &CParentWnd::OnAnyTip)
END_MESSAGE_MAP()

// A control that handles its own notifications.
class CSelfButton : public CWnd {
public:
    bool subclassed = false;
    HBRUSH brush = nullptr;
    // Lets the test see that joining an existing window to the object calls this hook.
    void PreSubclassWindow() override { subclassed = true; }
    void OnClicked() { Log().push_back("button:clicked"); }
    BOOL OnClickedShare() {
        Log().push_back("button:shared");
        return FALSE;  // the parent sees it too
    }
    // Logs the kind and the device context as numbers, so the test can check that both arrived
    // intact. A null brush means no answer, and the message then goes to the parent.
    HBRUSH CtlColor(CDC* dc, UINT kind) {
        Log().push_back("button:color:" + std::to_string(kind) + ":" + std::to_string(reinterpret_cast<intptr_t>(dc)));
        return brush;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) { Log().push_back("button:draw:" + std::to_string(item->itemID)); }

protected:
    DECLARE_MESSAGE_MAP()
};

// The plain reflect entry takes a void handler, so the click counts as handled and the parent does
// not hear of it.
BEGIN_MESSAGE_MAP(CSelfButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, &CSelfButton::OnClicked)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

class CSharingButton : public CWnd {
protected:
    BOOL OnClicked() {
        Log().push_back("sharing:clicked");
        return FALSE;  // not taken: the parent's handler runs too
    }
    DECLARE_MESSAGE_MAP()
};

// The EX form uses the handler's BOOL: FALSE passes the click on to the parent, so both log an
// entry.
BEGIN_MESSAGE_MAP(CSharingButton, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CSharingButton::OnClicked)
END_MESSAGE_MAP()

class CSelfList : public CWnd {
public:
    // Sets 22 so that the sender can tell this answer from the parent's 11.
    void OnReflectedNotify(NMHDR*, LRESULT* result) {
        Log().push_back("list:notify");
        *result = 22;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfList, CWnd)
    ON_NOTIFY_REFLECT(kNotifyCode, &CSelfList::OnReflectedNotify)
END_MESSAGE_MAP()

// A window procedure of a class the framework does not own: the "original
// procedure" a subclassed control keeps.
LRESULT ForeignProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // The 99 is a marker: whoever receives it knows that the message got through to the window's
    // original procedure.
    if (msg == WM_USER + 9) return 99;
    // Also a marker. A colour message wrongly answered by the control's own procedure would return
    // 0x77 in place of the parent's default brush.
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return 0x77;
    return DefWindowProcW(hwnd, msg, w, l);
}

struct Windows : ::testing::Test {
    CParentWnd parent;
    // Makes a bare window with no CWnd object behind it; tests attach one where they need it. For
    // a child window the menu argument carries the control id.
    HWND Child(UINT id) {
        return CreateWindowExW(0, u"AfxTestForeign", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
    void SetUp() override {
        // Cleared before the parent is created, since its creation may already write to the log,
        // and the log outlives each test.
        Log().clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ForeignProc;
        wc.lpszClassName = u"AfxTestForeign";
        RegisterClassExW(&wc);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    }
};

TEST_F(Windows, WindowMessagesReachTheMostDerivedHandler) {
    EXPECT_EQ(parent.created, 1);  // the object had the window from its first message
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.m_hWnd), &parent);
    // A popup without a border has a client area as large as the window, so the handler gets the
    // full 150 x 60. Type 0 is SIZE_RESTORED.
    parent.SetWindowPos(nullptr, 0, 0, 150, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Log().back(), "parent:size:0:150x60");
    EXPECT_EQ(parent.SendMessage(WM_USER + 1, 40, 2), 42);  // base entry, reached through the chain
    EXPECT_EQ(parent.SendMessage(WM_USER + 2, 0, 0), 0);    // no entry: the default procedure

    // A result of 1 means some map entry took the command, 0 that none did. Ids 109 and 110 sit on
    // either side of the range's end.
    struct {
        UINT id;
        LRESULT result;
        const char* log;
    } commands[] = {
        {100, 1, "parent:range:100"}, {109, 1, "parent:range:109"}, {110, 0, nullptr},
        {500, 1, "base:500"},         {501, 1, "parent:501"},  // the virtual override runs
    };
    for (const auto& c : commands) {
        Log().clear();
        EXPECT_EQ(parent.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0), c.result) << c.id;
        if (c.log) {
            // An ASSERT, because the next line indexes the log and an empty one must stop the test
            // first.
            ASSERT_EQ(Log().size(), 1u) << c.id;
            EXPECT_EQ(Log()[0], c.log);
        } else {
            EXPECT_TRUE(Log().empty()) << c.id;
        }
    }
}

TEST_F(Windows, RegisteredFrameworkClassesReachTheObjectFromTheFirstMessage) {
    LPCWSTR name = AfxRegisterWndClass(0);
    ASSERT_NE(name, nullptr);
    // Compares the pointers, not the text: equal traits must give back the same stored name.
    EXPECT_EQ(AfxRegisterWndClass(0), name);  // one class per set of traits
    EXPECT_NE(AfxRegisterWndClass(CS_DBLCLKS), name);
    CParentWnd popup;
    ASSERT_TRUE(
        popup.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, name, u"TRAY_MSG", WS_POPUP, CRect(0, 0, 30, 20), nullptr, 0));
    EXPECT_EQ(popup.created, 1);
    CString text;
    popup.GetWindowText(text);
    EXPECT_EQ(text, u"TRAY_MSG");
    EXPECT_TRUE(popup.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // Checks the style and not only the return value, since wndNoTopMost is a special marker that
    // must reach the system as such and not as an ordinary window.
    EXPECT_EQ(popup.GetExStyle() & WS_EX_TOPMOST, 0u);
}

TEST_F(Windows, ControlNotificationsGoToTheControlFirst) {
    CSelfButton reflected;
    CSharingButton sharing;
    CSelfList list;
    // Stays without an object, so its notifications have nowhere to be reflected and go straight
    // to the parent.
    HWND plain = Child(kPlainButton);
    ASSERT_TRUE(Child(kReflectedButton));
    ASSERT_TRUE(Child(kSharingButton));
    ASSERT_TRUE(Child(kList));
    ASSERT_TRUE(reflected.SubclassDlgItem(kReflectedButton, &parent));
    ASSERT_TRUE(sharing.SubclassDlgItem(kSharingButton, &parent));
    ASSERT_TRUE(list.SubclassDlgItem(kList, &parent));
    EXPECT_TRUE(reflected.subclassed);
    EXPECT_FALSE(list.SubclassDlgItem(kList, &parent));  // one object per window
    // The control's own procedure still answers what the object does not handle.
    EXPECT_EQ(reflected.SendMessage(WM_USER + 9), 99);

    // Sends what a real button would send to its parent. The control's handle in lParam is what
    // leads to the object for reflection. The log is returned as a copy, so the next click may
    // clear it.
    auto click = [&](UINT id, HWND control) {
        Log().clear();
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        return Log();
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(click(kReflectedButton, reflected.m_hWnd), L{"button:clicked"});
    EXPECT_EQ(click(kSharingButton, sharing.m_hWnd), (L{"sharing:clicked", "parent:clicked:302"}));
    EXPECT_EQ(click(kPlainButton, plain), L{"parent:clicked:301"});

    NMHDR fromList{list.m_hWnd, kList, kNotifyCode};
    Log().clear();
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&fromList)), 22);
    EXPECT_EQ(Log(), L{"list:notify"});
    // With no object joined to the list, the very same message now yields 11 in place of 22.
    list.UnsubclassWindow();  // the parent's own handler takes it now
    Log().clear();
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&fromList)), 11);
    EXPECT_EQ(Log(), L{"parent:notify:400"});

    // A notification from a window that is no child (a tooltip): by its id, any id taken by the range.
    for (UINT_PTR id : {0u, 7u, 65535u}) {
        NMHDR tip{nullptr, id, kTipCode};
        Log().clear();
        // The wParam is 0 on every pass, so the logged id can only come from idFrom in the header.
        EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip)), id == 7 ? 0 : 33) << id;
        EXPECT_EQ(Log(), L{"parent:tip:" + std::to_string(id)});
    }

    // The window handle in the structure names the control to reflect to. The itemID of 7 differs
    // from the control id of 300, so the log shows which field the handler read.
    DRAWITEMSTRUCT draw{ODT_BUTTON, kReflectedButton, 7, 0, 0, reflected.m_hWnd, nullptr, {0, 0, 1, 1}, 0};
    Log().clear();
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, kReflectedButton, reinterpret_cast<LPARAM>(&draw)), TRUE);
    EXPECT_EQ(Log(), L{"button:draw:7"});

    // Colours: the control's brush wins; a control without one leaves the
    // answer to the parent (here the default procedure's system brush).
    auto color = [&](HWND control) {
        return parent.SendMessage(WM_CTLCOLORSTATIC, 0x50, reinterpret_cast<LPARAM>(control));
    };
    reflected.brush = Brush(0x1234);
    Log().clear();
    EXPECT_EQ(color(reflected.m_hWnd), 0x1234);
    // Kind 6 is the distance of WM_CTLCOLORSTATIC from WM_CTLCOLORMSGBOX, the first of the colour
    // messages, and 80 is the 0x50 passed as the device context.
    EXPECT_EQ(Log(), L{"button:color:6:80"});
    // Asks the default procedure directly, so the expected brush is not tied to a fixed value.
    const LRESULT system = DefWindowProcW(parent.m_hWnd, WM_CTLCOLORSTATIC, 0x50, 0);
    reflected.brush = nullptr;
    EXPECT_EQ(color(reflected.m_hWnd), system);
    EXPECT_EQ(color(plain), system);
}

// A control class registered by someone else whose procedure sets the
// control up when it is created (and may refuse).
UINT g_classRefuses = 0;
// Logs the three creation messages and can turn down two of them. FALSE from WM_NCCREATE and -1
// from WM_CREATE both make the window's creation fail.
LRESULT SelfDrawnProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_NCCREATE:
        Log().push_back("class:nccreate");
        if (g_classRefuses == WM_NCCREATE) return FALSE;
        break;
    case WM_NCCALCSIZE: Log().push_back("class:nccalcsize"); break;
    case WM_CREATE:
        Log().push_back("class:create");
        if (g_classRefuses == WM_CREATE) return -1;
        break;
    case WM_USER + 9: return 99;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

// A nonzero return from a CBT hook forbids the operation. This one forbids every kind, so it is
// installed just before the creation it should stop and removed right after.
LRESULT RefusingHook(int, WPARAM, LPARAM) { return 1; }

// Each message handler logs first and then calls the base, which passes the message on. That is
// why every "object:" entry comes just before its "class:" partner.
class CSelfDrawn : public CWnd {
public:
    void PreSubclassWindow() override { Log().push_back("object:presubclass"); }
    void PostNcDestroy() override { Log().push_back("object:postncdestroy"); }
    LRESULT OnNcCreateMsg(WPARAM, LPARAM) {
        Log().push_back("object:nccreate");
        // Hands the current message to the class's own procedure and returns its answer, so a
        // refusal there still stops the creation.
        return Default();
    }
    void OnNcCalcSize(BOOL calc, NCCALCSIZE_PARAMS* params) {
        Log().push_back("object:nccalcsize");
        CWnd::OnNcCalcSize(calc, params);
    }
    int OnCreate(LPCREATESTRUCTW cs) {
        Log().push_back("object:create");
        return CWnd::OnCreate(cs);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfDrawn, CWnd)
    ON_MESSAGE(WM_NCCREATE, &CSelfDrawn::OnNcCreateMsg)
    ON_WM_NCCALCSIZE()
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(Windows, ObjectsOfForeignClassesSeeTheirWindowsFirstMessages) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SelfDrawnProc;
    wc.lpszClassName = u"AfxTestSelfDrawn";
    RegisterClassExW(&wc);
    using L = std::vector<std::string>;
    // The full order of a successful creation. The object is joined before the first message, so
    // "object:presubclass" precedes everything else.
    const L made{"object:presubclass", "object:nccreate", "class:nccreate", "object:nccalcsize",
                 "class:nccalcsize",   "object:create",   "class:create"};
    struct {
        const char* what;
        UINT classRefuses;
        bool hookRefuses;
        L log;
    } cases[] = {
        {"made", 0, false, made},
        {"class refuses WM_NCCREATE", WM_NCCREATE, false,
         L{"object:presubclass", "object:nccreate", "class:nccreate", "object:postncdestroy"}},
        {"class refuses WM_CREATE", WM_CREATE, false, L(made.begin(), made.end())},
        // An older hook refuses after the framework joined the object: no message reached it.
        {"older hook refuses", 0, true, L{"object:presubclass", "object:postncdestroy"}},
    };
    // When WM_CREATE is refused, all seven steps have already happened, and the object is then
    // released as an eighth. The index must follow the position of that case in the table.
    cases[2].log.push_back("object:postncdestroy");
    for (const auto& c : cases) {
        g_classRefuses = c.classRefuses;
        // Installed before Create, so it is older than the framework's hook and is reached after
        // it.
        HHOOK hook = c.hookRefuses ? SetWindowsHookExW(WH_CBT, &RefusingHook, nullptr, GetCurrentThreadId()) : nullptr;
        Log().clear();
        CSelfDrawn control;
        const BOOL ok = control.Create(u"AfxTestSelfDrawn", u"", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 5);
        if (hook) UnhookWindowsHookEx(hook);
        EXPECT_EQ(Log(), c.log) << c.what;
        // Creation may succeed only in the case whose expected log is the complete sequence.
        EXPECT_EQ(ok, c.log == made) << c.what;
        if (!ok) {
            EXPECT_EQ(control.m_hWnd, nullptr) << c.what;
            // Nothing may be left behind: the next case creates its control under the same parent
            // with the same id 5.
            EXPECT_EQ(parent.GetDlgItem(5), nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(CWnd::FromHandlePermanent(control.m_hWnd), &control);
        EXPECT_EQ(control.SendMessage(WM_USER + 9), 99);  // the class procedure answers behind the object
        HWND hwnd = control.m_hWnd;
        Log().clear();
        EXPECT_TRUE(control.DestroyWindow());
        // The class procedure logs creation messages only, so a normal end leaves just the
        // object's own entry.
        EXPECT_EQ(Log(), L{"object:postncdestroy"});
        EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    }
    // The flag is global, so it is reset for any later window of this class.
    g_classRefuses = 0;
}

TEST_F(Windows, HandleMapsKeepObjectsAndTemporaries) {
    HWND plain = Child(kPlainButton);
    // This lookup never creates an object, unlike FromHandle on the next line, which makes a
    // temporary for a window that has none.
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, plain);
    EXPECT_EQ(CWnd::FromHandle(plain), temp);  // one temporary per window and thread
    EXPECT_EQ(parent.GetDlgItem(kPlainButton), temp);
    // The parent already has a permanent object, so that one is returned and no temporary is made.
    EXPECT_EQ(temp->GetParent(), &parent);
    // From here on temp points to a deleted object and must not be used.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(IsWindow(plain));  // deleting a temporary leaves the window

    CWnd attached;
    ASSERT_TRUE(attached.Attach(plain));
    EXPECT_EQ(CWnd::FromHandle(plain), &attached);
    // Detached before the object goes out of scope; otherwise its destructor would destroy the
    // window too, as the block below shows.
    EXPECT_EQ(attached.Detach(), plain);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);

    // An object destroyed with its window still there takes the window with it.
    HWND child;
    {
        CSelfButton button;
        child = Child(kReflectedButton);
        ASSERT_TRUE(button.SubclassWindow(child));
    }
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
}

// Every window-message entry, handled by the base's defaults (which pass
// the message on) or, for the reflected ones, by handlers of this class.
class CEveryMessage : public CWnd {
public:
    // No brush, so the colour is left to the default handling.
    HBRUSH CtlColor(CDC*, UINT) { return nullptr; }
    void DrawItem(LPDRAWITEMSTRUCT) {}
    void MeasureItem(LPMEASUREITEMSTRUCT) {}
    void HScroll(UINT, UINT) {}
    void VScroll(UINT, UINT) {}

protected:
    DECLARE_MESSAGE_MAP()
};

// The entries without a handler in this class bind to those of CWnd, so building this map already
// checks that each macro fits its handler's signature.
BEGIN_MESSAGE_MAP(CEveryMessage, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SIZING()
    ON_WM_MOVE()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_ENABLE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCMOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_MOUSELEAVE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_SETCURSOR()
    ON_WM_NCHITTEST()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_SYSKEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CANCELMODE()
    ON_WM_CAPTURECHANGED()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_NCACTIVATE()
    ON_WM_SYSCOMMAND()
    ON_WM_CONTEXTMENU()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_GETMINMAXINFO()
    ON_WM_NCCALCSIZE()
    ON_WM_QUERYDRAGICON()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_PARENTNOTIFY()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUCHAR()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_WM_HSCROLL_REFLECT()
    ON_WM_VSCROLL_REFLECT()
END_MESSAGE_MAP()

TEST(MessageMap, DefaultHandlersPassMessagesOnToTheWindowsOwnProcedure) {
    CEveryMessage wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"every", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0));
    wnd.SetWindowText(u"caption");  // WM_SETTEXT: no entry, the default procedure keeps it
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, u"caption");
    wnd.MoveWindow(5, 6, 70, 40);  // through OnWindowPosChanging/Changed, OnMove, OnSize
    CRect r;
    wnd.GetWindowRect(&r);
    // MoveWindow takes a size, while CRect holds edges: 5 + 70 = 75 and 6 + 40 = 46.
    EXPECT_EQ(r, CRect(5, 6, 75, 46));
    // The handler must give the same answer as the default procedure called directly with the same
    // arguments.
    EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(10, 10)),
              DefWindowProcW(wnd.m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(10, 10)));
    wnd.SendMessage(WM_CLOSE);  // the default procedure destroys the window
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

// Records which windows saw a message before dispatch, and may consume it.
class CMapTracingWnd : public CWnd {
public:
    CMapTracingWnd(std::string name, std::vector<std::string>& seen) : m_name(std::move(name)), m_seen(seen) {}
    bool consume = false;
    // Only key presses are recorded, but consume applies to every message that passes through
    // here.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) m_seen.push_back(m_name);
        return consume ? TRUE : FALSE;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_seen;
};

TEST(PreTranslate, RunsFromTheTargetUpThroughItsParents) {
    std::vector<std::string> seen;
    // Declared from parent to child, so destruction runs the other way and each child object goes
    // before its parent. The shared vector comes first because all three refer to it.
    CMapTracingWnd top("top", seen), middle("middle", seen), leaf("leaf", seen);
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(middle.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(leaf.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &middle, 2));
    // The message is aimed at this window, which has no object. The walk must start there, skip it
    // without an entry and carry on with its parents.
    HWND bare = CreateWindowExW(0, u"AfxWnd", u"", WS_CHILD, 0, 0, 5, 5, leaf.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);

    MSG msg{bare, WM_KEYDOWN, 0x41, 0, 0, {0, 0}};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_EQ(seen, (std::vector<std::string>{"leaf", "middle", "top"}));

    seen.clear();
    middle.consume = true;
    // The walk ends at the window that consumes the message, so top is never asked.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_EQ(seen, (std::vector<std::string>{"leaf", "middle"}));

    seen.clear();
    middle.consume = false;
    // The stop window itself is still asked, so middle appears in the list and only top is left
    // out.
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(middle.m_hWnd, &msg));  // stops after the given window
    EXPECT_EQ(seen, (std::vector<std::string>{"leaf", "middle"}));
}

}  // namespace
