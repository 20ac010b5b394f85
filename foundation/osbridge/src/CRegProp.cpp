/*
 * Reads and writes single registry values under one root, the machine's or the current user's,
 * chosen at construction. Each call opens its key, does its work and closes it again, so no key
 * stays open between calls. Reads and writes both go through OpenForUse, so even a read creates a
 * missing key where the process may; KeyExists and Delete open the key directly and create
 * nothing. Failed writes are not reported.
 */
#include "CRegProp.h"

#include "platform/Registry.h"
#include "platform/Text.h"

IProperty::~IProperty() = default;

namespace {

// Opens (creating when missing) a key for reading and writing. Where the
// process may not write the registry, the key is opened for reading only,
// so that reads still work; the writes then fail as they would anyway.
HKEY OpenForUse(HKEY root, const WCHAR* keyPath) {
    HKEY key = nullptr;
    LONG err = RegCreateKeyExW(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                               nullptr);
    // Only a refused access is tried again. This second call creates nothing, so a key that is
    // missing as well gives null.
    if (err == ERROR_ACCESS_DENIED) err = RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key);
    return err == ERROR_SUCCESS ? key : nullptr;
}

void SetString(HKEY key, const WCHAR* name, const WCHAR* text) {
    // The terminator is stored too, as ReadS accepts only terminated texts: "abc" is written as 4
    // characters, 8 bytes.
    size_t chars = zuvo::text::WLen(text) + 1;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(chars * sizeof(WCHAR)));
}

}  // namespace

// Both roots are predefined handles, which need no closing.
CRegProp::CRegProp(bool machine) : m_root(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER) {}
CRegProp::~CRegProp() = default;

// A usable text is returned in buffer. Otherwise the result is false and defaultText, if given,
// may be stored in the registry; it is not copied to buffer, so only a later read returns it.
bool CRegProp::ReadS(const WCHAR* keyPath, const WCHAR* name, WCHAR* buffer, DWORD bufferChars,
                     const WCHAR* defaultText) {
    if (!keyPath || !*keyPath || !buffer) return false;
    HKEY key = OpenForUse(m_root, keyPath);
    if (!key) return false;
    DWORD type = REG_NONE;
    // Doubling 0x80000000 or more would wrap around in 32 bits, so such sizes are held to the
    // largest even byte count.
    DWORD bytes = bufferChars > 0x7FFFFFFFu ? 0xFFFFFFFEu : bufferChars * static_cast<DWORD>(sizeof(WCHAR));
    LONG err = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    bool isString = type == REG_SZ || type == REG_EXPAND_SZ;
    bool ok = false;
    bool replace = false;  // absent, not a string or not terminated
    if (err == ERROR_SUCCESS && isString && bytes % 2 == 0) {
        if (bytes == 0) {
            if (bufferChars > 0) {
                buffer[0] = 0;
                ok = true;
            }
        } else {
            // The registry does not ensure a terminator, so the last character is checked: "ab"
            // stored in 6 bytes must have a zero at index 2.
            ok = buffer[bytes / 2 - 1] == 0;
        }
        replace = !ok && bufferChars > 0;
    } else if (err == ERROR_MORE_DATA) {
        // Too long for the caller's buffer: a stored string is kept as it is.
        replace = !isString;
    } else {
        // Other errors say nothing about the stored value, so it is left alone.
        replace = err == ERROR_FILE_NOT_FOUND || (err == ERROR_SUCCESS);
    }
    if (!ok && replace && defaultText) SetString(key, name, defaultText);
    RegCloseKey(key);
    return ok;
}

// Returns 0 on every failure, even when the default has just been stored, so a caller cannot tell
// a missing value from a stored 0.
DWORD CRegProp::ReadD(const WCHAR* keyPath, const WCHAR* name, const DWORD* defaultValue) {
    if (!keyPath || !*keyPath) return 0;
    HKEY key = OpenForUse(m_root, keyPath);
    if (!key) return 0;
    DWORD result = 0;
    DWORD type = REG_NONE;
    DWORD bytes = sizeof result;
    LONG err = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&result), &bytes);
    if (err != ERROR_SUCCESS || type != REG_DWORD) {
        // A value of another type reads as 0, as an absent one does.
        result = 0;
        if (defaultValue)
            RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(defaultValue), sizeof(DWORD));
    }
    RegCloseKey(key);
    return result;
}

// The type is not checked. A 4-byte value fills the low half of the zeroed result, so a stored
// DWORD 5 reads as 5; a value over 8 bytes gives 0.
UINT64 CRegProp::ReadD64(const WCHAR* keyPath, const WCHAR* name) {
    if (!keyPath) return 0;
    HKEY key = OpenForUse(m_root, keyPath);
    if (!key) return 0;
    UINT64 result = 0;
    DWORD bytes = sizeof result;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&result), &bytes) != ERROR_SUCCESS)
        result = 0;
    RegCloseKey(key);
    return result;
}

void CRegProp::Write(const WCHAR* keyPath, const WCHAR* name, const WCHAR* text) {
    if (!keyPath || !text) return;
    if (HKEY key = OpenForUse(m_root, keyPath)) {
        SetString(key, name, text);
        RegCloseKey(key);
    }
}

void CRegProp::Write(const WCHAR* keyPath, const WCHAR* name, UINT64 value) {
    if (!keyPath) return;
    if (HKEY key = OpenForUse(m_root, keyPath)) {
        RegSetValueExW(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

// The argument's type picks the stored type. It matters to the reader: ReadD takes only REG_DWORD,
// so a number written through the UINT64 overload reads there as 0.
void CRegProp::Write(const WCHAR* keyPath, const WCHAR* name, DWORD value) {
    if (!keyPath) return;
    if (HKEY key = OpenForUse(m_root, keyPath)) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

bool CRegProp::KeyExists(const WCHAR* keyPath) {
    if (!keyPath) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Removes one value; the key itself stays.
void CRegProp::Delete(const WCHAR* keyPath, const WCHAR* name) {
    if (!keyPath) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, keyPath, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}
