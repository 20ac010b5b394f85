/*
 * Answers the Win32 resource calls from parsed bundles instead of PE images. A module handle leads
 * either to the process-wide list that RegisterProgramResources fills, or to one bundle file
 * opened through the module loader. FindResourceW turns its name and type into keys and returns
 * the address of the matching entry as the handle; LoadResource and SizeofResource take that
 * address back and check that it lies in the given module before reading it. The program's list is
 * guarded by a mutex, while library bundles go through a per-thread cache that a generation
 * counter outdates. A static object hooks the loader and the GDI image source in at start-up.
 */
#include "platform/ui/Resources.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/WinError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ResourceBundle.h"

using zuvo::res::Bundle;
using zuvo::res::ResEntry;
using zuvo::res::ResKey;

namespace {

// Bundles larger than this are refused before they are read.
constexpr uint64_t kMaxBundleBytes = uint64_t(256) << 20;

// The program's own module handle: any value that is no library's.
HMODULE const kProgram = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

// The lock covers the list, not the entries: callers go on using entry pointers after releasing
// it. That holds because each Bundle sits behind a unique_ptr, so growing the vector moves
// pointers and not bundles.
struct ProgramResources {
    std::mutex lock;
    // Newest first; never removed, so entries stay valid for the process.
    std::vector<std::unique_ptr<Bundle>> bundles;
};

// Created on first use, so bundles can be registered from static initialisers in whatever order
// those run.
ProgramResources& Program() {
    static auto* p = new ProgramResources;  // lives until the process ends
    return *p;
}

enum class Read { Missing, Foreign, Refused, Bundle };

// Reads a file that may be a bundle: Missing when it is not there, Foreign
// when it is a shared object for the dynamic loader, Refused when it is
// neither a well-formed bundle nor a shared object.
Read ReadCandidate(const std::u16string& path, std::string& bytes) {
    std::string host;
    // A path that cannot be mapped counts as absent, so OpenBundle goes on to its next candidate.
    if (!zuvo::fs::ToHostPath(path.c_str(), host)) return Read::Missing;
    std::ifstream in(host, std::ios::binary);
    if (!in) return Read::Missing;
    char head[sizeof zuvo::res::kBundleMagic] = {};
    in.read(head, sizeof head);
    size_t got = static_cast<size_t>(in.gcount());
    // The literal is split because a hex escape takes every hex digit after it: joined, the E
    // would become part of the escape.
    if (got >= 4 && std::memcmp(head,
                                "\x7f"
                                "ELF",
                                4) == 0)
        return Read::Foreign;
    if (got < sizeof head || std::memcmp(head, zuvo::res::kBundleMagic, sizeof head) != 0) return Read::Refused;
    in.seekg(0, std::ios::end);
    // A failed tellg gives -1, which becomes a huge unsigned value and fails the check below along
    // with the stream state.
    auto size = static_cast<uint64_t>(in.tellg());
    if (!in || size > kMaxBundleBytes) return Read::Refused;
    // Sized only after the limit check, so a file cannot make this allocate more than 256 MiB.
    bytes.resize(size);
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that yields fewer bytes than its measured size is refused, not parsed in part.
    return static_cast<uint64_t>(in.gcount()) == size ? Read::Bundle : Read::Refused;
}

// Returns a Bundle the caller owns and gives back through CloseBundle. `error` is written only
// when a file was found and is malformed; for a missing file or a shared object it keeps the value
// it came with.
void* OpenBundle(LPCWSTR name, DWORD& error) {
    std::u16string n(name);
    std::vector<std::u16string> candidates;
    if (n.find_first_of(u"\\/:") == std::u16string::npos) {
        // A bare name: the program's folder first, then the current folder.
        WCHAR program[MAX_PATH * 4];
        DWORD len = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
        // A length equal to the buffer size means the path was cut, so the program's folder is
        // then left out of the search.
        if (len > 0 && len < MAX_PATH * 4) {
            std::u16string folder, leaf;
            zuvo::fs::SplitLast(std::u16string_view(program, len), folder, leaf);
            if (!folder.empty()) candidates.push_back(folder + u"\\" + n);
        }
    }
    candidates.push_back(n);
    for (const std::u16string& path : candidates) {
        std::string bytes;
        // The first candidate that exists decides: a malformed file in the program's folder ends
        // the search, even if the current folder holds a good one.
        switch (ReadCandidate(path, bytes)) {
        case Read::Missing: continue;
        case Read::Foreign: return nullptr;
        case Read::Refused: error = ERROR_BAD_FORMAT; return nullptr;
        case Read::Bundle: {
            auto bundle = std::make_unique<Bundle>();
            if (!bundle->Parse(std::move(bytes))) {
                error = ERROR_BAD_FORMAT;
                return nullptr;
            }
            return bundle.release();
        }
        }
    }
    return nullptr;
}

// Bumped whenever a bundle is closed: a thread's cached module -> bundle
// answer is good while the generation it was found in lasts.
std::atomic<uint64_t> g_generation{1};

// The counter moves before the delete, so a lookup that starts afterwards asks the loader again,
// even when a new module has received the old handle value.
void CloseBundle(void* object) {
    g_generation.fetch_add(1);
    delete static_cast<Bundle*>(object);
}

// Remembers one module per thread, which keeps repeated lookups in the same module away from the
// loader. A null answer is never served from the cache.
const Bundle* BundleOf(HMODULE module) {
    struct Cache {
        HMODULE module = nullptr;
        const Bundle* bundle = nullptr;
        uint64_t generation = 0;
    };
    thread_local Cache cache;
    // Read before the loader is asked. If a bundle closes meanwhile, say 5 becomes 6, the answer
    // is stored under 5 and the next call rejects it.
    uint64_t now = g_generation.load(std::memory_order_acquire);
    if (cache.module == module && cache.generation == now && cache.bundle) return cache.bundle;
    auto* bundle = static_cast<const Bundle*>(zuvo::modules::LoadedFileObject(module, &OpenBundle));
    cache = Cache{module, bundle, now};
    return bundle;
}

// Callers reject null first; here it would pass as the integer id 0.
ResKey KeyOf(LPCWSTR p) {
    ResKey k;
    if (IS_INTRESOURCE(p)) {
        k.id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
    } else if (p[0] == u'#') {
        // "#123" names resource 123, as on Windows.
        unsigned v = 0;
        // Stops at the first character that is no digit, so "#12ab" gives 12. It also stops once
        // the value passes 0xffff, which keeps v from overflowing: "#70000" ends as id 0.
        for (const WCHAR* c = p + 1; *c >= u'0' && *c <= u'9' && v <= 0xffff; ++c) v = v * 10 + (*c - u'0');
        k.id = static_cast<uint16_t>(v <= 0xffff ? v : 0);
    } else {
        k.text = p;
    }
    return k;
}

bool IsProgram(HMODULE m) { return m == nullptr || m == kProgram; }

// Finds a resource of the module; sets the last error when there is none.
const ResEntry* FindEntry(HMODULE module, const ResKey& type, const ResKey& name) {
    if (IsProgram(module)) {
        ProgramResources& p = Program();
        std::lock_guard<std::mutex> guard(p.lock);
        // The first match wins, so a bundle registered later overrides an earlier one for the same
        // type and name.
        for (auto& b : p.bundles)
            if (const ResEntry* e = b->Find(type, name)) return e;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const Bundle* bundle = BundleOf(module);
    if (!bundle) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (const ResEntry* e = bundle->Find(type, name)) return e;
    // Runs only after a miss, to choose between the two error codes. Ids are compared only when
    // both types have no text.
    bool typeKnown = false;
    for (const ResEntry& e : bundle->Entries())
        if (e.type.text == type.text && (type.text.empty() ? e.type.id == type.id : true)) typeKnown = true;
    SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The entry a handle stands for, when it is one of the module's.
const ResEntry* EntryOf(HMODULE module, HRSRC resource) {
    // The handle is a caller's value, so it is compared by address with the entry arrays and not
    // dereferenced until it is found inside one.
    auto* e = reinterpret_cast<const ResEntry*>(resource);
    if (!e) return nullptr;
    auto inside = [e](const Bundle& b) {
        const auto& all = b.Entries();
        return !all.empty() && e >= all.data() && e < all.data() + all.size();
    };
    if (IsProgram(module)) {
        ProgramResources& p = Program();
        std::lock_guard<std::mutex> guard(p.lock);
        for (auto& b : p.bundles)
            if (inside(*b)) return e;
        return nullptr;
    }
    const Bundle* bundle = BundleOf(module);
    return bundle && inside(*bundle) ? e : nullptr;
}

// The system's check-mark bitmap (OBM_CHECK), 13 x 13: black tick on white.
std::string CheckMarkBitmap() {
    constexpr int kSide = 13;
    // BMP rows are padded to a multiple of four bytes: 13 * 3 = 39 becomes 40.
    constexpr int kRow = (kSide * 3 + 3) / 4 * 4;
    auto put16 = [](std::string& b, unsigned v) {
        b.push_back(static_cast<char>(v & 0xff));
        b.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    auto put32 = [&](std::string& b, uint32_t v) {
        put16(b, v & 0xffff);
        put16(b, v >> 16);
    };
    std::string b = "BM";
    // The pixels follow a 14-byte file header and a 40-byte info header, so the whole file is 54 +
    // 40 * 13 = 574 bytes.
    put32(b, 54 + kRow * kSide);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, kSide);
    // A positive height means the rows are stored bottom up, which is why the loop below counts y
    // down.
    put32(b, kSide);
    put16(b, 1);
    put16(b, 24);
    // Of the last six header fields only the second, the image size, is set: 520 bytes.
    for (int i = 0; i < 6; ++i) put32(b, i == 1 ? kRow * kSide : 0);
    // Rows bottom up; the tick runs down from (3,6) to (5,8) and up to (9,2).
    for (int y = kSide - 1; y >= 0; --y) {
        std::string row(kRow, '\0');
        for (int x = 0; x < kSide; ++x) {
            // Two strokes, each two pixels high, that meet at x = 5. At x = 3 rows 6 and 7 are
            // inked, at x = 5 rows 7 to 9.
            bool ink = (x >= 3 && x <= 5 && y - x >= 3 && y - x <= 4) ||
                       (x >= 5 && x <= 9 && x + y >= 12 && x + y <= 13);
            for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x * 3 + c)] = ink ? '\0' : '\xff';
        }
        b += row;
    }
    return b;
}

// On success `bytes` is a view, either into `made` or into a bundle's data, so the caller must
// keep `made` alive and unchanged while using it.
bool GdiSource(HINSTANCE module, LPCWSTR name, UINT type, std::string_view& bytes, std::string& made) {
    if (module == nullptr && type == IMAGE_BITMAP && IS_INTRESOURCE(name) &&
        reinterpret_cast<uintptr_t>(name) == OBM_CHECK) {
        made = CheckMarkBitmap();
        bytes = made;
        return true;
    }
    const void* data = nullptr;
    DWORD size = 0;
    // The conditional binds more loosely than ||, so the second try belongs to the icon branch
    // alone: a group first, then a single icon of that name.
    bool found = type == IMAGE_BITMAP ? zuvo::res::ResourceBytes(module, name, RT_BITMAP, &data, &size)
                                      : zuvo::res::ResourceBytes(module, name, RT_GROUP_ICON, &data, &size) ||
                                            zuvo::res::ResourceBytes(module, name, RT_ICON, &data, &size);
    if (!found) return false;
    bytes = std::string_view(static_cast<const char*>(data), size);
    return true;
}

const zuvo::modules::FileLoader kLoader{&OpenBundle, &CloseBundle};

// Its constructor runs during static initialisation, so the program needs no set-up call of its
// own.
struct Install {
    Install() {
        zuvo::modules::RegisterFileLoader(kLoader);
        SetGdiResourceSource(&GdiSource);
    }
} const g_install;

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (name == nullptr) return kProgram;
    if (HMODULE attached = zuvo::modules::AttachedLibrary(name)) return attached;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle is the entry's own address, so later calls must pass the same module with it.
    // Note that FindEntry takes the type before the name.
    return reinterpret_cast<HRSRC>(const_cast<ResEntry*>(FindEntry(module, KeyOf(type), KeyOf(name))));
}

// Takes type and name in the opposite order to FindResourceW, and ignores the language.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD) { return FindResourceW(module, name, type); }

// Copies nothing: the result points at the entry's bytes, which is why LockResource can return its
// argument and FreeResource has nothing to release.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const ResEntry* e = EntryOf(module, resource);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty resource still has an address.
    static const char kEmpty[4] = {};
    return const_cast<char*>(e->data.empty() ? kEmpty : e->data.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

// An empty resource also gives 0, but only a bad handle sets the last error.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const ResEntry* e = EntryOf(module, resource);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(e->data.size());
}

// For this call FALSE is the Win32 answer for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Done before the lookup, so a failed call leaves an empty string in the buffer.
    if (size > 0) buffer[0] = 0;
    if (id > 0xffff * 16u) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const char* units = nullptr;
    size_t n = 0;
    bool found = false;
    if (IsProgram(module)) {
        ProgramResources& p = Program();
        std::lock_guard<std::mutex> guard(p.lock);
        // The assignment inside the condition is intended: `found` must outlive the loop. The text
        // pointer is used after the lock is released, which works because these bundles are never
        // removed.
        for (auto& b : p.bundles)
            if ((found = b->String(id, &units, &n))) break;
    } else if (const Bundle* bundle = BundleOf(module)) {
        found = bundle->String(id, &units, &n);
    }
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        // The read-only text itself (aligned: block data starts at a multiple of 4).
        const auto* text = reinterpret_cast<LPCWSTR>(units);
        // With size 0 the buffer is really the place for a pointer, so it must have room for one.
        // No terminator is added to the text; the caller has to go by the returned length.
        std::memcpy(static_cast<void*>(buffer), &text, sizeof text);
        return static_cast<int>(n);
    }
    // One place is kept for the terminator: a text of 10 characters in a buffer of 5 copies 4 and
    // returns 4.
    size_t copy = std::min<size_t>(n, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, units, copy * 2);
    buffer[copy] = 0;
    return static_cast<int>(copy);
}

namespace zuvo::res {

bool RegisterProgramResources(const unsigned char* data, size_t size) {
    // Parsed from a copy of the caller's bytes and before the lock is taken, so bad data leaves
    // the list as it was and parsing holds up no lookups.
    auto bundle = std::make_unique<Bundle>();
    if (!data || !bundle->Parse(std::string(reinterpret_cast<const char*>(data), size))) return false;
    ProgramResources& p = Program();
    std::lock_guard<std::mutex> guard(p.lock);
    p.bundles.insert(p.bundles.begin(), std::move(bundle));
    return true;
}

// Writes the outputs only on success, and an empty resource is a success with size 0. A null name
// or type fails without setting the last error, while a miss has it set by FindEntry.
bool ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, const void** data, DWORD* size) {
    if (!name || !type) return false;
    const ResEntry* e = FindEntry(module, KeyOf(type), KeyOf(name));
    if (!e) return false;
    *data = e->data.data();
    *size = static_cast<DWORD>(e->data.size());
    return true;
}

}  // namespace zuvo::res
