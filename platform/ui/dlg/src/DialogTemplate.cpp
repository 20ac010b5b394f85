// Reading dialog templates, plain and extended, with every field checked
// against the bytes given.
#include <cstring>

#include "platform/ui/Dialog.h"

namespace zuvo::ui {

namespace {

class Reader {
public:
    Reader(const BYTE* base, size_t size) : base_(base), size_(size) {}
    bool Word(WORD& v) {
        if (size_ - at_ < 2 || at_ > size_) return false;
        v = static_cast<WORD>(base_[at_] | base_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool Dword(DWORD& v) {
        WORD lo, hi;
        if (!Word(lo) || !Word(hi)) return false;
        v = static_cast<DWORD>(lo) | static_cast<DWORD>(hi) << 16;
        return true;
    }
    bool Short(short& v) {
        WORD w;
        if (!Word(w)) return false;
        v = static_cast<short>(w);
        return true;
    }
    bool Byte(BYTE& v) {
        if (at_ >= size_) return false;
        v = base_[at_++];
        return true;
    }
    // A terminated text (at most 64 K units).
    bool Text(std::u16string& out) {
        out.clear();
        for (;;) {
            WORD c;
            if (!Word(c)) return false;
            if (c == 0) return true;
            if (out.size() >= 0xffff) return false;
            out.push_back(static_cast<char16_t>(c));
        }
    }
    // A text, or 0xFFFF and a number.
    bool TextOrOrdinal(std::u16string& text, WORD& ordinal) {
        WORD first;
        if (!Word(first)) return false;
        ordinal = 0;
        text.clear();
        if (first == 0xffff) return Word(ordinal);
        if (first == 0) return true;
        at_ -= 2;
        return Text(text);
    }
    bool Align4() {
        size_t next = (at_ + 3) & ~size_t(3);
        if (next > size_) return false;
        at_ = next;
        return true;
    }
    bool Skip(size_t n, const BYTE** where) {
        if (size_ - at_ < n) return false;
        *where = base_ + at_;
        at_ += n;
        return true;
    }

private:
    const BYTE* base_;
    size_t size_;
    size_t at_ = 0;
};

const char16_t* const kAtomClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

}  // namespace

bool ReadDialogTemplateStyle(const void* data, size_t size, DWORD& style) {
    style = 0;
    if (!data) return false;
    Reader r(static_cast<const BYTE*>(data), size);
    WORD version = 0, signature = 0;
    if (!r.Word(version) || !r.Word(signature)) return false;
    if (version == 1 && signature == 0xffff) {
        DWORD help = 0, exStyle = 0;
        return r.Dword(help) && r.Dword(exStyle) && r.Dword(style);
    }
    style = static_cast<DWORD>(version) | static_cast<DWORD>(signature) << 16;
    return true;
}

bool ReadDialogTemplate(const void* data, size_t size, DialogLayout& out) {
    out = DialogLayout{};
    if (!data) return false;
    Reader r(static_cast<const BYTE*>(data), size);
    WORD version = 0, signature = 0;
    if (!r.Word(version) || !r.Word(signature)) return false;
    const bool extended = version == 1 && signature == 0xffff;
    WORD count = 0;
    DWORD help = 0;
    if (extended) {
        if (!r.Dword(help) || !r.Dword(out.exStyle) || !r.Dword(out.style)) return false;
    } else {
        out.style = static_cast<DWORD>(version) | static_cast<DWORD>(signature) << 16;
        if (!r.Dword(out.exStyle)) return false;
    }
    if (!r.Word(count) || !r.Short(out.x) || !r.Short(out.y) || !r.Short(out.cx) || !r.Short(out.cy)) return false;
    WORD classOrdinal = 0;
    if (!r.TextOrOrdinal(out.menuName, out.menuOrdinal) || !r.TextOrOrdinal(out.className, classOrdinal) ||
        !r.Text(out.caption))
        return false;
    if (classOrdinal) return false;  // a dialog class is named by text
    if (out.style & DS_SETFONT) {
        if (!r.Word(out.pointSize)) return false;
        if (extended) {
            BYTE italic = 0, charset = 0;
            if (!r.Word(out.weight) || !r.Byte(italic) || !r.Byte(charset)) return false;
            out.italic = italic != 0;
        }
        if (!r.Text(out.face)) return false;
    }
    // Every item needs at least its fixed fields: a count beyond what the
    // bytes can hold is refused before anything is made.
    if (count > size / 18) return false;
    out.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        DialogItem item;
        if (!r.Align4()) return false;
        if (extended) {
            WORD id16 = 0;
            (void)id16;
            if (!r.Dword(help) || !r.Dword(item.exStyle) || !r.Dword(item.style)) return false;
        } else {
            if (!r.Dword(item.style) || !r.Dword(item.exStyle)) return false;
        }
        if (!r.Short(item.x) || !r.Short(item.y) || !r.Short(item.cx) || !r.Short(item.cy)) return false;
        if (extended) {
            if (!r.Dword(item.id)) return false;
        } else {
            WORD id = 0;
            if (!r.Word(id)) return false;
            item.id = id;
        }
        WORD atom = 0;
        if (!r.TextOrOrdinal(item.className, atom)) return false;
        if (atom) {
            if (atom < 0x80 || atom > 0x85) return false;
            item.className = kAtomClasses[atom - 0x80];
        }
        if (item.className.empty()) return false;
        if (!r.TextOrOrdinal(item.text, item.textOrdinal)) return false;
        WORD extra = 0;
        if (!r.Word(extra)) return false;
        if (extra) {
            // The creation data; in the plain form its size word counts itself.
            size_t n = extended ? extra : extra - 2u;
            if (!extended && extra < 2) return false;
            if (!r.Skip(n, &item.data)) return false;
            item.dataSize = static_cast<WORD>(n);
        }
        out.items.push_back(std::move(item));
    }
    return true;
}

}  // namespace zuvo::ui
