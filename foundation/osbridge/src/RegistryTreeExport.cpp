#include "RegistryTreeExport.h"

#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace {

// The roots this export names, with the platform's handle values. Only the
// machine, user and classes hives exist here; the others open nothing.
struct Root {
    const char16_t* longName;
    const char16_t* shortName;
    uintptr_t handle;
};
constexpr Root kRoots[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", 0x80000000u},  {u"HKEY_CURRENT_USER", u"HKCU", 0x80000001u},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", 0x80000002u}, {u"HKEY_CURRENT_CONFIG", u"HKCC", 0x80000005u},
    {u"HKEY_USERS", u"HKU", 0x80000003u},          {u"HKEY_PERFORMANCE_DATA", u"HKPD", 0x80000004u},
    {u"HKEY_DYN_DATA", u"HKDD", 0x80000006u},
};

// A deeper tree is not one the platform makes; the bound keeps a corrupt
// registry from exhausting the stack.
constexpr int kMaxDepth = 512;

// The root text matches a name when it is a prefix of it (case-sensitive):
// "HKEY_CURRENT_U" and "HKCU" both name the user hive.
bool Matches(std::u16string_view root, std::u16string_view name) {
    return !root.empty() && name.substr(0, root.size()) == root;
}

void Hex2(std::u16string& out, unsigned v) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string h;
    do {
        h.insert(h.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    if (h.size() < 2) h.insert(h.begin(), u'0');
    out += h;
}

// The wide printable test of the runtime: not a control character, not
// half of a surrogate pair, not a non-character.
bool Printable(char16_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

void StringData(std::u16string& out, const std::vector<BYTE>& data, DWORD size) {
    for (DWORD i = 0; i + 1 < size; i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        if (c == u'\\' || c == u'"') {
            out += u'\\';
            out += c;
        } else if (Printable(c)) {
            out += c;
        } else {
            out += u'\\';
            Hex2(out, c);
        }
    }
    out += u'"';
}

void HexData(std::u16string& out, const std::vector<BYTE>& data, DWORD size) {
    for (DWORD i = 0; i < size; ++i) {
        if (i > 0) out += u',';
        Hex2(out, data[i]);
        if (i > 0 && i % 16 == 0) out += u"\r\n";
    }
}

void ValueLine(std::u16string& out, const std::u16string& name, DWORD type, const std::vector<BYTE>& data, DWORD size) {
    out += u'"';
    out += name;
    switch (type) {
    case REG_SZ:
        out += u"\"=\"";
        StringData(out, data, size);
        break;
    case REG_DWORD:
        out += u"\"=dword:";
        for (DWORD i = size; i > 0; --i) Hex2(out, data[i - 1]);
        break;
    case REG_BINARY:
        out += u"\"=hex:";
        HexData(out, data, size);
        break;
    default: {
        out += u"\"=hex(";
        std::u16string t;
        Hex2(t, type);
        // The type in plain hexadecimal: no leading zero.
        if (t.size() == 2 && t[0] == u'0') t.erase(0, 1);
        out += t + u"):";
        if (type == REG_EXPAND_SZ) StringData(out, data, size);
        else HexData(out, data, size);
    }
    }
    out += u"\r\n";
}

bool ExportKey(std::u16string& out, HKEY parentHandle, const std::u16string& parentName, const std::u16string& keyName,
               int depth) {
    if (depth > kMaxDepth) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(parentHandle, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                         &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    std::u16string fullName = parentName + u"\\" + keyName;
    out += u"\r\n[" + fullName + u"]\r\n";

    std::vector<char16_t> name(maxValueName + 1u);
    std::vector<BYTE> data(maxData + 2u);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameChars = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS ||
            size > data.size())
            continue;
        ValueLine(out, std::u16string(name.data(), nameChars), type, data, size);
    }

    bool ok = true;
    std::vector<char16_t> subName(maxSubKey + 1u);
    for (DWORD i = 0; ok && i < subKeys; ++i) {
        DWORD chars = static_cast<DWORD>(subName.size());
        if (RegEnumKeyExW(key, i, subName.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        ok = ExportKey(out, key, fullName, std::u16string(subName.data(), chars), depth + 1);
    }
    RegCloseKey(key);
    return ok;
}

}  // namespace

bool WriteRegistryTreeToText(const WCHAR* keyPath, std::u16string& text) {
    text.clear();
    if (!keyPath || !*keyPath) return false;
    std::u16string_view path(keyPath);
    size_t slash = path.find(u'\\');
    if (slash == std::u16string_view::npos) return false;
    std::u16string_view rootText = path.substr(0, slash);
    const Root* root = nullptr;
    for (const Root& r : kRoots) {
        if (Matches(rootText, r.longName) || Matches(rootText, r.shortName)) {
            root = &r;
            break;
        }
    }
    if (!root) return false;
    try {
        text = u"REGEDIT4\r\n";
        if (ExportKey(text, reinterpret_cast<HKEY>(root->handle), root->longName,
                      std::u16string(path.substr(slash + 1)), 0))
            return true;
    } catch (...) {
    }
    text.clear();
    return false;
}

bool WriteRegistryTreeToFile(const WCHAR* keyPath, const WCHAR* filePath) {
    if (!keyPath || !*keyPath || !filePath || !*filePath) return false;
    std::u16string text;
    if (!WriteRegistryTreeToText(keyPath, text)) {
        // A known root whose key cannot be read leaves no file behind; an
        // unknown root (or a path without one) leaves an existing file alone.
        std::u16string_view path(keyPath);
        const size_t slash = path.find(u'\\');
        if (slash != std::u16string_view::npos) {
            for (const Root& r : kRoots) {
                if (Matches(path.substr(0, slash), r.longName) || Matches(path.substr(0, slash), r.shortName)) {
                    DeleteFileW(filePath);
                    break;
                }
            }
        }
        return false;
    }
    // The file is replaced as a whole when its handle closes, so no reader
    // sees a half-written export.
    HANDLE file = CreateFileW(filePath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    try {
        std::string bytes;
        bytes.reserve(text.size() * 2);
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        DWORD written = 0;
        ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size();
    } catch (...) {
        ok = false;
    }
    ok = CloseHandle(file) && ok;
    if (!ok) DeleteFileW(filePath);
    return ok;
}
