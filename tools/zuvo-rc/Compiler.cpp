#include "Compiler.h"
#include "Overlap.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/Text.h"

namespace zuvo::rc {

namespace {

// Resource types of the standard kinds.
constexpr uint16_t kBitmap = 2, kMenu = 4, kDialog = 5, kString = 6, kGroupIcon = 14;

// Style names with their Windows values (window, dialog, button, edit,
// static, list box and combo box styles).
const std::map<std::string, uint32_t>& StyleNames() {
    static const std::map<std::string, uint32_t> names = {
        {"WS_OVERLAPPED", 0x00000000},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_EX_DLGMODALFRAME", 0x00000001},
        {"WS_EX_NOPARENTNOTIFY", 0x00000004},
        {"WS_EX_TOPMOST", 0x00000008},
        {"WS_EX_TRANSPARENT", 0x00000020},
        {"WS_EX_TOOLWINDOW", 0x00000080},
        {"WS_EX_WINDOWEDGE", 0x00000100},
        {"WS_EX_CLIENTEDGE", 0x00000200},
        {"WS_EX_CONTROLPARENT", 0x00010000},
        {"WS_EX_STATICEDGE", 0x00020000},
        {"WS_EX_APPWINDOW", 0x00040000},
        {"DS_ABSALIGN", 0x01},
        {"DS_SYSMODAL", 0x02},
        {"DS_LOCALEDIT", 0x20},
        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100},
        {"DS_SETFOREGROUND", 0x200},
        {"DS_3DLOOK", 0x4},
        {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10},
        {"DS_CONTROL", 0x400},
        {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x48},
        {"BS_PUSHBUTTON", 0x0},
        {"BS_DEFPUSHBUTTON", 0x1},
        {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4},
        {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6},
        {"BS_GROUPBOX", 0x7},
        {"BS_AUTORADIOBUTTON", 0x9},
        {"BS_OWNERDRAW", 0xB},
        {"BS_LEFTTEXT", 0x20},
        {"BS_BITMAP", 0x80},
        {"BS_LEFT", 0x100},
        {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400},
        {"BS_BOTTOM", 0x800},
        {"BS_VCENTER", 0xC00},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        {"ES_LEFT", 0x0},
        {"ES_CENTER", 0x1},
        {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40},
        {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100},
        {"ES_READONLY", 0x800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"SS_LEFT", 0x0},
        {"SS_CENTER", 0x1},
        {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4},
        {"SS_WHITERECT", 0x6},
        {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_OWNERDRAW", 0xD},
        {"SS_BITMAP", 0xE},
        {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11},
        {"SS_ETCHEDFRAME", 0x12},
        {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200},
        {"SS_SUNKEN", 0x1000},
        {"LVS_REPORT", 0x1},
        {"LVS_SINGLESEL", 0x4},
        {"LVS_SHOWSELALWAYS", 0x8},
        {"LBS_NOTIFY", 0x1},
        {"LBS_SORT", 0x2},
        {"LBS_OWNERDRAWFIXED", 0x10},
        {"LBS_OWNERDRAWVARIABLE", 0x20},
        {"LBS_HASSTRINGS", 0x40},
        {"LBS_MULTIPLESEL", 0x8},
        {"LBS_EXTENDEDSEL", 0x800},
        {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"CBS_DROPDOWN", 0x2},
        {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200},
    };
    return names;
}

// The predefined control classes stored as atoms in a template.
int ClassAtom(const std::string& name) {
    static const char* const kNames[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 6; ++i)
        if (upper == kNames[i]) return 0x80 + i;
    return 0;
}

// Splits a line into tokens: quoted texts (with "" for a quote), words,
// numbers, and the punctuation `,` and `|`.
struct Token {
    enum Kind { Word, Text, Punct } kind;
    std::string value;
};

bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            break;
        } else if (c == ',' || c == '|') {
            out.push_back({Token::Punct, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    why = "text without its closing quote";
                    return false;
                }
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 't' || line[i + 1] == 'n')) {
                    text += line[i + 1] == 't' ? '\t' : '\n';
                    i += 2;
                    continue;
                }
                text += line[i++];
            }
            out.push_back({Token::Text, text});
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '|' &&
                   line[i] != '"' && line[i] != '\r')
                ++i;
            out.push_back({Token::Word, line.substr(start, i - start)});
        }
    }
    return true;
}

bool Number(const std::string& word, long long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 0);
    return errno == 0 && end && *end == 0;
}

void PutU16(std::string& b, uint32_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
}
void PutU32(std::string& b, uint32_t v) {
    PutU16(b, v & 0xffff);
    PutU16(b, v >> 16);
}
void PutText(std::string& b, const std::string& utf8) {
    for (char16_t c : text::FromUtf8(utf8)) PutU16(b, c);
    PutU16(b, 0);
}
void Align4(std::string& b) {
    while (b.size() % 4) b.push_back('\0');
}

// The reason of the last failed ReadFile, in the system's words.
thread_local std::string g_readError;

bool ReadFile(const std::string& path, std::string& out) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        g_readError = errno ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

int Indent(const std::string& line) {
    int n = 0;
    for (char c : line) {
        if (c == ' ') ++n;
        else if (c == '\t') n += 4;
        else break;
    }
    return n;
}

bool Blank(const std::string& line) {
    std::vector<Token> t;
    std::string why;
    return Tokenize(line, t, why) && t.empty();
}

// Parses the parts of a statement separated by commas; each part is a list
// of tokens (a style expression is words joined by `|`).
std::vector<std::vector<Token>> Args(const std::vector<Token>& tokens, size_t from) {
    std::vector<std::vector<Token>> args(1);
    for (size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Punct && tokens[i].value == ",") args.emplace_back();
        else args.back().push_back(tokens[i]);
    }
    if (args.size() == 1 && args[0].empty()) args.clear();
    return args;
}

// `removed` (when given) gets the bits named after NOT, so that a caller's
// defaults can leave them out too.
bool Expr(const std::vector<Token>& part, uint32_t& value, std::string& why, uint32_t* removed = nullptr) {
    value = 0;
    bool expectOperand = true, notNext = false;
    uint32_t negated = 0;
    for (const Token& t : part) {
        if (t.kind == Token::Punct && t.value == "|" && !expectOperand) {
            expectOperand = true;
            continue;
        }
        if (t.kind == Token::Word && t.value == "NOT" && expectOperand) {
            notNext = true;
            continue;
        }
        if (t.kind != Token::Word || !expectOperand) {
            why = "bad style expression";
            return false;
        }
        long long n = 0;
        uint32_t v;
        if (Number(t.value, n) && n >= 0 && n <= 0xffffffffLL) {
            v = static_cast<uint32_t>(n);
        } else {
            auto it = StyleNames().find(t.value);
            if (it == StyleNames().end()) {
                why = "unknown style name " + t.value;
                return false;
            }
            v = it->second;
        }
        if (notNext) negated |= v;
        else value |= v;
        notNext = false;
        expectOperand = false;
    }
    if (expectOperand) {
        why = "style expression ends without a value";
        return false;
    }
    value &= ~negated;
    if (removed) *removed = negated;
    return true;
}

bool IntArg(const std::vector<Token>& part, long long lo, long long hi, long long& v) {
    return part.size() == 1 && part[0].kind == Token::Word && Number(part[0].value, v) && v >= lo && v <= hi;
}

bool TextArg(const std::vector<Token>& part, std::string& v) {
    if (part.size() != 1 || part[0].kind != Token::Text) return false;
    v = part[0].value;
    return true;
}

// Short forms of CONTROL: their class and default style.
struct ShortForm {
    const char* keyword;
    const char* cls;
    uint32_t style;
    bool hasText;
};
const ShortForm kShortForms[] = {
    {"PUSHBUTTON", "Button", 0x00010000 /* WS_TABSTOP */, true},
    {"DEFPUSHBUTTON", "Button", 0x00010001 /* BS_DEFPUSHBUTTON | WS_TABSTOP */, true},
    {"AUTOCHECKBOX", "Button", 0x00010003 /* BS_AUTOCHECKBOX | WS_TABSTOP */, true},
    {"AUTORADIOBUTTON", "Button", 0x00000009 /* BS_AUTORADIOBUTTON */, true},
    {"GROUPBOX", "Button", 0x00000007 /* BS_GROUPBOX */, true},
    {"LTEXT", "Static", 0x00020000 /* SS_LEFT | WS_GROUP */, true},
    {"CTEXT", "Static", 0x00020001 /* SS_CENTER | WS_GROUP */, true},
    {"RTEXT", "Static", 0x00020002 /* SS_RIGHT | WS_GROUP */, true},
    {"EDITTEXT", "Edit", 0x00810080 /* ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP */, false},
    {"LISTBOX", "ListBox", 0x00810001 /* LBS_NOTIFY | WS_BORDER | WS_TABSTOP */, false},
    {"COMBOBOX", "ComboBox", 0x00010000 /* WS_TABSTOP */, false},
};

}  // namespace

bool Compiler::Fail(const std::string& where, int line, const std::string& why) {
    error_ = line > 0 ? where + ":" + std::to_string(line) + ": " + why : where + ": " + why;
    return false;
}

bool Compiler::Add(res::ResKey type, res::ResKey name, std::string data, const std::string& where, int line) {
    for (const res::NewResource& r : resources_)
        if (r.type.id == type.id && r.type.text == type.text && r.name.id == name.id && r.name.text == name.text)
            return Fail(where, line, "resource given twice");
    resources_.push_back(res::NewResource{std::move(type), std::move(name), std::move(data)});
    return true;
}

bool Compiler::AddFile(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) return Fail(path, 0, "cannot read the file: " + g_readError);
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tsv") == 0) return AddStrings(text, path);
    return AddScript(text, path, folder);
}

bool Compiler::AddStrings(const std::string& text, const std::string& name) {
    int lineNo = 0;
    for (const std::string& raw : Lines(text)) {
        ++lineNo;
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        long long id = 0;
        if (tab == std::string::npos || !Number(line.substr(0, tab), id) || id < 0 || id > 0xfffff)
            return Fail(name, lineNo, "expected: id, a tab, the text");
        // Escapes: \t \n \r \\ and \uXXXX.
        std::string utf8;
        const std::string body = line.substr(tab + 1);
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '\\') {
                utf8 += body[i];
                continue;
            }
            if (++i >= body.size()) return Fail(name, lineNo, "text ends in a backslash");
            switch (body[i]) {
            case 't': utf8 += '\t'; break;
            case 'n': utf8 += '\n'; break;
            case 'r': utf8 += '\r'; break;
            case '\\': utf8 += '\\'; break;
            case 'u': {
                long long cp = 0;
                if (i + 4 >= body.size() + 0 || !Number("0x" + body.substr(i + 1, 4), cp))
                    return Fail(name, lineNo, "\\u needs four hexadecimal digits");
                utf8 += text::ToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
                i += 4;
                break;
            }
            default: return Fail(name, lineNo, std::string("unknown escape \\") + body[i]);
            }
        }
        std::u16string wide = text::FromUtf8(utf8);
        if (wide.size() > 0xffff) return Fail(name, lineNo, "text longer than 65535 units");
        for (auto& [other, t] : strings_)
            if (other == static_cast<unsigned>(id)) return Fail(name, lineNo, "string id given twice");
        strings_.emplace_back(static_cast<unsigned>(id), std::move(wide));
    }
    return true;
}

bool Compiler::AddScript(const std::string& text, const std::string& name, const std::string& folder) {
    std::vector<std::string> lines = Lines(text);
    size_t i = 0;
    std::string why;
    auto fail = [&](size_t at, const std::string& reason) { return Fail(name, static_cast<int>(at + 1), reason); };
    // The indented lines under a statement.
    auto block = [&](size_t head) {
        std::vector<size_t> body;
        size_t j = head + 1;
        for (; j < lines.size(); ++j) {
            if (Blank(lines[j])) continue;
            if (Indent(lines[j]) == 0) break;
            body.push_back(j);
        }
        return std::make_pair(body, j);
    };
    auto readPath = [&](const std::string& rel, std::string& bytes) {
        std::string path = !rel.empty() && rel[0] == '/' ? rel : folder + "/" + rel;
        return ReadFile(path, bytes);
    };
    while (i < lines.size()) {
        std::vector<Token> t;
        if (!Tokenize(lines[i], t, why)) return fail(i, why);
        if (t.empty()) {
            ++i;
            continue;
        }
        if (Indent(lines[i]) != 0) return fail(i, "indented line outside a MENU or DIALOG");
        const std::string kw = t[0].kind == Token::Word ? t[0].value : "";
        long long id = 0;
        if (kw == "BITMAP" || kw == "ICON" || kw == "FILE") {
            // BITMAP id "path" | ICON id "path" | FILE TYPE id "path"
            size_t at = 1;
            res::ResKey type;
            if (kw == "FILE") {
                if (t.size() != 4 || t[1].kind != Token::Word) return fail(i, "expected: FILE TYPE id \"path\"");
                long long n = 0;
                if (Number(t[1].value, n)) {
                    if (n < 1 || n > 0xffff) return fail(i, "type number out of range");
                    type.id = static_cast<uint16_t>(n);
                } else {
                    if (t[1].value.size() > res::kMaxNameLength) return fail(i, "type name too long");
                    type.text = text::FromUtf8(t[1].value);
                }
                at = 2;
            } else {
                type.id = kw == "BITMAP" ? kBitmap : kGroupIcon;
            }
            if (t.size() != at + 2 || t[at].kind != Token::Word || !Number(t[at].value, id) || id < 1 || id > 0xffff ||
                t[at + 1].kind != Token::Text)
                return fail(i, "expected: " + kw + (kw == "FILE" ? " TYPE" : "") + " id \"path\"");
            std::string bytes;
            if (!readPath(t[at + 1].value, bytes))
                return fail(i, "cannot read " + t[at + 1].value + ": " + g_readError);
            if (!Add(type, res::ResKey{static_cast<uint16_t>(id), {}}, std::move(bytes), name, static_cast<int>(i + 1)))
                return false;
            ++i;
        } else if (kw == "STRINGTABLE") {
            if (t.size() != 2 || t[1].kind != Token::Text) return fail(i, "expected: STRINGTABLE \"file.tsv\"");
            std::string bytes;
            if (!readPath(t[1].value, bytes)) return fail(i, "cannot read " + t[1].value + ": " + g_readError);
            if (!AddStrings(bytes, t[1].value)) return false;
            ++i;
        } else if (kw == "MENU") {
            if (t.size() != 2 || !Number(t[1].value, id) || id < 1 || id > 0xffff) return fail(i, "expected: MENU id");
            auto blockLines = block(i);
            const std::vector<size_t>& body = blockLines.first;
            const size_t next = blockLines.second;
            if (body.empty()) return fail(i, "a MENU without items");
            // Items: POPUP "text" [, flags] | MENUITEM "text", id [, flags] | SEPARATOR.
            std::string out;
            PutU16(out, 0);  // version
            PutU16(out, 0);  // header size
            std::function<bool(size_t, size_t, int)> level = [&](size_t from, size_t to, int indent) -> bool {
                for (size_t k = from; k < to;) {
                    size_t ln = body[k];
                    if (Indent(lines[ln]) != indent) return fail(ln, "item indented unlike its siblings");
                    size_t end = k + 1;
                    while (end < to && Indent(lines[body[end]]) > indent) ++end;
                    bool last = end == to;
                    std::vector<Token> it;
                    if (!Tokenize(lines[ln], it, why)) return fail(ln, why);
                    const std::string item = it[0].kind == Token::Word ? it[0].value : "";
                    uint32_t flags = last ? 0x80 : 0;  // MF_END
                    auto args = Args(it, 1);
                    auto itemFlags = [&](size_t from2) -> bool {
                        for (size_t a = from2; a < args.size(); ++a) {
                            static const std::map<std::string, uint32_t> kFlags = {
                                {"GRAYED", 0x1},        {"INACTIVE", 0x2},   {"CHECKED", 0x8},
                                {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
                            if (args[a].size() != 1 || !kFlags.count(args[a][0].value)) return false;
                            flags |= kFlags.at(args[a][0].value);
                        }
                        return true;
                    };
                    std::string label;
                    if (item == "SEPARATOR" || (item == "MENUITEM" && it.size() == 2 && it[1].value == "SEPARATOR")) {
                        if (end != k + 1) return fail(ln, "a separator has no items");
                        PutU16(out, flags | 0x800);  // MF_SEPARATOR
                        PutU16(out, 0);
                        PutU16(out, 0);
                    } else if (item == "MENUITEM") {
                        long long cmd = 0;
                        if (args.size() < 2 || !TextArg(args[0], label) || !IntArg(args[1], 0, 0xffff, cmd) ||
                            !itemFlags(2))
                            return fail(ln, "expected: MENUITEM \"text\", id [, GRAYED|INACTIVE|CHECKED|...]");
                        if (end != k + 1) return fail(ln, "a MENUITEM has no items (use POPUP)");
                        PutU16(out, flags);
                        PutU16(out, static_cast<uint32_t>(cmd));
                        PutText(out, label);
                    } else if (item == "POPUP") {
                        if (args.empty() || !TextArg(args[0], label) || !itemFlags(1))
                            return fail(ln, "expected: POPUP \"text\" [, flags]");
                        if (end == k + 1) return fail(ln, "a POPUP without items");
                        PutU16(out, flags | 0x10);  // MF_POPUP
                        PutText(out, label);
                        if (!level(k + 1, end, Indent(lines[body[k + 1]]))) return false;
                    } else {
                        return fail(ln, "expected POPUP, MENUITEM or SEPARATOR");
                    }
                    k = end;
                }
                return true;
            };
            if (!level(0, body.size(), Indent(lines[body[0]]))) return false;
            if (!Add(res::ResKey{kMenu, {}}, res::ResKey{static_cast<uint16_t>(id), {}}, out, name,
                     static_cast<int>(i + 1)))
                return false;
            i = next;
        } else if (kw == "DIALOG" || kw == "DIALOGEX") {
            auto args = Args(t, 1);
            // DIALOG id x, y, cx, cy: the first part holds the id and x.
            long long x = 0, y = 0, cx = 0, cy = 0;
            if (args.size() != 4 || args[0].size() != 2 || !Number(args[0][0].value, id) || id < 1 || id > 0xffff ||
                !Number(args[0][1].value, x) || x < -32768 || x > 32767 || !IntArg(args[1], -32768, 32767, y) ||
                !IntArg(args[2], 0, 32767, cx) || !IntArg(args[3], 0, 32767, cy))
                return fail(i, "expected: DIALOG id x, y, cx, cy");
            auto blockLines = block(i);
            const std::vector<size_t>& body = blockLines.first;
            const size_t next = blockLines.second;
            uint32_t style = 0x80000000u | 0x00C00000u | 0x00080000u |
                             0x80u;  // WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
            uint32_t exStyle = 0;
            std::string caption, face, cls;
            long long point = 0, weight = 400, italic = 0, menu = 0;
            bool font = false;
            std::string items;
            int count = 0;
            std::vector<PlacedControl> placed;
            for (size_t ln : body) {
                std::vector<Token> it;
                if (!Tokenize(lines[ln], it, why)) return fail(ln, why);
                const std::string s = it[0].kind == Token::Word ? it[0].value : "";
                auto a = Args(it, 1);
                if (s == "STYLE") {
                    if (a.size() != 1 || !Expr(a[0], style, why)) return fail(ln, why.empty() ? "bad STYLE" : why);
                } else if (s == "EXSTYLE") {
                    if (a.size() != 1 || !Expr(a[0], exStyle, why)) return fail(ln, why.empty() ? "bad EXSTYLE" : why);
                } else if (s == "CAPTION") {
                    if (a.size() != 1 || !TextArg(a[0], caption)) return fail(ln, "expected: CAPTION \"text\"");
                } else if (s == "CLASS") {
                    if (a.size() != 1 || !TextArg(a[0], cls)) return fail(ln, "expected: CLASS \"name\"");
                } else if (s == "MENU") {
                    if (a.size() != 1 || !IntArg(a[0], 1, 0xffff, menu)) return fail(ln, "expected: MENU id");
                } else if (s == "FONT") {
                    if (a.size() < 2 || !IntArg(a[0], 1, 0xffff, point) || !TextArg(a[1], face) ||
                        (a.size() > 2 && !IntArg(a[2], 0, 1000, weight)) ||
                        (a.size() > 3 && !IntArg(a[3], 0, 1, italic)) || a.size() > 5)
                        return fail(ln, "expected: FONT points, \"face\" [, weight, italic]");
                    font = true;
                } else {
                    // CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
                    // or a short form: KEYWORD ["text",] id, x, y, cx, cy [, style [, exstyle]]
                    std::string text, ctlClass;
                    long long cid = 0, px = 0, py = 0, pcx = 0, pcy = 0;
                    uint32_t cstyle = 0, cex = 0, removed = 0;
                    size_t at = 0;
                    if (s == "CONTROL") {
                        if (a.size() < 8 || a.size() > 9 || !TextArg(a[0], text) || !IntArg(a[1], -1, 0xffff, cid) ||
                            !TextArg(a[2], ctlClass) || !Expr(a[3], cstyle, why, &removed))
                            return fail(ln,
                                        "expected: CONTROL \"text\", id, \"class\", style, x, y, cx, cy [, exstyle]");
                        at = 4;
                    } else {
                        const ShortForm* f = nullptr;
                        for (const ShortForm& sf : kShortForms)
                            if (s == sf.keyword) f = &sf;
                        if (!f) return fail(ln, "unknown statement " + (s.empty() ? it[0].value : s));
                        ctlClass = f->cls;
                        cstyle = f->style;
                        size_t need = f->hasText ? 6 : 5;
                        if (a.size() < need || a.size() > need + 2 || (f->hasText && !TextArg(a[0], text)) ||
                            !IntArg(a[f->hasText ? 1 : 0], -1, 0xffff, cid))
                            return fail(ln, std::string("expected: ") + f->keyword + (f->hasText ? " \"text\"," : "") +
                                                " id, x, y, cx, cy [, style [, exstyle]]");
                        at = f->hasText ? 2 : 1;
                        if (a.size() > need) {
                            uint32_t extra = 0;
                            if (!Expr(a[need], extra, why)) return fail(ln, why);
                            cstyle |= extra;
                        }
                    }
                    if (!IntArg(a[at], -32768, 32767, px) || !IntArg(a[at + 1], -32768, 32767, py) ||
                        !IntArg(a[at + 2], 0, 32767, pcx) || !IntArg(a[at + 3], 0, 32767, pcy))
                        return fail(ln, "bad control position or size");
                    size_t exAt = s == "CONTROL" ? 8 : (at + 4 + 1);
                    if (a.size() > exAt && !Expr(a[exAt], cex, why)) return fail(ln, why);
                    cstyle |= 0x40000000u;                                // WS_CHILD
                    if (!(removed & 0x10000000u)) cstyle |= 0x10000000u;  // WS_VISIBLE unless NOT WS_VISIBLE
                    placed.push_back({static_cast<unsigned>(cid), std::u16string(ctlClass.begin(), ctlClass.end()),
                                      cstyle, static_cast<int>(px), static_cast<int>(py), static_cast<int>(pcx),
                                      static_cast<int>(pcy), static_cast<int>(ln)});
                    Align4(items);
                    PutU32(items, 0);  // help id
                    PutU32(items, cex);
                    PutU32(items, cstyle);
                    PutU16(items, static_cast<uint32_t>(px));
                    PutU16(items, static_cast<uint32_t>(py));
                    PutU16(items, static_cast<uint32_t>(pcx));
                    PutU16(items, static_cast<uint32_t>(pcy));
                    PutU32(items, static_cast<uint32_t>(cid));
                    if (int atom = ClassAtom(ctlClass)) {
                        PutU16(items, 0xffff);
                        PutU16(items, static_cast<uint32_t>(atom));
                    } else {
                        PutText(items, ctlClass);
                    }
                    // A picture static names its picture by number, as an ordinal.
                    long long picture = 0;
                    const bool pictureStatic = ClassAtom(ctlClass) == 0x82 &&
                                               ((cstyle & 0x1F) == 0xE || (cstyle & 0x1F) == 0x3);
                    if (pictureStatic && Number(text, picture) && picture >= 1 && picture <= 0xffff) {
                        PutU16(items, 0xffff);
                        PutU16(items, static_cast<uint32_t>(picture));
                    } else {
                        PutText(items, text);
                    }
                    PutU16(items, 0);  // no creation data
                    if (++count > 0xffff) return fail(ln, "too many controls");
                }
            }
            size_t first = 0, second = 0;
            if (FirstOverlap(placed, first, second))
                return fail(static_cast<size_t>(placed[second].line), "controls " + std::to_string(placed[first].id) +
                                                                          " and " + std::to_string(placed[second].id) +
                                                                          " overlap");
            if (font) style |= 0x40;  // DS_SETFONT
            std::string out;
            PutU16(out, 1);       // version
            PutU16(out, 0xffff);  // the extended form's signature
            PutU32(out, 0);       // help id
            PutU32(out, exStyle);
            PutU32(out, style);
            PutU16(out, static_cast<uint32_t>(count));
            PutU16(out, static_cast<uint32_t>(x));
            PutU16(out, static_cast<uint32_t>(y));
            PutU16(out, static_cast<uint32_t>(cx));
            PutU16(out, static_cast<uint32_t>(cy));
            if (menu) {
                PutU16(out, 0xffff);
                PutU16(out, static_cast<uint32_t>(menu));
            } else {
                PutU16(out, 0);
            }
            if (cls.empty()) PutU16(out, 0);
            else PutText(out, cls);
            PutText(out, caption);
            if (font) {
                PutU16(out, static_cast<uint32_t>(point));
                PutU16(out, static_cast<uint32_t>(weight));
                out.push_back(static_cast<char>(italic));
                out.push_back(1);  // DEFAULT_CHARSET
                PutText(out, face);
            }
            if (!items.empty()) {
                Align4(out);
                // Items were aligned relative to their own start, which now starts aligned.
                out += items;
            }
            if (!Add(res::ResKey{kDialog, {}}, res::ResKey{static_cast<uint16_t>(id), {}}, out, name,
                     static_cast<int>(i + 1)))
                return false;
            i = next;
        } else {
            return fail(i, "unknown statement " + (kw.empty() ? t[0].value : kw));
        }
    }
    return true;
}

bool Compiler::Finish(std::string& bundle) {
    std::map<unsigned, std::u16string[16]> blocks;
    for (auto& [id, text] : strings_) {
        if (text.empty()) continue;  // an empty text is no text
        blocks[id / 16 + 1][id % 16] = text;
    }
    std::vector<res::NewResource> all = resources_;
    for (auto& [block, texts] : blocks) {
        if (block > 0xffff) return Fail("strings", 0, "string id too large");
        all.push_back(res::NewResource{res::ResKey{kString, {}}, res::ResKey{static_cast<uint16_t>(block), {}},
                                       res::MakeStringBlock(texts)});
    }
    bundle = res::WriteBundle(all);
    return true;
}

std::string ProgramSource(const std::string& bundle) {
    std::string out =
        "// Made by zuvo-rc: the program's own resources.\n"
        "#include \"platform/ui/Resources.h\"\n\n"
        "namespace {\n\nalignas(4) const unsigned char kResources[] = {";
    char buf[8];
    for (size_t i = 0; i < bundle.size(); ++i) {
        if (i % 16 == 0) out += "\n   ";
        std::snprintf(buf, sizeof buf, " %u,", static_cast<unsigned>(static_cast<uint8_t>(bundle[i])));
        out += buf;
    }
    out +=
        "\n};\n\n"
        "const bool kRegistered = zuvo::res::RegisterProgramResources(kResources, sizeof kResources);\n\n"
        "}  // namespace\n";
    return out;
}

}  // namespace zuvo::rc
