// Message boxes on a template built here.
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/User.h"

namespace {

void PutU16(std::vector<BYTE>& b, unsigned v) {
    b.push_back(static_cast<BYTE>(v & 0xff));
    b.push_back(static_cast<BYTE>((v >> 8) & 0xff));
}
void PutU32(std::vector<BYTE>& b, DWORD v) {
    PutU16(b, v & 0xffff);
    PutU16(b, v >> 16);
}
void PutText(std::vector<BYTE>& b, const std::u16string& t) {
    for (char16_t c : t) PutU16(b, c);
    PutU16(b, 0);
}
void Align4(std::vector<BYTE>& b) {
    while (b.size() % 4) b.push_back(0);
}

struct Control {
    std::u16string cls, text;
    DWORD style;
    int id;
    short x, y, cx, cy;
};

// The icon of a box type, shown as a mark before the text (no icon pictures yet).
const char16_t* IconMark(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return u"(x)";
    case MB_ICONQUESTION: return u"(?)";
    case MB_ICONWARNING: return u"(!)";
    case MB_ICONINFORMATION: return u"(i)";
    default: return nullptr;
    }
}

struct BoxInfo {
    UINT type;
};

INT_PTR BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        // The default button starts with the focus.
        LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
        if (HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr) {
            SetFocus(button);
            return FALSE;
        }
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    UINT type = static_cast<UINT>(GetWindowLongPtrW(dlg, DWLP_USER)) & MB_TYPEMASK;
    int id = LOWORD(wParam);
    if (id == IDCANCEL) {
        if (type == MB_OK) id = IDOK;
        else if (type == MB_YESNO) return TRUE;
    }
    EndDialog(dlg, id);
    return TRUE;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::u16string body = text ? text : u"";
    if (const char16_t* mark = IconMark(type)) body = std::u16string(mark) + u"  " + body;
    std::vector<std::pair<int, const char16_t*>> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}}; break;
    default: buttons = {{IDOK, u"OK"}}; break;
    }
    const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);

    // The text's size in dialog units of the box font (8-point "MS Shell Dlg").
    HFONT font = CreateFontW(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             u"MS Shell Dlg");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT measured{0, 0, 400, 0};
    DrawTextW(dc, body.c_str(), static_cast<int>(body.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    const int baseX = std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2)),
              baseY = std::max(1, static_cast<int>(tm.tmHeight));
    const short textCx = static_cast<short>(MulDiv(measured.right, 4, baseX) + 2);
    const short textCy = static_cast<short>(MulDiv(measured.bottom, 8, baseY) + 2);
    const short buttonCx = 50, buttonCy = 14, gap = 6, margin = 7;
    const short buttonsCx = static_cast<short>(buttons.size() * buttonCx + (buttons.size() - 1) * gap);
    const short cx = static_cast<short>(std::max<int>(textCx, buttonsCx) + 2 * margin);
    const short cy = static_cast<short>(margin + textCy + margin + buttonCy + margin);

    std::vector<Control> controls;
    controls.push_back(
        Control{u"Static", body, 0x80u /* SS_NOPREFIX */ | WS_GROUP, 0xffff, margin, margin, textCx, textCy});
    short x = static_cast<short>((cx - buttonsCx) / 2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        DWORD style = WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        controls.push_back(Control{u"Button", buttons[i].second, style, buttons[i].first, x,
                                   static_cast<short>(cy - margin - buttonCy), buttonCx, buttonCy});
        x = static_cast<short>(x + buttonCx + gap);
    }
    std::vector<BYTE> t;
    PutU16(t, 1);
    PutU16(t, 0xffff);
    PutU32(t, 0);
    PutU32(t, (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    PutU32(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_VISIBLE);
    PutU16(t, static_cast<unsigned>(controls.size()));
    PutU16(t, 0);
    PutU16(t, 0);
    PutU16(t, static_cast<unsigned>(cx));
    PutU16(t, static_cast<unsigned>(cy));
    PutU16(t, 0);  // no menu
    PutU16(t, 0);  // the dialog class
    PutText(t, caption ? caption : u"Error");
    PutU16(t, 8);
    PutU16(t, FW_NORMAL);
    t.push_back(0);
    t.push_back(DEFAULT_CHARSET);
    PutText(t, u"MS Shell Dlg");
    for (const Control& c : controls) {
        Align4(t);
        PutU32(t, 0);
        PutU32(t, 0);
        PutU32(t, c.style | WS_CHILD | WS_VISIBLE);
        PutU16(t, static_cast<unsigned>(c.x));
        PutU16(t, static_cast<unsigned>(c.y));
        PutU16(t, static_cast<unsigned>(c.cx));
        PutU16(t, static_cast<unsigned>(c.cy));
        PutU32(t, static_cast<DWORD>(c.id));
        PutText(t, c.cls);
        PutText(t, c.text);
        PutU16(t, 0);
    }
    INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, &BoxProc,
                                        static_cast<LPARAM>(type));
    return r < 0 ? 0 : static_cast<int>(r);
}
