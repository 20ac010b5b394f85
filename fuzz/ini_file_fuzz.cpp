// Ini files of the data folder and the Windows folder are read by the
// product's "private profile" reader, and may be damaged or written by
// someone else: every section, key and value must be read within the file's
// bytes (8-bit text, or UTF-16LE after its mark), whatever its lines hold.
// The input is the file; it is read as a file by the functions the product
// calls and as content in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PrivateProfile.h"
#include "support/FuzzRoot.h"

namespace {

std::u16string g_file;

// The names of a listing (each terminated, the list ended by one more).
void ReadListing(LPCWSTR section, WCHAR* buffer, DWORD size) {
    GetPrivateProfileStringW(section, nullptr, u"", buffer, size, g_file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = zuvo::fuzz::FuzzRoot::Wide("fuzz.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::fuzz::FuzzRoot::WriteFile("fuzz.ini", data, size);
    WCHAR sections[512];
    ReadListing(nullptr, sections, 512);
    // The first section's keys and each key's value, as a reader that walks
    // a file does; small buffers cut the texts.
    WCHAR keys[256];
    ReadListing(sections, keys, 256);
    for (const WCHAR* key = keys; *key; key += std::char_traits<char16_t>::length(key) + 1) {
        WCHAR value[64];
        GetPrivateProfileStringW(sections, key, u"default", value, 64, g_file.c_str());
        GetPrivateProfileIntW(sections, key, 7, g_file.c_str());
    }
    const zuvo::fs::ProfileContent content(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string value;
    content.Value(sections, keys, value);
    content.Int(u"Tray", u"DisableWinIcons", 1);
    return 0;
}
