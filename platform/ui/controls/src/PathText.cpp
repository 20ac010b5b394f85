// A path shortened to a control's width.
#include "ControlCommon.h"

// Measures with the control's own font and sets the longest shortened form that fits its client
// width. Forms are tried from long to short: the full path, a cut start with "..." and the last
// part, then a cut last part. The result is that of SetWindowTextW.
BOOL PathSetDlgItemPathW(HWND dialog, int id, LPCWSTR path) {
    HWND control = GetDlgItem(dialog, id);
    if (!control || !path) return FALSE;
    std::u16string full(path);
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(
        dc, zuvo::controls::FontOr(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0))));
    auto fits = [&](const std::u16string& s) {
        return zuvo::controls::TextWidth(dc, s.data(), static_cast<int>(s.size())) <= r.right;
    };
    std::u16string shown = full;
    if (!fits(full)) {
        // Keep the last part ("\name") and as much of the start as fits.
        size_t slash = full.find_last_of(u"\\/");
        std::u16string tail = slash == std::u16string::npos ? full : full.substr(slash);
        std::u16string head = slash == std::u16string::npos ? std::u16string() : full.substr(0, slash);
        shown.clear();
        // The first try already drops one character and the last keeps none, leaving "..." and the
        // tail. Without a separator the head is empty and the loop is skipped.
        for (size_t keep = head.size(); keep-- > 0;) {
            size_t cut = keep;
            if (cut > 0 && head[cut - 1] >= 0xD800 && head[cut - 1] <= 0xDBFF) --cut;  // whole characters only
            std::u16string candidate = head.substr(0, cut) + u"..." + tail;
            if (fits(candidate)) {
                shown = candidate;
                break;
            }
        }
        if (shown.empty()) {
            // Not even "...\name" fits: the name itself is cut, ending in "...".
            std::u16string name = tail;
            // Stays as the result when not even one character of the name fits.
            shown = u"...";
            for (size_t n = name.size(); n > 0; --n) {
                std::u16string candidate = name.substr(0, n) + u"...";
                if (fits(candidate)) {
                    shown = candidate;
                    break;
                }
            }
        }
    }
    // The control's font is taken out again before the DC goes back.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SetWindowTextW(control, shown.c_str());
}
