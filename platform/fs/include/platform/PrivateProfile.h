// Ini files ("private profiles") with Windows' rules: sections in brackets
// and key=value lines; section and key names compared without regard to
// ASCII case, the first occurrence winning; blanks around names and values
// and one pair of enclosing quotes around a value are dropped. The file is
// read again at every call (no cache). A file without a UTF-16 byte-order
// mark holds 8-bit text; a write that needs a character above 255 turns it
// into UTF-16LE with a mark, so nothing is lost. Writes rewrite the file
// atomically and are serialised between processes. A file name without a
// folder lies in the Windows folder.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/WinTypes.h"

// Copies the value (or the default, trailing blanks removed) into buf, cut to
// size-1 characters, and returns the characters stored. A null section lists
// the section names, a null key the section's keys: each name terminated,
// the list ended by one more terminator (size-2 when the list was cut).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buf, DWORD size,
                               LPCWSTR file);
// The value's leading decimal digits as a number (0 when it starts with none
// or is negative); the default when the key is absent or its value empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
// Sets the key (a null value deletes it, a null key the whole section). The
// file is created when missing; its folder must exist.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

namespace zuvo::fs {
// An ini file's content parsed once and read by the rules of the functions
// above (the first section of a name and the first key of a name in it,
// ASCII case ignored, blanks and one pair of enclosing quotes dropped), for
// a reader that takes many values from one file, or whose content is in
// memory only (a decrypted file that must never lie on disk in the clear).
// Each lookup costs the same whatever the file's size.
class ProfileContent {
public:
    ProfileContent() = default;
    // The bytes of an ini file: 8-bit text, or UTF-16LE after its mark.
    explicit ProfileContent(std::string_view bytes);
    // Reads the file once (a bare name lies in the Windows folder); false,
    // with the last error set, when it cannot be read.
    static bool Read(LPCWSTR file, ProfileContent& content);
    // The whole value; false when the section or the key is absent.
    bool Value(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    // The value as GetPrivateProfileIntW reads it; the default when the key
    // is absent or its value empty.
    UINT Int(std::u16string_view section, std::u16string_view key, INT defaultValue) const;

private:
    // Keyed by section and key name, trimmed and folded.
    std::unordered_map<std::u16string, std::u16string> m_values;
};

// A value of an ini file named by its host path; false when absent.
bool ReadProfileValue(const std::string& hostPath, std::u16string_view section, std::u16string_view key,
                      std::u16string& value);
}  // namespace zuvo::fs
