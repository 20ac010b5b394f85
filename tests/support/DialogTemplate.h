// A dialog template in the standard in-memory form, built as a resource
// compiler would: a modal popup with a caption and the 8-point shell font,
// then its items, each of a standard class given by atom (0x80 button,
// 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box).
#pragma once

#include <vector>

#include "platform/ui/Dialog.h"

namespace zuvo::test {

struct DialogTemplateItem {
    WORD atom;
    const char16_t* text;
    DWORD style;  // WS_CHILD | WS_VISIBLE are added
    short x, y, cx, cy;
    WORD id;
};

inline std::vector<WORD> BuildDialogTemplate(const char16_t* title, short cx, short cy,
                                             const std::vector<DialogTemplateItem>& items) {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    auto text = [&t](const char16_t* s) {
        for (; *s; ++s) t.push_back(*s);
        t.push_back(0);
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME);
    dword(0);
    t.push_back(static_cast<WORD>(items.size()));
    for (short v : {short{0}, short{0}, cx, cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    text(title);
    t.push_back(8);
    text(u"MS Shell Dlg");
    for (const DialogTemplateItem& i : items) {
        if (t.size() % 2) t.push_back(0);  // items start on a DWORD
        dword(WS_CHILD | WS_VISIBLE | i.style);
        dword(0);
        for (short v : {i.x, i.y, i.cx, i.cy}) t.push_back(static_cast<WORD>(v));
        t.push_back(i.id);
        t.push_back(0xFFFF);
        t.push_back(i.atom);
        text(i.text);
        t.push_back(0);  // no creation data
    }
    return t;
}

}  // namespace zuvo::test
