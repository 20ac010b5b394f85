// "SysLink": a line of text whose <a> parts are links, drawn underlined in
// the link colour. A click on a link tells the parent NM_CLICK, Enter on the
// focused link NM_RETURN; Tab moves between the links; the pointer over a
// link is the hand. Markup that does not close stays text.
#include <algorithm>
#include <vector>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

// Markup is parsed into a list of parts to draw and a list of links, and the rest of the code
// works on those two lists. Painting lays the parts out from left to right and stores the
// rectangle of each, which clicks and the hand cursor are then tested against, so a link can be
// hit only once it has been painted. The window procedure keeps this state in one record per
// window, parses again when the text changes, and reports to the parent with a synchronous
// WM_NOTIFY.
struct Part {
    std::u16string text;
    int link = -1;  // the link this part is, or -1 for text
    RECT box{};     // where it was drawn last (client coordinates)
};
struct LinkInfo {
    std::u16string id, url;
};
struct LinkRecord {
    std::vector<Part> parts;
    std::vector<LinkInfo> links;
    // Index into links. It is 0 even when there are no links, so code using it checks the list
    // first or relies on the range test in Tell.
    int focus = 0;
    // The link the button went down on, or -1 when no press is pending.
    int pressed = -1;
    bool focused = false;
    HFONT font = nullptr;
};

// Only `s` is folded to lower case, and only for A to Z, so `word` must be given in lower case.
// Text that ends before the word does is no match.
bool StartsWithNoCase(const std::u16string& s, size_t at, const char16_t* word) {
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size()) return false;
        char16_t c = s[at + i];
        if (c >= u'A' && c <= u'Z') c += 32;
        if (c != word[i]) return false;
    }
    return true;
}

// The value of attribute `name` in an opening tag's text, or empty.
std::u16string Attribute(const std::u16string& tag, const char16_t* name) {
    const std::u16string n(name);
    for (size_t i = 0; i + n.size() < tag.size(); ++i) {
        // The name has to start the tag text or follow a space, so "id" is not found inside a
        // longer name such as "grid".
        if (!StartsWithNoCase(tag, i, name) || (i > 0 && tag[i - 1] != u' ')) continue;
        size_t j = i + n.size();
        while (j < tag.size() && tag[j] == u' ') ++j;
        if (j >= tag.size() || tag[j] != u'=') continue;
        ++j;
        while (j < tag.size() && tag[j] == u' ') ++j;
        if (j < tag.size() && (tag[j] == u'"' || tag[j] == u'\'')) {
            // The value runs to the next quote of the same kind, so the other kind may appear
            // inside it. A missing closing quote gives an empty value.
            const char16_t quote = tag[j];
            size_t end = tag.find(quote, j + 1);
            if (end == std::u16string::npos) return u"";
            return tag.substr(j + 1, end - j - 1);
        }
        size_t end = tag.find(u' ', j);
        return tag.substr(j, end == std::u16string::npos ? std::u16string::npos : end - j);
    }
    return u"";
}

// Replaces all parts and links. For See <a id="x">docs</a>. the parts become "See ", "docs" with
// link 0, and ".", and links holds one entry with id "x" and an empty url.
void Parse(LinkRecord& r, const std::u16string& markup) {
    r.parts.clear();
    r.links.clear();
    std::u16string text;
    size_t i = 0;
    while (i < markup.size()) {
        // The character after the "a" must be a space or ">", which keeps tags such as <abbr> as
        // plain text.
        if (markup[i] == u'<' && StartsWithNoCase(markup, i + 1, u"a") && i + 2 < markup.size() &&
            (markup[i + 2] == u'>' || markup[i + 2] == u' ')) {
            const size_t close = markup.find(u'>', i);
            size_t end = std::u16string::npos;
            // When the opening tag has no ">", k starts at the end of the markup, so the search is
            // skipped and `end` stays npos.
            for (size_t k = close == std::u16string::npos ? markup.size() : close; k < markup.size(); ++k)
                if (markup[k] == u'<' && StartsWithNoCase(markup, k + 1, u"/a>")) {
                    end = k;
                    break;
                }
            if (close != std::u16string::npos && end != std::u16string::npos) {
                // Text gathered so far goes in ahead of the link, because the order of parts is
                // the order they are drawn in.
                if (!text.empty()) r.parts.push_back(Part{text, -1, {}}), text.clear();
                // The tag text keeps its leading space: <a id="x"> gives ' id="x"', which
                // satisfies the space test in Attribute.
                const std::u16string tag = markup.substr(i + 2, close - i - 2);
                r.links.push_back(LinkInfo{Attribute(tag, u"id"), Attribute(tag, u"href")});
                r.parts.push_back(
                    Part{markup.substr(close + 1, end - close - 1), static_cast<int>(r.links.size()) - 1, {}});
                // Skips the four characters of "</a>".
                i = end + 4;
                continue;
            }
        }
        text.push_back(markup[i++]);
    }
    if (!text.empty()) r.parts.push_back(Part{text, -1, {}});
    r.focus = 0;
}

void Paint(HWND hwnd, LinkRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (back) FillRect(dc, &rc, back);
    // Read after ControlColor, so that plain text uses the colour the DC holds once that call has
    // run.
    const COLORREF text = GetTextColor(dc);
    HFONT base = FontOr(r.font);
    LOGFONTW lf{};
    GetObjectW(base, sizeof lf, &lf);
    // The link font is the base font with only the underline changed. It is created for each paint
    // and deleted at the end, after the loop has selected the old font back.
    lf.lfUnderline = 1;
    HFONT underlined = CreateFontIndirectW(&lf);
    SetBkMode(dc, TRANSPARENT);
    int x = 0;
    for (Part& p : r.parts) {
        HGDIOBJ old = SelectObject(dc, p.link >= 0 ? underlined : base);
        SIZE s{};
        GetTextExtentPoint32W(dc, p.text.c_str(), static_cast<int>(p.text.size()), &s);
        SetTextColor(dc, p.link >= 0 ? GetSysColor(IsWindowEnabled(hwnd) ? COLOR_HOTLIGHT : COLOR_GRAYTEXT) : text);
        ExtTextOutW(dc, x, 0, 0, nullptr, p.text.c_str(), static_cast<UINT>(p.text.size()), nullptr);
        // LinkAt depends on these rectangles. They start out empty after Parse and are filled in
        // here.
        p.box = RECT{x, 0, x + s.cx, s.cy};
        if (p.link >= 0 && r.focused && p.link == r.focus) DrawFocusRect(dc, &p.box);
        x += s.cx;
        SelectObject(dc, old);
    }
    DeleteObject(underlined);
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two neighbouring
// parts belongs to the right one.
int LinkAt(const LinkRecord& r, POINT p) {
    for (const Part& part : r.parts)
        if (part.link >= 0 && PtInRect(&part.box, p)) return part.link;
    return -1;
}

void Tell(HWND hwnd, const LinkRecord& r, int link, UINT code) {
    // Also covers a record without links, where focus is still 0.
    if (link < 0 || link >= static_cast<int>(r.links.size())) return;
    NMLINK nm{};
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    nm.item.mask = LIF_ITEMINDEX | LIF_ITEMID | LIF_URL | LIF_STATE;
    nm.item.iLink = link;
    nm.item.state = LIS_ENABLED | (r.focus == link ? LIS_FOCUSED : 0u);
    const LinkInfo& info = r.links[static_cast<size_t>(link)];
    // Copies at most one character less than the array holds; as nm starts zeroed, the text stays
    // terminated even when cut.
    std::copy_n(info.id.c_str(), std::min<size_t>(info.id.size(), MAX_LINKID_TEXT - 1), nm.item.szID);
    std::copy_n(info.url.c_str(), std::min<size_t>(info.url.size(), L_MAX_URL_LENGTH - 1), nm.item.szUrl);
    SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

}  // namespace

LRESULT SysLinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        LinkRecord* r = MakeRecord<LinkRecord>(hwnd);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The creation text does not arrive as WM_SETTEXT, so it is parsed here. A name that is
        // really a resource ordinal is not a pointer to text and is skipped.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) Parse(*r, cs->lpszName);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    LinkRecord* rp = RecordOf<LinkRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    LinkRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<LinkRecord>(hwnd); return 0;
    case WM_SETTEXT: {
        // The default procedure stores the raw markup, so the window text still contains the tags.
        LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
        Parse(r, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    // Paint fills the background itself; erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_GETDLGCODE: return r.links.empty() ? DLGC_STATIC : DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        r.focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            if (LinkAt(r, p) >= 0) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        const int link = LinkAt(r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (link < 0) return 0;
        r.focus = link;
        r.pressed = link;
        // SetFocus sends WM_SETFOCUS before it returns, so focus already names the new link by
        // then.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        // With the capture held, the release arrives here even when the pointer has left the
        // window.
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        // The press is copied and cleared before ReleaseCapture and Tell, since both send messages
        // that can come back into this procedure.
        const int pressed = r.pressed;
        r.pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (pressed >= 0 && LinkAt(r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed)
            Tell(hwnd, r, pressed, NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_RETURN || wParam == VK_SPACE) && !r.links.empty()) Tell(hwnd, r, r.focus, NM_RETURN);
        if (wParam == VK_TAB && !r.links.empty()) {
            const bool back = GetKeyState(VK_SHIFT) < 0;
            const int n = static_cast<int>(r.links.size());
            // Adding n - 1 steps back without going negative: with 3 links, Shift+Tab from 0 gives
            // (0 + 2) % 3 = 2, and Tab from 2 gives 0.
            r.focus = (r.focus + (back ? n - 1 : 1)) % n;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    // Keys are handled in WM_KEYDOWN, so their characters are dropped here.
    case WM_CHAR: return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
