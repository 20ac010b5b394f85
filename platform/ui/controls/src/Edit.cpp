// "Edit": single-line and multi-line text editing with the caret, the
// selection by mouse and keys, the clipboard, one level of undo, password
// masking and the standard context menu. Positions are UTF-16 code units;
// the caret and selection ends never fall inside a surrogate pair, and a
// line break ("\r\n") is passed over whole.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ControlCommon.h"

namespace zuvo::controls {

namespace {

constexpr size_t kDefaultLimit = 30000;  // what EM_GETLIMITTEXT answers until a limit is set
constexpr int kMargin = 1;
constexpr char16_t kDefaultPasswordChar = u'*';

// Command ids of the context menu: the messages they send.
constexpr UINT kMenuSelectAll = EM_SETSEL;

struct Line {
    size_t start = 0;  // first unit
    size_t end = 0;    // past the last unit shown (before the break)
    size_t next = 0;   // start of the next line
};

struct EditRecord {
    std::u16string text;
    size_t anchor = 0, caret = 0;
    size_t limit = kDefaultLimit;
    char16_t password = kDefaultPasswordChar;
    std::u16string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    bool modified = false;
    int firstLine = 0;
    int xOffset = 0;
    HFONT font = nullptr;
    int lineHeight = 13;
    bool focused = false;
    bool selecting = false;
    std::vector<Line> lines;
    HDC measure = nullptr;  // a memory DC with the font selected, for widths
    std::unordered_map<uint32_t, int> widths;
    int asciiWidths[128];  // the common characters' widths, -1 until measured
    bool masked = false;   // shown as password characters (kept from the style for the width loops)
    int comboEdit = -1;    // the edit of a combo box (1), or not (0); -1 until known
    // Typing in a row is undone as one change: the run and where it ends.
    bool typingRun = false;
    size_t runEnd = 0;
    // The width of the text from `xStart` to `xPos` as last measured, so the
    // caret's place on a long line is measured from there on and not from
    // the line's start at each keystroke; npos when nothing is kept.
    size_t xStart = std::u16string::npos, xPos = 0;
    int xWidth = 0;
    bool xMasked = false;
    char16_t xPassword = 0;
};

// The style of the edit whose message is being handled, kept for the many
// looks at it each keystroke takes (a style change arrives as a message and
// refreshes it).
// (One thread-local record: each thread-local of a shared library is found
// by a call of its own.)
// The client rectangle is kept alike from the look that begins a message (a
// change of size arrives as a message to the edit and reads it again).
struct StyleLook {
    HWND of = nullptr;
    DWORD style = 0;
    bool hasClient = false;
    RECT client{};
};
thread_local StyleLook t_style;
DWORD EditStyle(HWND hwnd) {
    const StyleLook& l = t_style;
    return hwnd == l.of ? l.style : StyleOf(hwnd);
}
void RefreshStyle(HWND hwnd) {
    StyleLook& l = t_style;
    l.of = hwnd;
    l.style = StyleOf(hwnd);
    l.hasClient = false;
}
void Looked(HWND hwnd, const zuvo::ui::WindowFacts& facts) {
    StyleLook& l = t_style;
    l.of = hwnd;
    l.style = facts.style;
    l.hasClient = true;
    l.client = facts.client;
}
RECT EditClient(HWND hwnd) {
    const StyleLook& l = t_style;
    if (hwnd == l.of && l.hasClient) return l.client;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool Multi(HWND hwnd) { return (EditStyle(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (EditStyle(hwnd) & ES_READONLY) != 0; }
bool Masked(HWND hwnd, const EditRecord& r) { return (EditStyle(hwnd) & ES_PASSWORD) && r.password && !Multi(hwnd); }

// A position moved off the middle of a pair or a line break.
size_t Snap(const std::u16string& t, size_t pos) {
    pos = std::min(pos, t.size());
    if (pos > 0 && pos < t.size() && IsLow(t[pos]) && IsHigh(t[pos - 1])) --pos;
    if (pos > 0 && pos < t.size() && t[pos] == u'\n' && t[pos - 1] == u'\r') --pos;
    return pos;
}

size_t NextPos(const std::u16string& t, size_t pos) {
    if (pos >= t.size()) return t.size();
    if (t[pos] == u'\r' && pos + 1 < t.size() && t[pos + 1] == u'\n') return pos + 2;
    if (IsHigh(t[pos]) && pos + 1 < t.size() && IsLow(t[pos + 1])) return pos + 2;
    return pos + 1;
}

size_t PrevPos(const std::u16string& t, size_t pos) {
    if (pos == 0) return 0;
    if (pos >= 2 && t[pos - 1] == u'\n' && t[pos - 2] == u'\r') return pos - 2;
    if (pos >= 2 && IsLow(t[pos - 1]) && IsHigh(t[pos - 2])) return pos - 2;
    return pos - 1;
}

bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c > 0x7F;
}

// Forgets the kept width of the caret's line (the widths or the text it sums changed).
void ForgetX(EditRecord& r) { r.xStart = std::u16string::npos; }

// Before the text changes at `at`: the kept width stays only when it sums
// units before the change (a unit's width also depends on the next unit when
// it is the first half of a pair).
void TextChangesAt(EditRecord& r, size_t at) {
    if (at < r.xPos || (at == r.xPos && at > 0 && at <= r.text.size() && IsHigh(r.text[at - 1]))) ForgetX(r);
}

void ResetMeasure(EditRecord& r) {
    ForgetX(r);
    if (!r.measure) r.measure = CreateCompatibleDC(nullptr);
    SelectObject(r.measure, FontOr(r.font));
    r.widths.clear();
    std::fill(std::begin(r.asciiWidths), std::end(r.asciiWidths), -1);
    TEXTMETRICW tm{};
    GetTextMetricsW(r.measure, &tm);
    r.lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 13;
}

// The width of the character at `i` as shown (0 for the second half of a pair).
int UnitWidth(HWND, EditRecord& r, size_t i) {
    const char16_t c = r.text[i];
    const bool masked = r.masked;
    if (c < 128 && c != u'\t' && !masked) {
        int& w = r.asciiWidths[c];
        if (w < 0) {
            SIZE s{};
            GetTextExtentPoint32W(r.measure, &c, 1, &s);
            w = s.cx;
        }
        return w;
    }
    if (IsLow(c) && i > 0 && IsHigh(r.text[i - 1])) return 0;
    uint32_t key = c;
    char16_t shown[2] = {c, 0};
    int n = 1;
    if (masked) {
        key = 0x110000u + r.password;
        shown[0] = r.password;
    } else if (IsHigh(c) && i + 1 < r.text.size() && IsLow(r.text[i + 1])) {
        key = 0x10000u + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (r.text[i + 1] - 0xDC00);
        shown[1] = r.text[i + 1];
        n = 2;
    } else if (c == u'\t') {
        key = u' ';
        shown[0] = u' ';
    }
    auto it = r.widths.find(key);
    if (it != r.widths.end()) return key == u' ' && c == u'\t' ? it->second * 4 : it->second;
    SIZE s{};
    GetTextExtentPoint32W(r.measure, shown, n, &s);
    r.widths[key] = s.cx;
    return c == u'\t' ? s.cx * 4 : s.cx;
}

int TextAreaWidth(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::max<int>(1, rc.right - 2 * kMargin);
}

int VisibleLines(HWND hwnd, const EditRecord& r) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom) / std::max(1, r.lineHeight));
}

// Breaks the text into lines: at "\r\n" (and a lone "\n"), and, in a
// multi-line edit that does not scroll sideways, at the last space that
// keeps a line within the width.
int LineOf(const EditRecord& r, size_t pos);

// Lines before the one holding `from` (and the one before it, which a wrap
// may pull text into) are kept.
void Layout(HWND hwnd, EditRecord& r, size_t from = 0) {
    const std::u16string& t = r.text;
    if (!Multi(hwnd)) {
        r.lines.assign(1, Line{0, t.size(), t.size()});
        return;
    }
    const DWORD style = EditStyle(hwnd);
    const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    size_t s = 0;
    if (from > 0 && !r.lines.empty()) {
        int li = std::max(0, LineOf(r, from) - (wrap ? 1 : 0));
        s = r.lines[static_cast<size_t>(li)].start;
        r.lines.resize(static_cast<size_t>(li));
    } else {
        r.lines.clear();
    }
    const int width = wrap ? TextAreaWidth(hwnd) : 0;
    while (true) {
        size_t i = s;
        int x = 0;
        size_t lastSpace = std::u16string::npos;
        bool broke = false;
        while (i < t.size()) {
            if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
                r.lines.push_back(Line{s, i, i + 2});
                s = i + 2, broke = true;
                break;
            }
            if (t[i] == u'\n') {
                r.lines.push_back(Line{s, i, i + 1});
                s = i + 1, broke = true;
                break;
            }
            // Only a wrapping edit needs the widths here: the others break at line ends alone.
            if (wrap) x += UnitWidth(hwnd, r, i);
            if (wrap && x > width && i > s) {
                size_t at = lastSpace != std::u16string::npos ? lastSpace + 1 : Snap(t, i);
                if (at <= s) at = NextPos(t, s);
                r.lines.push_back(Line{s, at, at});
                s = at, broke = true;
                break;
            }
            if (t[i] == u' ') lastSpace = i;
            ++i;
        }
        if (!broke) {
            r.lines.push_back(Line{s, t.size(), t.size()});
            break;
        }
    }
}

// A change at `at` that neither makes nor removes a line break, in a
// multi-line edit that does not wrap, only moves the lines after it by the
// difference: they are moved rather than found again, so typing into a
// long text costs no more than into a short one. False when the change
// needs a whole layout (called after the text changed, the lines not yet).
bool ShiftLines(HWND hwnd, EditRecord& r, size_t at, size_t removed, size_t inserted, bool breaks) {
    if (breaks || !Multi(hwnd) || r.lines.empty() || !(EditStyle(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL))) return false;
    // A "\r" before the change would pair with a "\n" after it once the text between is gone.
    if (at > 0 && r.text[at - 1] == u'\r') return false;
    const size_t li = static_cast<size_t>(LineOf(r, at));
    auto move = [&](size_t& v) { v = v + inserted - removed; };
    move(r.lines[li].end), move(r.lines[li].next);
    for (size_t k = li + 1; k < r.lines.size(); ++k)
        move(r.lines[k].start), move(r.lines[k].end), move(r.lines[k].next);
    return true;
}

int LineOf(const EditRecord& r, size_t pos) {
    // The last line that starts at or before the position; a position at a
    // wrap belongs to the line after it.
    auto it = std::upper_bound(r.lines.begin(), r.lines.end(), pos,
                               [](size_t p, const Line& l) { return p < l.start; });
    int index = static_cast<int>(it - r.lines.begin()) - 1;
    return std::max(0, index);
}

int XOf(HWND hwnd, EditRecord& r, const Line& line, size_t pos) {
    const size_t to = std::min(pos, line.end);
    size_t i = line.start;
    int x = 0;
    if (r.xStart == line.start && r.xPos >= line.start && r.xPos <= to && r.xMasked == r.masked &&
        r.xPassword == r.password)
        i = r.xPos, x = r.xWidth;
    for (; i < to; ++i) x += UnitWidth(hwnd, r, i);
    if (to >= line.start) {
        r.xStart = line.start, r.xPos = to, r.xWidth = x;
        r.xMasked = r.masked, r.xPassword = r.password;
    }
    return x;
}

size_t PosFromX(HWND hwnd, EditRecord& r, const Line& line, int x) {
    int at = 0;
    for (size_t i = line.start; i < line.end;) {
        size_t next = NextPos(r.text, i);
        int w = 0;
        for (size_t k = i; k < next && k < line.end; ++k) w += UnitWidth(hwnd, r, k);
        if (x < at + w / 2) return i;
        at += w;
        i = next;
    }
    return line.end;
}

int TopMargin(HWND hwnd) { return Multi(hwnd) ? 0 : kMargin; }

POINT CaretPoint(HWND hwnd, EditRecord& r) {
    int li = LineOf(r, r.caret);
    const Line& line = r.lines[static_cast<size_t>(li)];
    return POINT{kMargin + XOf(hwnd, r, line, r.caret) - r.xOffset,
                 TopMargin(hwnd) + (li - r.firstLine) * r.lineHeight};
}

size_t PosFromPoint(HWND hwnd, EditRecord& r, POINT p) {
    int li = r.firstLine + (p.y - TopMargin(hwnd)) / std::max(1, r.lineHeight);
    if (p.y < TopMargin(hwnd)) li = r.firstLine - 1;
    li = std::clamp(li, 0, static_cast<int>(r.lines.size()) - 1);
    return PosFromX(hwnd, r, r.lines[static_cast<size_t>(li)], p.x - kMargin + r.xOffset);
}

int MaxFirstLine(HWND hwnd, const EditRecord& r) {
    return std::max(0, static_cast<int>(r.lines.size()) - VisibleLines(hwnd, r));
}

void UpdateScrollBar(HWND hwnd, const EditRecord& r) {
    if (!(EditStyle(hwnd) & WS_VSCROLL) || !Multi(hwnd)) return;
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  static_cast<int>(r.lines.size()) - 1,
                  static_cast<UINT>(VisibleLines(hwnd, r)),
                  r.firstLine,
                  0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void PlaceCaret(HWND hwnd, EditRecord& r) {
    if (!r.focused) return;
    POINT p = CaretPoint(hwnd, r);
    SetCaretPos(p.x, p.y);
}

void ScrollToCaret(HWND hwnd, EditRecord& r) {
    const int li = LineOf(r, r.caret);
    const DWORD style = EditStyle(hwnd);
    const bool sideways = (style & ES_AUTOHSCROLL) || (Multi(hwnd) && (style & WS_HSCROLL));
    // One look at the client area serves both directions.
    RECT rc{};
    if (Multi(hwnd) || sideways) rc = EditClient(hwnd);
    if (Multi(hwnd)) {
        const int visible = std::max(1, static_cast<int>(rc.bottom) / std::max(1, r.lineHeight));
        if (li < r.firstLine) r.firstLine = li;
        else if (li >= r.firstLine + visible) r.firstLine = li - visible + 1;
    }
    if (sideways) {
        const int x = XOf(hwnd, r, r.lines[static_cast<size_t>(li)], r.caret);
        const int width = std::max<int>(1, rc.right - 2 * kMargin);
        if (x < r.xOffset) r.xOffset = std::max(0, x - width / 4);
        else if (x > r.xOffset + width - 1) r.xOffset = x - width + 1 + width / 4;
    } else {
        r.xOffset = 0;
    }
    UpdateScrollBar(hwnd, r);
    PlaceCaret(hwnd, r);
}

void Changed(HWND hwnd, EditRecord& r, bool notify, size_t from = 0, bool laidOut = false) {
    if (!laidOut) Layout(hwnd, r, from);
    // A change that only moved the lines after it (see ShiftLines) shows
    // from where it began to its line's end, unless it scrolled the text.
    const int firstLine = r.firstLine, xOffset = r.xOffset;
    const int li = LineOf(r, from);
    const int x = laidOut ? XOf(hwnd, r, r.lines[static_cast<size_t>(li)], from) : 0;
    ScrollToCaret(hwnd, r);
    if (laidOut && r.firstLine == firstLine && r.xOffset == xOffset) {
        // The window's own rectangle cuts the right side off; half a line's
        // height to the left takes in a glyph that reaches over its start.
        const int y = TopMargin(hwnd) + (li - r.firstLine) * r.lineHeight;
        const RECT rest{std::max(0, kMargin + x - r.xOffset - r.lineHeight / 2), y, 0x3FFFFFFF, y + r.lineHeight};
        InvalidateRect(hwnd, &rest, FALSE);
    } else {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    if (notify) {
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
    }
}

void SetSelection(HWND hwnd, EditRecord& r, size_t anchor, size_t caret, bool scroll) {
    r.typingRun = false;
    r.anchor = Snap(r.text, anchor);
    r.caret = Snap(r.text, caret);
    if (scroll) ScrollToCaret(hwnd, r);
    else PlaceCaret(hwnd, r);
    InvalidateRect(hwnd, nullptr, FALSE);
}

size_t SelStart(const EditRecord& r) { return std::min(r.anchor, r.caret); }
size_t SelEnd(const EditRecord& r) { return std::max(r.anchor, r.caret); }

// Replaces the selection; what does not fit the limit is cut off (EN_MAXTEXT).
// Returns false when anything was cut.
bool Replace(HWND hwnd, EditRecord& r, std::u16string insert, bool undoable, bool typed) {
    if (!Multi(hwnd)) {
        size_t br = insert.find_first_of(u"\r\n");
        if (br != std::u16string::npos) insert.resize(br);
    }
    const size_t a = SelStart(r), b = SelEnd(r);
    const size_t kept = r.text.size() - (b - a);
    const size_t room = r.limit > kept ? r.limit - kept : 0;
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(room);
        if (!insert.empty() && IsHigh(insert.back())) insert.pop_back();
        if (!insert.empty() && insert.back() == u'\r') insert.pop_back();
        cut = true;
    }
    if (typed && !Multi(hwnd) && !(EditStyle(hwnd) & ES_AUTOHSCROLL)) {
        // Without sideways scrolling a single line holds what its width shows.
        std::u16string saved = r.text;
        r.text.replace(a, b - a, insert);
        int w = 0;
        for (size_t i = 0; i < r.text.size(); ++i) w += UnitWidth(hwnd, r, i);
        r.text = saved;
        if (w > TextAreaWidth(hwnd)) {
            Notify(hwnd, EN_MAXTEXT);
            return false;
        }
    }
    if (insert.empty() && a == b) {
        if (cut) Notify(hwnd, EN_MAXTEXT);
        return !cut;
    }
    const bool continuesRun = typed && r.typingRun && a == b && a == r.runEnd && r.canUndo;
    if (undoable && !continuesRun) {
        r.undoText = r.text;
        r.undoAnchor = r.anchor, r.undoCaret = r.caret;
        r.canUndo = true;
    }
    TextChangesAt(r, a);
    auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    const bool breaks = std::any_of(r.text.begin() + static_cast<ptrdiff_t>(a),
                                    r.text.begin() + static_cast<ptrdiff_t>(b), isBreak) ||
                        std::any_of(insert.begin(), insert.end(), isBreak);
    r.text.replace(a, b - a, insert);
    const bool laidOut = ShiftLines(hwnd, r, a, b - a, insert.size(), breaks);
    r.anchor = r.caret = a + insert.size();
    r.modified = true;
    r.typingRun = typed && undoable && !insert.empty();
    r.runEnd = r.caret;
    Changed(hwnd, r, true, a, laidOut);
    if (cut) Notify(hwnd, EN_MAXTEXT);
    return !cut;
}

std::u16string Selected(const EditRecord& r) { return r.text.substr(SelStart(r), SelEnd(r) - SelStart(r)); }

bool CopyToClipboard(HWND hwnd, const EditRecord& r) {
    if (SelStart(r) == SelEnd(r) || Masked(hwnd, r)) return false;
    std::u16string s = Selected(r);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(char16_t));
    if (!block) return false;
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!ok) GlobalFree(block);
    CloseClipboard();
    return ok;
}

void Paste(HWND hwnd, EditRecord& r) {
    if (ReadOnly(hwnd) || !OpenClipboard(hwnd)) return;
    std::u16string s;
    bool have = false;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const char16_t*>(GlobalLock(block));
        const size_t n = GlobalSize(block) / sizeof(char16_t);
        if (p) s.assign(p, std::find(p, p + n, u'\0')), have = true;
    }
    CloseClipboard();
    if (have) Replace(hwnd, r, s, true, false);
}

void Clear(HWND hwnd, EditRecord& r) {
    if (ReadOnly(hwnd) || SelStart(r) == SelEnd(r)) return;
    Replace(hwnd, r, u"", true, false);
}

bool Undo(HWND hwnd, EditRecord& r) {
    if (!r.canUndo) return false;
    r.typingRun = false;
    // Undoing again puts the change back.
    ForgetX(r);
    std::swap(r.text, r.undoText);
    std::swap(r.anchor, r.undoAnchor);
    std::swap(r.caret, r.undoCaret);
    r.anchor = Snap(r.text, r.anchor), r.caret = Snap(r.text, r.caret);
    r.modified = true;
    Changed(hwnd, r, true);
    return true;
}

void TypeChar(HWND hwnd, EditRecord& r, char16_t c) {
    const DWORD style = EditStyle(hwnd);
    if (ReadOnly(hwnd)) return;
    if ((style & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
    if (style & ES_UPPERCASE) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (style & ES_LOWERCASE) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    std::u16string insert = c == u'\r' ? std::u16string(u"\r\n") : std::u16string(1, c);
    const size_t kept = r.text.size() - (SelEnd(r) - SelStart(r));
    if (kept + insert.size() > r.limit) {
        Notify(hwnd, EN_MAXTEXT);
        return;
    }
    Replace(hwnd, r, insert, true, true);
}

bool ComboEdit(HWND hwnd, EditRecord* r) {
    if (r && r->comboEdit >= 0) return r->comboEdit == 1;
    HWND parent = GetParent(hwnd);
    const bool is = parent && GetDlgCtrlID(hwnd) == IDC_COMBOEDIT && IsClass(parent, u"ComboBox");
    if (r) r->comboEdit = is ? 1 : 0;
    return is;
}

void MoveCaret(HWND hwnd, EditRecord& r, size_t to, bool extend) {
    to = Snap(r.text, to);
    SetSelection(hwnd, r, extend ? r.anchor : to, to, true);
}

void KeyDown(HWND hwnd, EditRecord& r, UINT vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const std::u16string& t = r.text;
    const int li = LineOf(r, r.caret);
    const Line line = r.lines[static_cast<size_t>(li)];
    switch (vk) {
    case VK_LEFT: {
        if (!shift && SelStart(r) != SelEnd(r) && !ctrl) return MoveCaret(hwnd, r, SelStart(r), false);
        size_t p = PrevPos(t, r.caret);
        if (ctrl) {
            while (p > 0 && !IsWordChar(t[p])) p = PrevPos(t, p);
            while (p > 0 && IsWordChar(t[p - 1])) --p;
        }
        return MoveCaret(hwnd, r, p, shift);
    }
    case VK_RIGHT: {
        if (!shift && SelStart(r) != SelEnd(r) && !ctrl) return MoveCaret(hwnd, r, SelEnd(r), false);
        size_t p = NextPos(t, r.caret);
        if (ctrl) {
            p = r.caret;
            while (p < t.size() && IsWordChar(t[p])) ++p;
            while (p < t.size() && !IsWordChar(t[p])) p = NextPos(t, p);
        }
        return MoveCaret(hwnd, r, p, shift);
    }
    case VK_HOME: return MoveCaret(hwnd, r, ctrl ? 0 : line.start, shift);
    case VK_END: return MoveCaret(hwnd, r, ctrl ? t.size() : line.end, shift);
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!Multi(hwnd)) return;
        const int step = (vk == VK_PRIOR || vk == VK_NEXT) ? VisibleLines(hwnd, r) : 1;
        const int target = std::clamp(li + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step), 0,
                                      static_cast<int>(r.lines.size()) - 1);
        const int x = XOf(hwnd, r, line, r.caret);
        return MoveCaret(hwnd, r, PosFromX(hwnd, r, r.lines[static_cast<size_t>(target)], x), shift);
    }
    case VK_DELETE:
        if (shift) {
            if (CopyToClipboard(hwnd, r)) Clear(hwnd, r);
            return;
        }
        if (ReadOnly(hwnd)) return;
        if (SelStart(r) == SelEnd(r)) {
            if (r.caret >= t.size()) return;
            r.anchor = NextPos(t, r.caret);
        }
        Replace(hwnd, r, u"", true, false);
        return;
    case VK_INSERT:
        if (ctrl) CopyToClipboard(hwnd, r);
        else if (shift) Paste(hwnd, r);
        return;
    default: return;
    }
}

void Char(HWND hwnd, EditRecord& r, char16_t c) {
    switch (c) {
    case 0x03: CopyToClipboard(hwnd, r); return;  // Ctrl+C
    case 0x16: Paste(hwnd, r); return;            // Ctrl+V
    case 0x18:                                    // Ctrl+X
        if (!ReadOnly(hwnd) && CopyToClipboard(hwnd, r)) Clear(hwnd, r);
        return;
    case 0x1A: Undo(hwnd, r); return;  // Ctrl+Z
    case 0x08:                         // Backspace
        if (ReadOnly(hwnd)) return;
        if (SelStart(r) == SelEnd(r)) {
            if (r.caret == 0) return;
            r.anchor = PrevPos(r.text, r.caret);
        }
        Replace(hwnd, r, u"", true, false);
        return;
    case u'\r':
        if (Multi(hwnd)) TypeChar(hwnd, r, c);
        return;
    case u'\t':
        if (Multi(hwnd)) TypeChar(hwnd, r, c);
        return;
    default:
        if (c < 0x20) return;
        TypeChar(hwnd, r, c);
        return;
    }
}

void Scroll(HWND hwnd, EditRecord& r, UINT code, int thumb) {
    if (!Multi(hwnd)) return;
    const int visible = VisibleLines(hwnd, r);
    int line = r.firstLine;
    switch (code) {
    case SB_LINEUP: --line; break;
    case SB_LINEDOWN: ++line; break;
    case SB_PAGEUP: line -= visible; break;
    case SB_PAGEDOWN: line += visible; break;
    case SB_TOP: line = 0; break;
    case SB_BOTTOM: line = MaxFirstLine(hwnd, r); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: line = thumb; break;
    default: return;
    }
    line = std::clamp(line, 0, MaxFirstLine(hwnd, r));
    if (line == r.firstLine) return;
    r.firstLine = line;
    UpdateScrollBar(hwnd, r);
    PlaceCaret(hwnd, r);
    InvalidateRect(hwnd, nullptr, FALSE);
    Notify(hwnd, EN_VSCROLL);
}

void Paint(HWND hwnd, EditRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH brush = ControlColor(hwnd, dc, (ReadOnly(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (brush) FillRect(dc, &rc, brush);
    HGDIOBJ oldFont = SelectObject(dc, FontOr(r.font));
    const COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const bool showSel = r.focused || (EditStyle(hwnd) & ES_NOHIDESEL);
    const size_t a = showSel ? SelStart(r) : 0, b = showSel ? SelEnd(r) : 0;
    const bool masked = Masked(hwnd, r);
    SetBkMode(dc, TRANSPARENT);
    const int visible = VisibleLines(hwnd, r) + 1;
    for (int li = r.firstLine; li < static_cast<int>(r.lines.size()) && li < r.firstLine + visible; ++li) {
        const Line& line = r.lines[static_cast<size_t>(li)];
        const int y = TopMargin(hwnd) + (li - r.firstLine) * r.lineHeight;
        int x = kMargin - r.xOffset;
        // The line in up to three runs: before, inside and after the selection.
        const size_t cuts[4] = {line.start, std::clamp(a, line.start, line.end), std::clamp(b, line.start, line.end),
                                line.end};
        for (int part = 0; part < 3; ++part) {
            const size_t from = cuts[part], to = cuts[part + 1];
            if (from >= to) continue;
            std::u16string run;
            int width = 0;
            for (size_t i = from; i < to; ++i) {
                int w = UnitWidth(hwnd, r, i);
                width += w;
                if (masked) {
                    if (w) run.push_back(r.password);
                } else {
                    run.push_back(r.text[i] == u'\t' ? u' ' : r.text[i]);
                }
            }
            if (part == 1) {
                RECT box{x, y, x + width, y + r.lineHeight};
                FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, text);
            }
            if (masked) {
                // Each mask character at its own place, so the caret matches.
                const int w = width / std::max<int>(1, static_cast<int>(run.size()));
                for (size_t k = 0; k < run.size(); ++k)
                    ExtTextOutW(dc, x + static_cast<int>(k) * w, y, 0, nullptr, &run[k], 1, nullptr);
            } else {
                ExtTextOutW(dc, x, y, 0, nullptr, run.data(), static_cast<UINT>(run.size()), nullptr);
            }
            x += width;
        }
    }
    SelectObject(dc, oldFont);
}

void ContextMenu(HWND hwnd, EditRecord& r, LPARAM lParam) {
    if (ReadOnly(hwnd)) return;  // a read-only edit offers no menu
    if (GetFocus() != hwnd) SetFocus(hwnd);
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {
        at = CaretPoint(hwnd, r);
        ClientToScreen(hwnd, &at);
    }
    const bool hasSel = SelStart(r) != SelEnd(r);
    const bool masked = (EditStyle(hwnd) & ES_PASSWORD) != 0;
    HMENU menu = CreatePopupMenu();
    auto item = [&](UINT id, const char16_t* text, bool on) {
        AppendMenuW(menu, MF_STRING | (on ? MF_ENABLED : MF_GRAYED), id, text);
    };
    item(WM_UNDO, u"&Undo", r.canUndo);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(WM_CUT, u"Cu&t", hasSel && !masked);
    item(WM_COPY, u"&Copy", hasSel && !masked);
    item(WM_PASTE, u"&Paste", IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE);
    item(WM_CLEAR, u"&Delete", hasSel);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(kMenuSelectAll, u"Select &All", !r.text.empty() && (SelStart(r) != 0 || SelEnd(r) != r.text.size()));
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kMenuSelectAll) SendMessageW(hwnd, EM_SETSEL, 0, -1);
    else if (chosen) SendMessageW(hwnd, chosen, 0, 0);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        EditRecord* r = MakeRecord<EditRecord>(hwnd);
        ResetMeasure(*r);
        r->masked = Masked(hwnd, *r);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) r->text = cs->lpszName;
        if (r->text.size() > r->limit) r->text.resize(r->limit);
        if (!(cs && (cs->style & ES_MULTILINE))) {
            size_t br = r->text.find_first_of(u"\r\n");
            if (br != std::u16string::npos) r->text.resize(br);
        }
        Layout(hwnd, *r);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // The record, the style and the size in one look at the window.
    zuvo::ui::WindowFacts facts;
    const bool looked = zuvo::ui::LookAtWindow(hwnd, &facts);
    EditRecord* rp = looked ? reinterpret_cast<EditRecord*>(facts.data0) : RecordOf<EditRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    EditRecord& r = *rp;
    if (looked) Looked(hwnd, facts);
    else RefreshStyle(hwnd);
    r.masked = Masked(hwnd, r);
    switch (msg) {
    case WM_NCDESTROY:
        if (r.measure) DeleteDC(r.measure);
        DropRecord<EditRecord>(hwnd);
        return 0;
    case WM_CREATE:
        Layout(hwnd, r);
        UpdateScrollBar(hwnd, r);
        return 0;
    case WM_SIZE:
        Layout(hwnd, r);
        r.firstLine = std::min(r.firstLine, MaxFirstLine(hwnd, r));
        UpdateScrollBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        if (Multi(hwnd)) {
            // Enter reaches a multi-line edit only with ES_WANTRETURN; Tab and Esc stay the dialog's.
            if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (EditStyle(hwnd) & ES_WANTRETURN))
                code |= DLGC_WANTALLKEYS;
        }
        if (m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
            ComboEdit(hwnd, &r) && SendMessageW(GetParent(hwnd), kComboDropped, 0, 0))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        std::u16string s = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if (!Multi(hwnd)) {
            size_t br = s.find_first_of(u"\r\n");
            if (br != std::u16string::npos) s.resize(br);
        }
        // The limit is the user's: text set by the program is kept whole.
        ForgetX(r);
        r.text = s;
        r.anchor = r.caret = 0;
        r.canUndo = false;
        r.modified = false;
        r.firstLine = 0, r.xOffset = 0;
        Changed(hwnd, r, true);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0) return 0;
        size_t n = std::min(r.text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(r.text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(r.text.size());
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        ResetMeasure(r);
        Layout(hwnd, r);
        UpdateScrollBar(hwnd, r);
        if (r.focused) {
            CreateCaret(hwnd, nullptr, 1, r.lineHeight);
            PlaceCaret(hwnd, r);
            ShowCaret(hwnd);
        }
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
        r.focused = true;
        CreateCaret(hwnd, nullptr, 1, r.lineHeight);
        PlaceCaret(hwnd, r);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        r.focused = false;
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case EM_GETSEL: {
        const auto a = static_cast<DWORD>(SelStart(r)), b = static_cast<DWORD>(SelEnd(r));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        return (a > 0xFFFF || b > 0xFFFF) ? -1 : MAKELRESULT(a, b);
    }
    case EM_SETSEL: {
        const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        // -1 as the start keeps the caret and removes the selection; any
        // other negative or too large value means the end of the text.
        if (start == -1) {
            SetSelection(hwnd, r, r.caret, r.caret, false);
            return 0;
        }
        const size_t len = r.text.size();
        auto clampPos = [len](int v) { return v < 0 ? len : std::min(static_cast<size_t>(v), len); };
        SetSelection(hwnd, r, clampPos(start), clampPos(end), false);
        return 0;
    }
    case EM_REPLACESEL:
        Replace(hwnd, r, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", wParam != 0, false);
        return 0;
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, r);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_LINESCROLL:
        if (!Multi(hwnd)) return FALSE;
        Scroll(hwnd, r, SB_THUMBPOSITION, r.firstLine + static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLL: {
        const int before = r.firstLine;
        Scroll(hwnd, r, static_cast<UINT>(wParam), 0);
        return Multi(hwnd) ? MAKELRESULT(static_cast<WORD>(r.firstLine - before), TRUE) : FALSE;
    }
    case WM_VSCROLL: Scroll(hwnd, r, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_HSCROLL: return 0;
    case WM_MOUSEWHEEL: {
        if (!Multi(hwnd)) return 0;
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        Scroll(hwnd, r, SB_THUMBPOSITION, r.firstLine - 3 * notches);
        return 0;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(r.lines.size());
    case EM_GETFIRSTVISIBLELINE: return r.firstLine;
    case EM_LINEINDEX: {
        int line = static_cast<int>(wParam);
        if (line == -1) line = LineOf(r, r.caret);
        if (line < 0 || line >= static_cast<int>(r.lines.size())) return -1;
        return static_cast<LRESULT>(r.lines[static_cast<size_t>(line)].start);
    }
    case EM_LINEFROMCHAR: {
        auto pos = static_cast<int>(wParam);
        return LineOf(r, pos < 0 ? r.caret : static_cast<size_t>(pos));
    }
    case EM_LINELENGTH: {
        auto pos = static_cast<int>(wParam);
        const Line& l = r.lines[static_cast<size_t>(LineOf(r, pos < 0 ? r.caret : static_cast<size_t>(pos)))];
        return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_GETLINE: {
        const auto line = static_cast<size_t>(wParam);
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || line >= r.lines.size()) return 0;
        const size_t room = *reinterpret_cast<WORD*>(out);
        const Line& l = r.lines[line];
        size_t n = std::min(room, l.end - l.start);
        std::copy_n(r.text.data() + l.start, n, out);
        return static_cast<LRESULT>(n);
    }
    case EM_LIMITTEXT: {
        // 0 lifts the limit as far as the kind of edit allows.
        size_t n = static_cast<size_t>(wParam);
        r.limit = n ? n : (Multi(hwnd) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(r.limit);
    case EM_CANUNDO: return r.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: return Undo(hwnd, r) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: r.canUndo = false, r.undoText.clear(); return 0;
    case EM_GETMODIFY: return r.modified ? TRUE : FALSE;
    case EM_SETMODIFY: r.modified = wParam != 0; return 0;
    case EM_SETPASSWORDCHAR: {
        r.password = static_cast<char16_t>(wParam);
        DWORD style = EditStyle(hwnd);
        DWORD wanted = r.password ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
        if (wanted != style) SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        RefreshStyle(hwnd);
        r.masked = Masked(hwnd, r);
        r.widths.clear();
        ForgetX(r);
        Layout(hwnd, r);
        ScrollToCaret(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return (EditStyle(hwnd) & ES_PASSWORD) ? r.password : 0;
    case EM_SETREADONLY: {
        DWORD style = EditStyle(hwnd);
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          static_cast<LONG_PTR>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        RefreshStyle(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_COPY: CopyToClipboard(hwnd, r); return 0;
    case WM_CUT:
        if (!ReadOnly(hwnd) && CopyToClipboard(hwnd, r)) Clear(hwnd, r);
        return 0;
    case WM_PASTE: Paste(hwnd, r); return 0;
    case WM_CLEAR: Clear(hwnd, r); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool alt = msg == WM_SYSKEYDOWN;
        if (ComboEdit(hwnd, &r)) {
            const bool dropped = SendMessageW(GetParent(hwnd), kComboDropped, 0, 0) != 0;
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR || wParam == VK_NEXT ||
                (dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))) {
                SendMessageW(GetParent(hwnd), kComboKey, wParam, alt ? 1 : 0);
                return 0;
            }
        }
        if (alt) return DefWindowProcW(hwnd, msg, wParam, lParam);
        KeyDown(hwnd, r, static_cast<UINT>(wParam));
        return 0;
    }
    case WM_CHAR:
        if (ComboEdit(hwnd, &r) && (wParam == u'\r' || wParam == 27)) return 0;
        Char(hwnd, r, static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        const size_t pos = PosFromPoint(hwnd, r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetSelection(hwnd, r, (wParam & MK_SHIFT) ? r.anchor : pos, pos, true);
        r.selecting = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (r.selecting && GetCapture() == hwnd) {
            const size_t pos = PosFromPoint(hwnd, r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (pos != r.caret) SetSelection(hwnd, r, r.anchor, pos, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (r.selecting) {
            r.selecting = false;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: r.selecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
        // The word under the pointer.
        size_t pos = PosFromPoint(hwnd, r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        size_t a = pos, b = pos;
        while (a > 0 && IsWordChar(r.text[a - 1])) --a;
        while (b < r.text.size() && IsWordChar(r.text[b])) ++b;
        SetSelection(hwnd, r, a, b, true);
        return 0;
    }
    case WM_RBUTTONUP: {
        // The right button's release asks for the context menu (through the
        // window's procedure, which a subclass may have replaced).
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU: ContextMenu(hwnd, r, lParam); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
