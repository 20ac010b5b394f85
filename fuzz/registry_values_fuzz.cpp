// Registry values are read back from a database on disk that another
// process, a crash or a person may have left in any state: a value whose
// type and data disagree (a DWORD of two bytes, a string of an odd length
// or without its terminator, a multi-string without its end), a name that
// is not what the key's folding expects, many values under one key. Every
// reader (the registry calls with buffers of every size, the product's
// property readers and the registry export) must return an error or a
// result that fits its buffer, never read or write out of bounds.
//
// The damage is made in the rows the registry reads, through its own
// connection to its machine hive, which lives in memory here: per input only
// the readers' work is done, not the disk's. Damage to SQLite's own pages is
// SQLite's to handle and is not fuzzed here.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "NRegEntries.h"
#include "RegistryTreeExport.h"
#include "platform/Registry.h"
#include "support/FuzzRoot.h"

namespace {

using zuvo::fuzz::FuzzRoot;

constexpr const char16_t* kKeyPath = u"Software\\Telvora\\Zuvo";

// The registry's machine hive, in memory.
sqlite3* Database() {
    static sqlite3* db = [] {
        sqlite3* handle = zuvo::registry::UseMemoryMachineHive();
        if (!handle) std::abort();
        return handle;
    }();
    return db;
}

// The two damaging updates, prepared once.
sqlite3_stmt* Update(bool renamed) {
    static sqlite3_stmt* statements[2] = {};
    sqlite3_stmt*& s = statements[renamed ? 1 : 0];
    if (!s) {
        const char* sql = renamed ? "UPDATE vals SET type = ?1, data = ?2, name = ?3 WHERE fold = 'second'"
                                  : "UPDATE vals SET type = ?1, data = ?2 WHERE fold = 'fuzzed'";
        if (sqlite3_prepare_v2(Database(), sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
    }
    return s;
}

// Reads every value of the key with buffers of several sizes.
void ReadBack(HKEY key) {
    for (DWORD capacity : {0u, 3u, 8u, 4096u}) {
        std::vector<BYTE> buffer(capacity);
        DWORD type = 0;
        DWORD size = capacity;
        LONG r = RegQueryValueExW(key, u"Fuzzed", nullptr, &type, capacity ? buffer.data() : nullptr, &size);
        if (r == ERROR_SUCCESS && capacity && size > capacity) std::abort();
        for (DWORD index = 0; index < 3; ++index) {
            WCHAR name[64];
            DWORD nameChars = capacity < 64 ? capacity : 64;
            size = capacity;
            r = RegEnumValueW(key, index, name, &nameChars, nullptr, &type, capacity ? buffer.data() : nullptr, &size);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r == ERROR_SUCCESS && (size > capacity || nameChars >= 64)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRoot::Path();
    if (size < 2) return 0;
    // The key and a value of each kind, written by the registry itself.
    static bool ready = [] {
        Database();
        CMachineProperty(u"Fuzzed", NRegEntries::APP_PROP_PATH).Set(7u);
        CMachineProperty(u"Second", NRegEntries::APP_PROP_PATH).Set(u"text");
        return true;
    }();
    (void)ready;

    // The input: the row's type (4 bytes), its name's length (1 byte), the
    // name, then the data.
    uint32_t type = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) type |= static_cast<uint32_t>(data[i]) << (8 * i);
    size_t at = size < 4 ? size : 4;
    size_t nameLength = at < size ? data[at++] % 16 : 0;
    if (nameLength > size - at) nameLength = size - at;
    std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const bool renamed = type & 0x100;  // most inputs keep the value's own name
    sqlite3_stmt* update = Update(renamed);
    sqlite3_bind_int64(update, 1, static_cast<sqlite3_int64>(type & ~0x100u) % 12);
    sqlite3_bind_blob(update, 2, data + at, static_cast<int>(size - at), SQLITE_TRANSIENT);
    if (renamed) sqlite3_bind_text(update, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_step(update);
    sqlite3_reset(update);
    sqlite3_clear_bindings(update);

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ReadBack(key);
        RegCloseKey(key);
    }
    CMachineProperty fuzzed(u"Fuzzed", NRegEntries::APP_PROP_PATH);
    (void)static_cast<DWORD>(fuzzed);
    (void)fuzzed.Get64();
    WCHAR text[8];
    fuzzed.GetStr(text, 8);
    CMachineProperty second(u"Second", NRegEntries::APP_PROP_PATH);
    second.GetStr(text, 8);
    // The export's text in memory: the file it would make is the file
    // layer's to write, and its unit tests cover that.
    std::u16string exported;
    WriteRegistryTreeToText(u"HKLM\\Software\\Telvora", exported);
    return 0;
}
