// Libraries loaded by name at run time. A few libraries the product loads
// this way (the Wi-Fi service's client library) are provided in-process by
// our platform: each registers itself in a table by its file name, and
// LoadLibraryW answers them from the table. Any other name is a real shared
// object opened with the dynamic loader.
#pragma once

#include "platform/WinTypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using FARPROC = void (*)();

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126u
#endif
#define ERROR_PROC_NOT_FOUND 127u

// Null with the last error (ERROR_MOD_NOT_FOUND, or the error the library
// refused to load with) when the library cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR name);
// Null with ERROR_PROC_NOT_FOUND when the library has no such entry point.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

namespace zuvo::modules {

// An in-process library of the platform.
struct BuiltIn {
    const char16_t* fileName;  // compared without regard to ASCII case
    // 0 when the library may load now, otherwise the error of the load.
    DWORD (*load)();
    // The entry point of that name, or null.
    void* (*find)(const char* name);
    // The file version as the version resource gives it (most and least
    // significant halves); false when the library carries none.
    bool (*version)(DWORD& ms, DWORD& ls);
};

// Registers a library (from a static initialiser of the area that provides it).
void Register(const BuiltIn& library);
// The registered library of this file name (a bare name, without folders), or null.
const BuiltIn* FindBuiltIn(LPCWSTR fileName);

// Libraries in a file format of the platform's own (resource bundles): a
// loader recognises its files and keeps an object for each one loaded. Tried
// after the built-in libraries and before the dynamic loader.
struct FileLoader {
    // The object of the library of this name; null with `error` 0 when the
    // name is not a file of this format, null with an error when the file is
    // of this format but refused.
    void* (*open)(LPCWSTR name, DWORD& error);
    void (*close)(void* object);
};
void RegisterFileLoader(const FileLoader& loader);
// The object a file loader (named by its open function) keeps for a loaded
// library; null for any other handle.
void* LoadedFileObject(HMODULE module, void* (*open)(LPCWSTR, DWORD&));

// Shared libraries of ours that a program links at its start (deliverables)
// get what a library's entry point gets on Windows: a module handle of their
// own, a call once at load and once at unload, and a way to refuse to start.
// A library declares its entry with ZUVO_LIBRARY_ENTRY in one of its sources.
using LibraryMain = BOOL (*)(HMODULE module, DWORD reason, LPVOID reserved);

// Gives the library a module handle (GetModuleHandleW of its file name answers
// it, GetProcAddress finds its exported functions) and calls its entry with
// DLL_PROCESS_ATTACH, before the program's main. An entry that answers FALSE
// refuses the start: it has said why on stderr, and the process ends there
// with exit code 1 (no static destructors run, no core).
HMODULE AttachLibrary(const char16_t* fileName, LibraryMain main);
// At the library's unload (the process's exit): DLL_PROCESS_DETACH, then the
// handle is forgotten.
void DetachLibrary(HMODULE module);
// The handle of a library attached under this bare file name (ASCII case
// ignored), or null.
HMODULE AttachedLibrary(LPCWSTR fileName);

}  // namespace zuvo::modules

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u

// Declares a library's entry: `entry` is called with DLL_PROCESS_ATTACH when
// the library is loaded and with DLL_PROCESS_DETACH when it is unloaded.
#define ZUVO_LIBRARY_ENTRY(fileName, entry)                                                 \
    namespace {                                                                             \
    struct ZuvoLibraryEntryCall {                                                           \
        HMODULE module;                                                                     \
        ZuvoLibraryEntryCall() : module(::zuvo::modules::AttachLibrary(fileName, entry)) {} \
        ~ZuvoLibraryEntryCall() { ::zuvo::modules::DetachLibrary(module); }                 \
    };                                                                                      \
    __attribute__((init_priority(101))) const ZuvoLibraryEntryCall kZuvoLibraryEntryCall;   \
    }
