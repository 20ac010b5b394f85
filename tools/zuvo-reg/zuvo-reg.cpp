// zuvo-reg: prints and changes the registry of the machine root (ZUVO_ROOT),
// for people and for tests. The usage text below is its manual; README
// gives the same forms.
//
// Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "RootAccess.h"
#include "ToolArgs.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/MachineRoot.h"

namespace {

using zuvo::text::EqualsNoCase;
using zuvo::text::FromUtf8;
using zuvo::text::ToUtf8;

constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

constexpr const char* kUsage =
    "usage: zuvo-reg list   KEY                     subkeys and values of KEY\n"
    "       zuvo-reg get    KEY [VALUE]             one value's data (the default value without VALUE)\n"
    "       zuvo-reg set    KEY VALUE TYPE DATA...  creates KEY as needed and sets VALUE\n"
    "       zuvo-reg delete KEY [VALUE]             a value, or without VALUE the key and all below it\n"
    "\n"
    "KEY    HKLM\\..., HKCU\\... or HKCR\\... (or HKEY_LOCAL_MACHINE\\..., ...), '\\' between levels;\n"
    "       names are case-insensitive\n"
    "TYPE   (any case) REG_SZ, REG_EXPAND_SZ: one DATA, the text\n"
    "       REG_DWORD, REG_QWORD: one DATA, decimal digits or 0x and hex digits (no sign, no spaces)\n"
    "       REG_BINARY: hex bytes of two digits each, together or separated by ' ', ',' or ':'\n"
    "       REG_MULTI_SZ: one non-empty DATA per string\n"
    "\n"
    "list prints one line per entry: a subkey as NAME\\, a value as NAME<tab>TYPE<tab>DATA (the\n"
    "default value's name as (default)). In NAME and DATA a backslash is written \\\\, tab \\t,\n"
    "newline \\n, carriage return \\r, another control character \\xHH, and the strings of a\n"
    "REG_MULTI_SZ are separated by \\0. Numbers are decimal, REG_BINARY and other types hex bytes.\n"
    "get prints the data alone, unescaped (a REG_MULTI_SZ one string per line).\n"
    "\n"
    "The registry is the one of the machine root ZUVO_ROOT (else $XDG_STATE_HOME/zuvo, else\n"
    "~/.local/state/zuvo). Options: -h, --help this text; -- ends the options.\n"
    "Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.\n";

int BadUsage(const std::string& why) {
    std::fprintf(stderr, "zuvo-reg: %s\n(zuvo-reg --help shows the usage)\n", why.c_str());
    return kExitUsage;
}

const char* ErrorText(LONG err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_BAD_PATHNAME: return "not a valid key path";
    case ERROR_CANTWRITE: return "cannot be written";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_INVALID_HANDLE: return "invalid key handle";
    case ERROR_INVALID_PARAMETER: return "invalid name or data";
    case ERROR_KEY_DELETED: return "the key was deleted meanwhile";
    case ERROR_OUTOFMEMORY: return "out of memory";
    case ERROR_REGISTRY_CORRUPT: return "the registry database of the machine root is damaged";
    case ERROR_REGISTRY_IO_FAILED: return "the registry database of the machine root cannot be read or written";
    default: return "failed";
    }
}

// "zuvo-reg: <what>: <words> (error N)"; not found gives 1, anything else 3.
int Fail(const std::string& what, LONG err) {
    std::fprintf(stderr, "zuvo-reg: %s: %s (error %d)\n", what.c_str(), ErrorText(err), static_cast<int>(err));
    return err == ERROR_FILE_NOT_FOUND ? kExitNotFound : kExitFailed;
}

std::string ValueLabel(const std::string& key, const std::string& value) {
    return "value " + (value.empty() ? std::string("(default)") : "\"" + value + "\"") + " of " + key;
}

bool SplitKey(const std::string& arg, HKEY& hive, std::u16string& sub) {
    std::u16string key = FromUtf8(arg);
    size_t cut = key.find(u'\\');
    std::u16string head = key.substr(0, cut);
    sub = cut == std::u16string::npos ? u"" : key.substr(cut + 1);
    if (EqualsNoCase(head, u"HKLM") || EqualsNoCase(head, u"HKEY_LOCAL_MACHINE")) hive = HKEY_LOCAL_MACHINE;
    else if (EqualsNoCase(head, u"HKCU") || EqualsNoCase(head, u"HKEY_CURRENT_USER")) hive = HKEY_CURRENT_USER;
    else if (EqualsNoCase(head, u"HKCR") || EqualsNoCase(head, u"HKEY_CLASSES_ROOT")) hive = HKEY_CLASSES_ROOT;
    else return false;
    return true;
}

struct TypeEntry {
    DWORD type;
    const char* name;
};
constexpr TypeEntry kTypes[] = {
    {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"},
    {REG_QWORD, "REG_QWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},   {REG_NONE, "REG_NONE"},
};

const char* TypeName(DWORD type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t.name;
    return "REG_UNKNOWN";
}

std::u16string WideOf(const std::vector<BYTE>& data) {
    std::u16string w;
    for (size_t i = 0; i + 1 < data.size(); i += 2) w += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return w;
}

// The strings of a REG_MULTI_SZ, up to the empty string that ends the list.
std::vector<std::string> MultiStrings(const std::vector<BYTE>& data) {
    std::u16string w = WideOf(data);
    std::vector<std::string> out;
    size_t i = 0;
    while (i < w.size() && w[i]) {
        size_t z = w.find(u'\0', i);
        if (z == w.npos) z = w.size();
        out.push_back(ToUtf8(w.substr(i, z - i)));
        i = z + 1;
    }
    return out;
}

// Control characters and the backslash as escapes, so that one entry is one
// line and its fields split at tabs.
std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// The data as text: strings as UTF-8, numbers in decimal, anything else as
// hex bytes. A REG_MULTI_SZ's strings are joined by separator.
std::string Render(DWORD type, const std::vector<BYTE>& data, bool escaped) {
    auto text = [&](const std::string& s) { return escaped ? Escape(s) : s; };
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string w = WideOf(data);
        if (size_t z = w.find(u'\0'); z != w.npos) w.resize(z);
        return text(ToUtf8(w));
    }
    if (type == REG_MULTI_SZ) {
        std::string out;
        bool first = true;
        for (const auto& s : MultiStrings(data)) {
            if (!first) out += escaped ? "\\0" : "\n";
            out += text(s);
            first = false;
        }
        return out;
    }
    if (type == REG_DWORD && data.size() == 4) {
        uint32_t v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        return std::to_string(v);
    }
    if (type == REG_QWORD && data.size() == 8) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | data[static_cast<size_t>(i)];
        return std::to_string(v);
    }
    std::string out;
    char hex[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", data[i]);
        out += hex;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal digits, or "0x" (or "0X") and hex digits; nothing else, not even a
// sign or a space. Leading zeros of a decimal number do not make it octal.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& out) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned base = hex ? 16 : 10;
    size_t i = hex ? 2 : 0;
    if (i >= text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        int d = HexDigit(text[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base) return false;
        if (v > (max - static_cast<uint64_t>(d)) / base) return false;
        v = v * base + static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

// Hex bytes of two digits each, written together or separated by ' ', ','
// or ':'; a byte never straddles a separator.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == ',' || c == ':') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<BYTE>(hi << 4 | lo));
        i += 2;
    }
    return true;
}

// The value's type and bytes from TYPE and DATA...; an empty result is
// success, anything else says which argument is wrong.
std::string Encode(const std::string& typeText, const std::vector<std::string>& data, DWORD& type,
                   std::vector<BYTE>& bytes) {
    const TypeEntry* entry = nullptr;
    for (const auto& t : kTypes)
        if (t.type != REG_NONE && EqualsNoCase(FromUtf8(typeText), FromUtf8(t.name))) entry = &t;
    if (!entry)
        return "TYPE '" + typeText +
               "' is not one of REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, "
               "REG_BINARY, REG_MULTI_SZ";
    type = entry->type;
    std::string typeName = entry->name;
    auto putWide = [&](const std::u16string& w) {
        for (char16_t c : w) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    };
    if (type != REG_MULTI_SZ && type != REG_BINARY && data.size() != 1)
        return typeName + " takes one DATA, " + std::to_string(data.size()) + " given";
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: putWide(FromUtf8(data[0])); return {};
    case REG_MULTI_SZ:
        for (size_t i = 0; i < data.size(); ++i) {
            // An empty string would end the list there.
            if (data[i].empty()) return "DATA " + std::to_string(i + 1) + " of a REG_MULTI_SZ is empty";
            putWide(FromUtf8(data[i]));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return {};
    case REG_DWORD:
    case REG_QWORD: {
        bool q = type == REG_QWORD;
        uint64_t v;
        if (!ParseNumber(data[0], q ? UINT64_MAX : UINT32_MAX, v))
            return "DATA '" + data[0] + "' is not a " + typeName + " (decimal or 0x hex, at most " +
                   (q ? "0xffffffffffffffff" : "0xffffffff") + ")";
        for (int i = 0; i < (q ? 8 : 4); ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return {};
    }
    default:
        for (const auto& d : data)
            if (!ParseHexBytes(d, bytes)) return "DATA '" + d + "' is not hex bytes (two hex digits each)";
        return {};
    }
}

int List(HKEY key, const std::string& label) {
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        LONG err = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err != ERROR_SUCCESS) return Fail("list " + label, err);
        std::printf("%s\\\n", Escape(ToUtf8(std::u16string(name, chars))).c_str());
    }
    DWORD maxName = 0, maxData = 0;
    LONG err = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                                nullptr, nullptr);
    if (err != ERROR_SUCCESS) return Fail("list " + label, err);
    for (DWORD i = 0;; ++i) {
        std::vector<WCHAR> name(maxName + 1);
        std::vector<BYTE> data(maxData);
        DWORD chars = maxName + 1, size = maxData, type = 0;
        err = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &size);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err != ERROR_SUCCESS) return Fail("list " + label, err);
        data.resize(size);
        std::string n = ToUtf8(std::u16string(name.data(), chars));
        std::printf("%s\t%s\t%s\n", n.empty() ? "(default)" : Escape(n).c_str(), TypeName(type),
                    Render(type, data, true).c_str());
    }
    return 0;
}

int Get(HKEY key, const std::u16string& name, const std::string& label) {
    DWORD type = 0, size = 0;
    LONG err = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (err != ERROR_SUCCESS) return Fail(label, err);
    std::vector<BYTE> data(size);
    err = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (err != ERROR_SUCCESS) return Fail(label, err);
    data.resize(size);
    std::printf("%s\n", Render(type, data, false).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-reg");
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv);
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.error.empty()) return BadUsage(args.error);
    const auto& ops = args.operands;
    if (ops.empty()) return BadUsage("no command given (list, get, set or delete)");
    const std::string& verb = ops[0];
    size_t n = ops.size();
    bool shapeOk = (verb == "list" && n == 2) || (verb == "get" && (n == 2 || n == 3)) || (verb == "set" && n >= 5) ||
                   (verb == "delete" && (n == 2 || n == 3));
    if (verb != "list" && verb != "get" && verb != "set" && verb != "delete")
        return BadUsage("unknown command '" + verb + "' (list, get, set or delete)");
    if (!shapeOk) return BadUsage("wrong number of arguments for " + verb);

    const std::string& keyText = ops[1];
    HKEY hive;
    std::u16string sub;
    if (!SplitKey(keyText, hive, sub)) return BadUsage("KEY '" + keyText + "' does not begin with HKLM, HKCU or HKCR");
    // A user outside the root's owner and group reads nothing of it: every
    // key would read as not found.
    if (!zuvo::tools::RootReadable("zuvo-reg", "access denied (error 5)")) return 3;
    std::string valueText = n > 2 ? ops[2] : "";
    std::u16string value = FromUtf8(valueText);
    std::string keyLabel = "key " + keyText;
    HKEY key = nullptr;
    LONG err;
    int rc;
    if (verb == "list") {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS) return Fail(keyLabel, err);
        rc = List(key, keyLabel);
    } else if (verb == "get") {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS) return Fail(keyLabel, err);
        rc = Get(key, value, ValueLabel(keyText, valueText));
    } else if (verb == "set") {
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
        std::string why = Encode(ops[3], std::vector<std::string>(ops.begin() + 4, ops.end()), type, bytes);
        if (!why.empty()) return BadUsage(why);
        if ((err = RegCreateKeyExW(hive, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) !=
            ERROR_SUCCESS)
            return Fail(keyLabel, err);
        err = RegSetValueExW(key, value.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
        rc = err == ERROR_SUCCESS ? 0 : Fail(ValueLabel(keyText, valueText), err);
    } else if (n == 3) {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_WRITE, &key)) != ERROR_SUCCESS) return Fail(keyLabel, err);
        err = RegDeleteValueW(key, value.c_str());
        rc = err == ERROR_SUCCESS ? 0 : Fail(ValueLabel(keyText, valueText), err);
    } else {
        err = zuvo::registry::DeleteKeyTree(hive, sub.c_str());
        rc = err == ERROR_SUCCESS ? 0 : Fail(keyLabel, err);
    }
    if (key) RegCloseKey(key);
    return rc;
}
