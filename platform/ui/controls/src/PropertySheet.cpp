// Property sheets in wizard mode. The sheet is a dialog of its own made from
// a template built here; its pages are child dialogs made from their own
// templates the first time they are shown, laid out in a room as large as
// the largest page. Below the room lie a divider line and the buttons Back,
// Next, Finish (where Next is, shown instead of it when the page asks for
// Finish) and Cancel: ordinary children the program may move, hide and
// rename, since the sheet finds them by id every time.
#include <algorithm>
#include <memory>
#include <vector>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"

// Runs a wizard from start to end. PropertySheetW copies the header and page records into a Sheet,
// builds an empty dialog template in memory and opens it with SheetProc. On WM_INITDIALOG,
// SheetProc ties the Sheet to its window, lays out the room and buttons and shows the first page
// through ChangeTo; Back, Next and the selection messages later go through ChangeTo too. Finish,
// Cancel and a failed start all finish in End, whose first result stands. A modal Sheet belongs to
// the PropertySheetW call, while a modeless one belongs to its window and is freed on WM_DESTROY.
struct PropSheetPageHandle {
    PROPSHEETPAGEW page;
};

// Copies the caller's record, so the record itself may go out of scope afterwards. Its pointers,
// such as the template name or in-memory template, are copied as pointers and must stay valid as
// long as the page is used. A larger dwSize is accepted, but no more than the structure known here
// is copied.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    if (page == nullptr || page->dwSize < sizeof(PROPSHEETPAGEW)) return nullptr;
    return new PropSheetPageHandle{*page};
}

// A sheet that has run calls this for its own pages, so the program must not destroy those handles
// again. Null is harmless, which the sheet relies on: pages given as an array of records have no
// handle.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (page == nullptr) return FALSE;
    delete page;
    return TRUE;
}

namespace {

// One page as the sheet knows it. hwnd stays null until MakePage has created the dialog, and much
// of the code reads null as "never shown".
struct SheetPage {
    PROPSHEETPAGEW psp{};
    HPROPSHEETPAGE handle = nullptr;  // when the sheet was given handles
    HWND hwnd = nullptr;
};

struct Sheet {
    PROPSHEETHEADERW header{};
    // Sized once, before any window exists. Each page dialog receives the address of its psp in
    // here, so growing the vector later would leave pages with dangling pointers.
    std::vector<SheetPage> pages;
    // Kept in the Sheet because the program's callback may edit these words before the dialog is
    // created from them.
    std::vector<WORD> dlgTemplate;
    HWND hwnd = nullptr;
    // Stays -1 until a first page has accepted PSN_SETACTIVE.
    int current = -1;
    // Set once by End. From then on page moves and button commands are refused, though a modeless
    // window still exists until someone destroys it.
    bool done = false;
    INT_PTR result = -1;
    RECT room{};  // the pages' place in the sheet's client area, in pixels
};

// In dialog units, so MapDialogRect scales the buttons with the dialog's font.
constexpr int kButtonWidthDlu = 50, kButtonHeightDlu = 14, kMarginDlu = 7;

// Null before WM_INITDIALOG has stored the pointer and again once WM_DESTROY has cleared it, so
// callers have to test it.
Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

// A dialog procedure's own return value only says whether it handled the message. The real result
// travels in DWLP_MSGRESULT, and TRUE must go with it or the value is ignored.
INT_PTR Answer(HWND hwnd, LRESULT value) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
    return TRUE;
}

// The page's size in dialog units, read from its template.
bool PageSize(const PROPSHEETPAGEW& psp, SIZE& size) {
    zuvo::ui::DialogLayout layout;
    if (psp.dwFlags & PSP_DLGINDIRECT) {
        // A template in memory comes without a length, so 1 << 20 (1,048,576) bytes is passed
        // where the resource branch passes the real size.
        if (psp.pResource == nullptr || !zuvo::ui::ReadDialogTemplate(psp.pResource, 1u << 20, layout)) return false;
    } else {
        HRSRC r = FindResourceW(psp.hInstance, psp.pszTemplate, RT_DIALOG);
        if (r == nullptr) return false;
        const void* data = LockResource(LoadResource(psp.hInstance, r));
        if (data == nullptr || !zuvo::ui::ReadDialogTemplate(data, SizeofResource(psp.hInstance, r), layout))
            return false;
    }
    size = {layout.cx, layout.cy};
    return true;
}

// Gives the value the page left in DWLP_MSGRESULT. A page without a window gives 0, which is also
// the answer for "go ahead", so a page never shown can't block anything. The record lives on the
// stack, which is enough because SendMessageW returns after the page has handled it.
LRESULT Notify(Sheet& s, int index, UINT code) {
    if (index < 0 || index >= static_cast<int>(s.pages.size()) || s.pages[index].hwnd == nullptr) return 0;
    PSHNOTIFY n{{s.hwnd, 0, code}, 0};
    return SendMessageW(s.pages[index].hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Creates the page's dialog on first use and does nothing on later calls, so a page keeps its
// state while hidden. The caller must have checked the index, and s.room must already be set by
// Layout.
bool MakePage(Sheet& s, int index) {
    SheetPage& p = s.pages[index];
    if (p.hwnd != nullptr) return true;
    // WM_INITDIALOG's lParam points at the sheet's copy of the page's record.
    const auto param = reinterpret_cast<LPARAM>(&p.psp);
    p.hwnd = (p.psp.dwFlags & PSP_DLGINDIRECT)
                 ? CreateDialogIndirectParamW(p.psp.hInstance, p.psp.pResource, s.hwnd, p.psp.pfnDlgProc, param)
                 : CreateDialogParamW(p.psp.hInstance, p.psp.pszTemplate, s.hwnd, p.psp.pfnDlgProc, param);
    if (p.hwnd == nullptr) return false;
    // A page template is a disabled child with a caption: inside the sheet it
    // is a plain child whose controls the sheet's dialog manager reaches.
    LONG_PTR style = GetWindowLongPtrW(p.hwnd, GWL_STYLE);
    // WS_VISIBLE goes too, so that a page stays hidden until it has accepted PSN_SETACTIVE.
    style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_DISABLED | WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE);
    SetWindowLongPtrW(p.hwnd, GWL_STYLE, style | WS_CHILD);
    SetWindowLongPtrW(p.hwnd, GWL_EXSTYLE, GetWindowLongPtrW(p.hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // SWP_FRAMECHANGED makes the window drop the caption and border whose styles were just
    // removed. HWND_TOP puts the page before the buttons in z-order, which is also the Tab order.
    SetWindowPos(p.hwnd, HWND_TOP, s.room.left, s.room.top, s.room.right - s.room.left, s.room.bottom - s.room.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
    return true;
}

// Finds a page by the integer id of its template. Pages made from memory or from a template named
// by a string never match. With duplicates the first one wins, and an unknown id gives -1, which
// ChangeTo turns down as a target.
int IndexOfId(const Sheet& s, LRESULT id) {
    for (size_t i = 0; i < s.pages.size(); ++i) {
        const PROPSHEETPAGEW& psp = s.pages[i].psp;
        if (!(psp.dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(psp.pszTemplate) &&
            reinterpret_cast<ULONG_PTR>(psp.pszTemplate) == static_cast<ULONG_PTR>(id))
            return static_cast<int>(i);
    }
    return -1;
}

// Leaves the current page (unless it refuses PSN_KILLACTIVE) for `target`;
// a page answering PSN_SETACTIVE with -1 is passed over in the direction of
// the move, one answering a template id sends the move there.
bool ChangeTo(Sheet& s, int target, int direction, bool askCurrent) {
    if (s.done) return false;
    // askCurrent is false just for the first page, when there is nothing to leave.
    if (askCurrent && s.current >= 0 && Notify(s, s.current, PSN_KILLACTIVE) != 0) return false;
    const int count = static_cast<int>(s.pages.size());
    // The bound stops pages that keep sending the move to each other: with 3 pages at most 4
    // targets are tried. The old page stays current and visible until another accepts, so a move
    // that finds no taker leaves the display as it was.
    for (int tries = 0; tries <= count; ++tries) {
        if (target < 0 || target >= count || !MakePage(s, target)) return false;
        // Sent while the new page is still hidden and s.current still names the old one. The page
        // can set the wizard buttons from here before it is seen.
        const LRESULT r = Notify(s, target, PSN_SETACTIVE);
        if (r == 0) {
            const int old = s.current;
            s.current = target;
            // The comparison keeps a move to the page already showing from hiding it first.
            if (old >= 0 && old != target) ShowWindow(s.pages[old].hwnd, SW_HIDE);
            ShowWindow(s.pages[target].hwnd, SW_SHOW);
            if (HWND first = GetNextDlgTabItem(s.pages[target].hwnd, nullptr, FALSE)) SetFocus(first);
            return true;
        }
        // Going back to page 2, an answer of -1 tries page 1 next. Any other nonzero answer is
        // looked up as a template id, and an unknown one gives -1, which ends the move at the
        // range check above.
        target = r == -1 ? target + (direction < 0 ? -1 : 1) : IndexOfId(s, r);
    }
    return false;
}

// Later calls change nothing, so the first result stands. EndDialog is for modal sheets only; a
// modeless window stays open and its owner reads the result with PSM_GETRESULT.
void End(Sheet& s, INT_PTR result) {
    if (s.done) return;
    s.done = true;
    s.result = result;
    if (!(s.header.dwFlags & PSH_MODELESS)) EndDialog(s.hwnd, result);
}

// The flags describe the whole state, not a change to it: a button whose flag is absent is
// disabled. Each handle is tested because the program may have removed the button.
void SetWizardButtons(Sheet& s, DWORD flags) {
    HWND back = GetDlgItem(s.hwnd, ID_WIZBACK), next = GetDlgItem(s.hwnd, ID_WIZNEXT),
         finish = GetDlgItem(s.hwnd, ID_WIZFINISH);
    if (back != nullptr) EnableWindow(back, (flags & PSWIZB_BACK) ? TRUE : FALSE);
    int defaultId = 0;
    // Finish wins over Next when both are asked for. PSWIZB_BACK | PSWIZB_DISABLEDFINISH, for
    // example, enables Back, shows Finish greyed, hides Next and leaves the default button alone,
    // since defaultId stays 0.
    if (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
        // Finish takes Next's turn.
        if (finish != nullptr) {
            EnableWindow(finish, (flags & PSWIZB_FINISH) ? TRUE : FALSE);
            ShowWindow(finish, SW_SHOWNA);
        }
        if (next != nullptr) ShowWindow(next, SW_HIDE);
        if (flags & PSWIZB_FINISH) defaultId = ID_WIZFINISH;
    } else {
        if (next != nullptr) {
            EnableWindow(next, (flags & PSWIZB_NEXT) ? TRUE : FALSE);
            ShowWindow(next, SW_SHOWNA);
        }
        if (finish != nullptr) ShowWindow(finish, SW_HIDE);
        if (flags & PSWIZB_NEXT) defaultId = ID_WIZNEXT;
    }
    if (defaultId != 0) SendMessageW(s.hwnd, DM_SETDEFID, defaultId, 0);
}

// Sends the same command a click would, so the page can still refuse. A disabled button does
// nothing, but one the program has removed still works, with a null handle in lParam.
void Press(Sheet& s, int id) {
    HWND button = GetDlgItem(s.hwnd, id);
    if (button != nullptr && !IsWindowEnabled(button)) return;
    SendMessageW(s.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The move Back or Next asks for: 0 the neighbour, -1 none, else a template id.
void Move(Sheet& s, UINT code, int direction) {
    // The page hears about the button first; PSN_KILLACTIVE follows from ChangeTo only if it
    // didn't answer -1.
    const LRESULT r = Notify(s, s.current, code);
    if (r == -1) return;
    // On page 1, Next with an answer of 0 aims at page 2. Next on the last page or Back on page 0
    // gives an index out of range, which ChangeTo refuses.
    ChangeTo(s, r == 0 ? s.current + direction : IndexOfId(s, r), direction, true);
}

// Works in dialog units and converts to pixels at the end of each step. It must run before the
// first page is made, because MakePage places pages in s.room.
void Layout(Sheet& s) {
    HWND hwnd = s.hwnd;
    SIZE largest{0, 0};
    for (const SheetPage& p : s.pages) {
        SIZE size{};
        // Width and height are taken separately: pages of 200x100 and 150x140 give a room of
        // 200x140.
        if (PageSize(p.psp, size)) largest = {std::max(largest.cx, size.cx), std::max(largest.cy, size.cy)};
    }
    auto map = [hwnd](LONG l, LONG t, LONG r, LONG b) {
        RECT rc{l, t, r, b};
        MapDialogRect(hwnd, &rc);
        return rc;
    };
    const LONG w = largest.cx, h = largest.cy;
    s.room = map(0, 0, w, h);
    const RECT divider = map(0, h + 4, w, h + 5);
    // With a room of 300x140, the buttons run from 151 to 165, Cancel from 243 to 293, Next from
    // 186 to 236 and Back from 136 to 186, touching Next. The client area ends at 172.
    const LONG top = h + 4 + kMarginDlu, bottom = top + kButtonHeightDlu;
    const RECT cancel = map(w - kMarginDlu - kButtonWidthDlu, top, w - kMarginDlu, bottom);
    const LONG nextRight = w - 2 * kMarginDlu - kButtonWidthDlu;
    const RECT next = map(nextRight - kButtonWidthDlu, top, nextRight, bottom);
    const RECT back = map(nextRight - 2 * kButtonWidthDlu, top, nextRight - kButtonWidthDlu, bottom);
    const RECT client = map(0, 0, w, bottom + kMarginDlu);

    // Controls created by hand don't get the dialog's font by themselves, so each is handed it
    // below.
    const auto font = static_cast<WPARAM>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    auto make = [&](LPCWSTR cls, LPCWSTR text, DWORD style, const RECT& rc, int id) {
        HWND c = CreateWindowExW(0, cls, text, WS_CHILD | style, rc.left, rc.top, rc.right - rc.left,
                                 rc.bottom - rc.top, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                 nullptr);
        if (c != nullptr) SendMessageW(c, WM_SETFONT, font, FALSE);
    };
    make(u"Static", u"", WS_VISIBLE | SS_ETCHEDHORZ, divider, ID_WIZDIVIDER);
    make(u"Button", u"< &Back", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, back, ID_WIZBACK);
    make(u"Button", u"&Next >", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, next, ID_WIZNEXT);
    // Shares Next's rectangle and starts hidden; SetWizardButtons shows one of the two.
    make(u"Button", u"Finish", WS_TABSTOP | BS_PUSHBUTTON, next, ID_WIZFINISH);
    make(u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, cancel, IDCANCEL);

    // The adjusted rectangle usually starts at negative coordinates, so only its width and height
    // are used.
    RECT frame = client;
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // Zero as the lower limit keeps the caption reachable when the sheet is larger than the
    // screen: 1000 pixels on a height of 768 would give -116.
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - fw) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - fh) / 2);
    SetWindowPos(hwnd, nullptr, x, y, fw, fh, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<Sheet*>(lParam);
        s->hwnd = hwnd;
        // Must come before any page is created, since a page may send PSM_ messages to the sheet
        // from its own WM_INITDIALOG.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        if (s->header.pszCaption != nullptr) SetWindowTextW(hwnd, s->header.pszCaption);
        if ((s->header.dwFlags & PSH_USEHICON) && s->header.hIcon != nullptr) {
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s->header.hIcon));
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(s->header.hIcon));
        }
        Layout(*s);
        // Set before ChangeTo, so that a page's own choice during PSN_SETACTIVE isn't overwritten.
        SetWizardButtons(*s, PSWIZB_BACK | PSWIZB_NEXT);
        int start = 0;
        // pStartPage is matched as an integer template id. An unknown id gives -1, which max turns
        // into the first page; an nStartPage out of range also leaves 0.
        if (s->header.dwFlags & PSH_USEPSTARTPAGE)
            start = std::max(0, IndexOfId(*s, reinterpret_cast<LRESULT>(s->header.pStartPage)));
        else if (s->header.nStartPage < s->pages.size()) start = static_cast<int>(s->header.nStartPage);
        // No page accepted. End closes a modal sheet here; for a modeless one PropertySheetW sees
        // done and destroys the window.
        if (!ChangeTo(*s, start, 1, false)) {
            End(*s, -1);
            return FALSE;
        }
        if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback != nullptr)
            s->header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);
        return FALSE;  // the page chose the focus
    }
    Sheet* s = SheetOf(hwnd);
    if (s == nullptr) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        // BN_CLICKED is 0, so the IDCANCEL that the dialog manager sends for Esc passes this test
        // as well.
        if (HIWORD(wParam) != BN_CLICKED || s->done) return FALSE;
        switch (LOWORD(wParam)) {
        case ID_WIZBACK: Move(*s, PSN_WIZBACK, -1); return TRUE;
        case ID_WIZNEXT: Move(*s, PSN_WIZNEXT, 1); return TRUE;
        case ID_WIZFINISH:
            if (Notify(*s, s->current, PSN_WIZFINISH) == 0) End(*s, 1);
            return TRUE;
        case IDCANCEL:
            // The current page alone may refuse. After that PSN_RESET reaches each page that was
            // ever created, and Notify skips the others.
            if (Notify(*s, s->current, PSN_QUERYCANCEL) != 0) return TRUE;
            for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) Notify(*s, i, PSN_RESET);
            End(*s, 0);
            return TRUE;
        default: return FALSE;
        }
    case PSM_SETWIZBUTTONS: SetWizardButtons(*s, static_cast<DWORD>(lParam)); return Answer(hwnd, 0);
    case PSM_PRESSBUTTON: {
        // Indexed by the PSBTN_ number. The zeros stand at OK and Apply, which a wizard doesn't
        // have.
        static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, 0, 0, IDCANCEL};
        if (wParam < std::size(ids) && ids[wParam] != 0) Press(*s, ids[wParam]);
        return Answer(hwnd, 0);
    }
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A handle in lParam takes precedence over the index in wParam. One that matches no page
        // leaves -1, and the answer is FALSE.
        if (lParam != 0) {
            index = -1;
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (reinterpret_cast<LPARAM>(s->pages[i].handle) == lParam) index = static_cast<int>(i);
        }
        return Answer(hwnd, ChangeTo(*s, index, 1, true) ? TRUE : FALSE);
    }
    case PSM_SETCURSELID: return Answer(hwnd, ChangeTo(*s, IndexOfId(*s, lParam), 1, true) ? TRUE : FALSE);
    case PSM_GETCURRENTPAGEHWND:
        // Null once the sheet is done, which tells the owner of a modeless sheet that its message
        // loop may destroy the window.
        return Answer(hwnd, s->done || s->current < 0 ? 0 : reinterpret_cast<LRESULT>(s->pages[s->current].hwnd));
    case PSM_INDEXTOHWND:
        return Answer(hwnd, wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam].hwnd) : 0);
    case PSM_HWNDTOINDEX: {
        LRESULT index = -1;
        // Zero is excluded because pages not yet created have a null hwnd and would match it.
        for (size_t i = 0; i < s->pages.size(); ++i)
            if (wParam != 0 && reinterpret_cast<WPARAM>(s->pages[i].hwnd) == wParam) index = static_cast<LRESULT>(i);
        return Answer(hwnd, index);
    }
    case PSM_IDTOINDEX: return Answer(hwnd, IndexOfId(*s, lParam));
    case PSM_GETRESULT: return Answer(hwnd, s->done ? s->result : -1);
    case WM_DESTROY:
        // Cleared first, because child windows are destroyed after this message and may still send
        // to the sheet.
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        if (s->header.dwFlags & PSH_MODELESS) {
            for (SheetPage& p : s->pages) DestroyPropertySheetPage(p.handle);
            delete s;
        }
        return FALSE;
    default: return FALSE;
    }
}

// Writes a DLGTEMPLATE word by word, with the low half of each DWORD first. The order is fixed by
// the format: style, extended style, item count and four coordinates, menu, class, caption, then
// the point size and font name that DS_SETFONT calls for.
void BuildSheetTemplate(Sheet& s) {
    std::vector<WORD>& t = s.dlgTemplate;
    auto dword = [&t](DWORD v) {
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK);
    dword(WS_EX_CONTROLPARENT);
    for (int i = 0; i < 5; ++i) t.push_back(0);  // no items; placed and sized when the pages are known
    t.push_back(0);                              // no menu
    t.push_back(0);                              // the dialog class
    t.push_back(0);                              // the caption comes later
    t.push_back(8);
    for (const char16_t* f = u"MS Shell Dlg"; *f; ++f) t.push_back(*f);
    t.push_back(0);
}

}  // namespace

// A modal sheet gives 1 for Finish, 0 for Cancel and -1 on failure. A modeless one gives its
// window handle, or -1.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (header == nullptr || header->dwSize < sizeof(PROPSHEETHEADERW) || header->nPages == 0 ||
        !(header->dwFlags & (PSH_WIZARD | PSH_WIZARD_LITE)))
        return -1;
    const bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
    auto sheet = std::make_unique<Sheet>();
    sheet->header = *header;
    sheet->pages.resize(header->nPages);
    for (UINT i = 0; i < header->nPages; ++i) {
        SheetPage& p = sheet->pages[i];
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            p.psp = header->ppsp[i];
        } else {
            if (header->phpage == nullptr || header->phpage[i] == nullptr) return -1;
            p.handle = header->phpage[i];
            p.psp = p.handle->page;
        }
        SIZE size{};
        // Reading each template now makes a missing one fail before any window or callback has
        // been involved.
        if (p.psp.pfnDlgProc == nullptr || !PageSize(p.psp, size)) return -1;
    }
    BuildSheetTemplate(*sheet);
    // There is no window yet, hence the null handle. The callback gets the template itself, so its
    // edits take effect in the creation below.
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback != nullptr)
        header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(sheet->dlgTemplate.data()));
    const auto* tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(sheet->dlgTemplate.data());
    if (modeless) {
        Sheet* s = sheet.release();  // the window owns it from now on
        HWND hwnd = CreateDialogIndirectParamW(header->hInstance, tmpl, header->hwndParent, &SheetProc,
                                               reinterpret_cast<LPARAM>(s));
        if (hwnd == nullptr) {
            if (s->hwnd == nullptr) delete s;  // else its window's end freed it
            return -1;
        }
        // A failed start can't make the creation call fail, so it shows up in done. DestroyWindow
        // then frees the Sheet through WM_DESTROY, and s must not be touched after it.
        if (s->done) {
            DestroyWindow(hwnd);
            return -1;
        }
        ShowWindow(hwnd, SW_SHOW);
        return reinterpret_cast<INT_PTR>(hwnd);
    }
    const INT_PTR r = DialogBoxIndirectParamW(header->hInstance, tmpl, header->hwndParent, &SheetProc,
                                              reinterpret_cast<LPARAM>(sheet.get()));
    // The page windows are gone by now, so nothing uses the handles any more. Entries without a
    // handle are ignored.
    for (SheetPage& p : sheet->pages) DestroyPropertySheetPage(p.handle);
    return r;
}
