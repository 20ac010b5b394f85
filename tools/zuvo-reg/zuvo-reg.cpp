// zuvo-reg: prints and changes the registry of the machine root (ZUVO_ROOT),
// for people and for tests.
//
//   zuvo-reg list   KEY                      subkeys ("name\") and values
//   zuvo-reg get    KEY [VALUE]              one value's data (default value without VALUE)
//   zuvo-reg set    KEY VALUE TYPE DATA...   TYPE: REG_SZ REG_EXPAND_SZ REG_DWORD REG_QWORD
//                                            REG_BINARY (hex bytes) REG_MULTI_SZ (one DATA per string)
//   zuvo-reg delete KEY [VALUE]              a value, or without VALUE the key and all below it
//
// KEY begins with HKLM, HKCU or HKCR (or their long names) and uses '\'
// between levels. Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

using zuvo::text::EqualsNoCase;
using zuvo::text::FromUtf8;
using zuvo::text::ToUtf8;

int Usage() {
    std::fputs(
        "usage: zuvo-reg list KEY\n"
        "       zuvo-reg get KEY [VALUE]\n"
        "       zuvo-reg set KEY VALUE TYPE DATA...\n"
        "       zuvo-reg delete KEY [VALUE]\n"
        "KEY: HKLM\\..., HKCU\\... or HKCR\\...; TYPE: REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD,\n"
        "REG_BINARY (hex bytes), REG_MULTI_SZ (one DATA per string)\n",
        stderr);
    return 2;
}

int Fail(const char* what, LONG err) {
    std::fprintf(stderr, "zuvo-reg: %s: error %d\n", what, static_cast<int>(err));
    return err == ERROR_FILE_NOT_FOUND ? 1 : 3;
}

bool SplitKey(const char* arg, HKEY& hive, std::u16string& sub) {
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

const char* TypeName(DWORD type) {
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_QWORD: return "REG_QWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_NONE: return "REG_NONE";
    default: return "REG_UNKNOWN";
    }
}

// The data as text: strings as UTF-8 (MULTI_SZ: one line each), numbers in
// decimal, anything else as hex bytes.
std::string Render(DWORD type, const std::vector<BYTE>& data) {
    auto wide = [&](size_t bytes) {
        std::u16string w;
        for (size_t i = 0; i + 1 < bytes; i += 2) w += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        return w;
    };
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string w = wide(data.size());
        if (size_t z = w.find(u'\0'); z != w.npos) w.resize(z);
        return ToUtf8(w);
    }
    if (type == REG_MULTI_SZ) {
        std::u16string w = wide(data.size());
        std::string out;
        size_t i = 0;
        while (i < w.size() && w[i]) {
            size_t z = w.find(u'\0', i);
            if (z == w.npos) z = w.size();
            if (!out.empty()) out += '\n';
            out += ToUtf8(w.substr(i, z - i));
            i = z + 1;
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

bool ParseNumber(const char* text, uint64_t max, uint64_t& out) {
    if (!*text || *text == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno || *end || v > max) return false;
    out = v;
    return true;
}

bool Encode(const char* typeText, char** data, int count, DWORD& type, std::vector<BYTE>& bytes) {
    std::string t = typeText;
    auto putWide = [&](const std::u16string& w) {
        for (char16_t c : w) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    };
    if (t == "REG_SZ" || t == "REG_EXPAND_SZ") {
        if (count != 1) return false;
        type = t == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        putWide(FromUtf8(data[0]));
        return true;
    }
    if (t == "REG_MULTI_SZ") {
        type = REG_MULTI_SZ;
        for (int i = 0; i < count; ++i) {
            if (!*data[i]) return false;  // an empty string would end the list
            putWide(FromUtf8(data[i]));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return true;
    }
    if (t == "REG_DWORD" || t == "REG_QWORD") {
        bool q = t == "REG_QWORD";
        uint64_t v;
        if (count != 1 || !ParseNumber(data[0], q ? UINT64_MAX : UINT32_MAX, v)) return false;
        type = q ? REG_QWORD : REG_DWORD;
        for (int i = 0; i < (q ? 8 : 4); ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return true;
    }
    if (t == "REG_BINARY") {
        type = REG_BINARY;
        std::string hex;
        for (int i = 0; i < count; ++i) hex += data[i];
        std::string digits;
        for (char c : hex)
            if (c != ' ' && c != ',' && c != ':') digits += c;
        if (digits.size() % 2) return false;
        for (size_t i = 0; i < digits.size(); i += 2) {
            char pair[3] = {digits[i], digits[i + 1], 0};
            char* end;
            long v = std::strtol(pair, &end, 16);
            if (*end) return false;
            bytes.push_back(static_cast<BYTE>(v));
        }
        return true;
    }
    return false;
}

int List(HKEY key) {
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        LONG err = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err != ERROR_SUCCESS) return Fail("list", err);
        std::printf("%s\\\n", ToUtf8(name).c_str());
    }
    DWORD maxName = 0, maxData = 0;
    LONG err = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                                nullptr, nullptr);
    if (err != ERROR_SUCCESS) return Fail("list", err);
    for (DWORD i = 0;; ++i) {
        std::vector<WCHAR> name(maxName + 1);
        std::vector<BYTE> data(maxData);
        DWORD chars = maxName + 1, size = maxData, type = 0;
        err = RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &size);
        if (err == ERROR_NO_MORE_ITEMS) break;
        if (err != ERROR_SUCCESS) return Fail("list", err);
        data.resize(size);
        std::string n = ToUtf8(std::u16string(name.data(), chars));
        std::printf("%s\t%s\t%s\n", n.empty() ? "(default)" : n.c_str(), TypeName(type), Render(type, data).c_str());
    }
    return 0;
}

int Get(HKEY key, const std::u16string& name) {
    DWORD type = 0, size = 0;
    LONG err = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (err != ERROR_SUCCESS) return Fail("get", err);
    std::vector<BYTE> data(size);
    err = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    if (err != ERROR_SUCCESS) return Fail("get", err);
    data.resize(size);
    std::printf("%s\n", Render(type, data).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string verb = argv[1];
    HKEY hive;
    std::u16string sub;
    if (!SplitKey(argv[2], hive, sub)) return Usage();
    std::u16string value = argc > 3 ? FromUtf8(argv[3]) : u"";
    HKEY key = nullptr;
    LONG err;
    int rc;
    if (verb == "list" && argc == 3) {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS) return Fail("open", err);
        rc = List(key);
    } else if (verb == "get" && argc <= 4) {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS) return Fail("open", err);
        rc = Get(key, value);
    } else if (verb == "set" && argc >= 6) {
        DWORD type;
        std::vector<BYTE> bytes;
        if (!Encode(argv[4], argv + 5, argc - 5, type, bytes)) return Usage();
        if ((err = RegCreateKeyExW(hive, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) != ERROR_SUCCESS)
            return Fail("create", err);
        err = RegSetValueExW(key, value.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
        rc = err == ERROR_SUCCESS ? 0 : Fail("set", err);
    } else if (verb == "delete" && argc == 4) {
        if ((err = RegOpenKeyExW(hive, sub.c_str(), 0, KEY_WRITE, &key)) != ERROR_SUCCESS) return Fail("open", err);
        err = RegDeleteValueW(key, value.c_str());
        rc = err == ERROR_SUCCESS ? 0 : Fail("delete", err);
    } else if (verb == "delete" && argc == 3) {
        err = zuvo::registry::DeleteKeyTree(hive, sub.c_str());
        rc = err == ERROR_SUCCESS ? 0 : Fail("delete", err);
    } else {
        return Usage();
    }
    if (key) RegCloseKey(key);
    return rc;
}
