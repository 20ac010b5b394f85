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
// A value of an ini file named by its host path; false when absent.
bool ReadProfileValue(const std::string& hostPath, std::u16string_view section, std::u16string_view key,
                      std::u16string& value);
}  // namespace zuvo::fs
