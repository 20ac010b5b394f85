#include "Overlap.h"

#include <algorithm>

namespace zuvo::rc {

namespace {

constexpr uint32_t kVisible = 0x10000000u;   // WS_VISIBLE
constexpr uint32_t kDisabled = 0x08000000u;  // WS_DISABLED
constexpr uint32_t kButtonKind = 0x0000000Fu;
constexpr uint32_t kGroupBox = 0x00000007u;  // BS_GROUPBOX
constexpr uint32_t kComboKind = 0x00000003u;
constexpr uint32_t kComboSimple = 0x00000001u;  // CBS_SIMPLE: the list is always shown
constexpr int kClosedComboHeight = 14;          // dialog units of a closed combo's field
constexpr uint32_t kStaticKind = 0x0000001Fu;

std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// A static that shows something of its own: text (left, centred, right,
// simple, without word wrap, owner-drawn) or a picture (icon, bitmap,
// metafile). Rectangles, frames and etched lines only mark or surround
// places, as group boxes do.
bool Showing(uint32_t style) {
    switch (style & kStaticKind) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0xB:
    case 0xC:
    case 0xD:
    case 0xE:
    case 0xF: return true;
    default: return false;
    }
}

// What a control is to the check: pressed (buttons but group boxes, edits,
// lists, combos, list and tree views, sliders; when visible and enabled),
// read (labels and pictures; when visible), or neither.
enum class Kind { None, Pressed, Read };

Kind KindOf(const PlacedControl& c) {
    if (!(c.style & kVisible) || c.cx <= 0 || c.cy <= 0) return Kind::None;
    const std::u16string cls = Lower(c.className);
    if (cls == u"static") return Showing(c.style) ? Kind::Read : Kind::None;
    if (c.style & kDisabled) return Kind::None;
    if (cls == u"button") return (c.style & kButtonKind) != kGroupBox ? Kind::Pressed : Kind::None;
    return cls == u"edit" || cls == u"listbox" || cls == u"combobox" || cls == u"comboboxex32" ||
                   cls == u"syslistview32" || cls == u"systreeview32" || cls == u"msctls_trackbar32"
               ? Kind::Pressed
               : Kind::None;
}

int Height(const PlacedControl& c) {
    const std::u16string cls = Lower(c.className);
    if ((cls == u"combobox" || cls == u"comboboxex32") && (c.style & kComboKind) != kComboSimple)
        return std::min(c.cy, kClosedComboHeight);
    return c.cy;
}

}  // namespace

bool FirstOverlap(const std::vector<PlacedControl>& controls, size_t& a, size_t& b) {
    for (size_t j = 1; j < controls.size(); ++j) {
        const Kind kind = KindOf(controls[j]);
        if (kind == Kind::None) continue;
        for (size_t i = 0; i < j; ++i) {
            const PlacedControl &p = controls[i], &q = controls[j];
            // A button may lie on a label or picture (a skin's artwork under it).
            if (KindOf(p) != kind) continue;
            const bool apart = p.x + p.cx <= q.x || q.x + q.cx <= p.x || p.y + Height(p) <= q.y ||
                               q.y + Height(q) <= p.y;
            if (!apart) {
                a = i;
                b = j;
                return true;
            }
        }
    }
    return false;
}

}  // namespace zuvo::rc
