#include "platform/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::modules {

namespace {

struct Loaded {
    const char16_t* attachedName = nullptr;  // a library linked at start (with `shared` and `main`), or
    LibraryMain main = nullptr;
    const BuiltIn* builtIn = nullptr;  // or
    void* shared = nullptr;            // a dlopen handle, or
    const FileLoader* file = nullptr;  // a file of the platform's own format
    void* object = nullptr;            // and the loader's object for it
};

struct Table {
    std::mutex lock;
    std::vector<BuiltIn> builtIns;
    std::vector<const FileLoader*> fileLoaders;
    // Keyed by the HMODULE handed out: the address of the record.
    std::map<HMODULE, Loaded*> loaded;
};

Table& TheTable() {
    static auto* table = new Table;  // lives until the process ends
    return *table;
}

}  // namespace

void Register(const BuiltIn& library) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.builtIns.push_back(library);
}

const BuiltIn* FindBuiltIn(LPCWSTR fileName) {
    if (!fileName) return nullptr;
    std::u16string name(fileName);
    if (name.find_first_of(u"\\/") != std::u16string::npos) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto& b : t.builtIns)
        if (text::EqualsNoCase(name, std::u16string(b.fileName))) return &b;
    return nullptr;
}

void RegisterFileLoader(const FileLoader& loader) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.fileLoaders.push_back(new FileLoader(loader));  // lives until the process ends
}

void* LoadedFileObject(HMODULE module, void* (*open)(LPCWSTR, DWORD&)) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.loaded.find(module);
    if (it == t.loaded.end() || !it->second->file || it->second->file->open != open) return nullptr;
    return it->second->object;
}

}  // namespace zuvo::modules

using namespace zuvo::modules;

namespace {

// Offers the name to the file loaders. False (last error set) when one
// refused it; true otherwise, with `entry` filled when one took it.
bool OpenFile(LPCWSTR name, Loaded& entry) {
    std::vector<const FileLoader*> loaders;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        loaders = t.fileLoaders;
    }
    for (const FileLoader* loader : loaders) {
        DWORD error = 0;
        if (void* object = loader->open(name, error)) {
            entry.file = loader;
            entry.object = object;
            return true;
        }
        if (error) {
            SetLastError(error);
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {
// Under the address sanitizer a freed library stays mapped: the leak checker
// reads the globals of every loaded object at exit, and blocks a library's
// globals still held would otherwise read as leaks of an unknown module.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kKeepUnderLeakChecker = RTLD_NODELETE;
#else
constexpr int kKeepUnderLeakChecker = 0;
#endif
#else
constexpr int kKeepUnderLeakChecker = 0;
#endif
}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* entry = new Loaded;
    if (const BuiltIn* b = FindBuiltIn(name)) {
        if (DWORD err = b->load ? b->load() : 0) {
            delete entry;
            SetLastError(err);
            return nullptr;
        }
        entry->builtIn = b;
    } else if (!OpenFile(name, *entry)) {
        delete entry;
        return nullptr;
    } else if (!entry->file) {
        // A real shared object, found as the dynamic loader finds it.
        std::string narrow = zuvo::text::ToUtf8(name);
        entry->shared = dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepUnderLeakChecker);
        if (!entry->shared) {
            delete entry;
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    auto h = reinterpret_cast<HMODULE>(entry);
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.loaded[h] = entry;
    return h;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    Loaded* entry = nullptr;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.loaded.find(module);
        if (it != t.loaded.end()) entry = it->second;
    }
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!name) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* p = entry->builtIn  ? (entry->builtIn->find ? entry->builtIn->find(name) : nullptr)
              : entry->shared ? dlsym(entry->shared, name)
                              : nullptr;
    if (!p) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE module) {
    Loaded* entry = nullptr;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.loaded.find(module);
        if (it == t.loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A library the program linked at its start stays until its end.
        if (it->second->attachedName) return TRUE;
        entry = it->second;
        t.loaded.erase(it);
    }
    if (entry->shared) dlclose(entry->shared);
    if (entry->file) entry->file->close(entry->object);
    delete entry;
    return TRUE;
}

namespace zuvo::modules {

HMODULE AttachLibrary(const char16_t* fileName, LibraryMain main) {
    auto* entry = new Loaded;
    entry->attachedName = fileName;
    entry->main = main;
    // The library's own loader handle, found by the entry's address, so that
    // GetProcAddress reaches what it exports.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(main), &info) && info.dli_fname) {
        // The handle stays valid while the library is loaded, which is as
        // long as this record lives; no reference is kept, so the library's
        // own unload still happens.
        entry->shared = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        if (entry->shared) dlclose(entry->shared);
    }
    auto h = reinterpret_cast<HMODULE>(entry);
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        t.loaded[h] = entry;
    }
    if (main && !main(h, DLL_PROCESS_ATTACH, nullptr)) {
        // The start is refused: the entry said why; nothing else of the
        // program runs (and no destructor of a half-started library).
        fflush(stderr);
        _exit(1);
    }
    return h;
}

void DetachLibrary(HMODULE module) {
    Loaded* entry = nullptr;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.loaded.find(module);
        if (it == t.loaded.end() || !it->second->attachedName) return;
        entry = it->second;
    }
    // The entry is called while the handle still answers.
    if (entry->main) entry->main(module, DLL_PROCESS_DETACH, nullptr);
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        t.loaded.erase(module);
    }
    delete entry;
}

HMODULE AttachedLibrary(LPCWSTR fileName) {
    if (!fileName) return nullptr;
    std::u16string name(fileName);
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto& [h, entry] : t.loaded)
        if (entry->attachedName && text::EqualsNoCase(name, std::u16string(entry->attachedName))) return h;
    return nullptr;
}

}  // namespace zuvo::modules
