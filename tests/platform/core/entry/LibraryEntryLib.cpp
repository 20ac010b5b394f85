// A library with an entry point, loaded by the library-entry tests: it writes
// what its entry sees to the file named by ZUVO_ENTRY_LOG, and refuses its
// start when ZUVO_ENTRY_REFUSE is set.
#include <cstdio>
#include <cstdlib>

#include "platform/Module.h"

extern "C" __attribute__((visibility("default"))) int ZuvoEntryProbe() { return 42; }

namespace {

void Note(const char* line) {
    const char* path = getenv("ZUVO_ENTRY_LOG");
    if (!path) return;
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%s\n", line);
        fclose(f);
    }
}

BOOL EntryOfTheTestLibrary(HMODULE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Note(module ? "attach with a handle" : "attach without a handle");
        Note(zuvo::modules::AttachedLibrary(u"ZUVOENTRY.DLL") == module ? "the name finds the handle"
                                                                        : "the name finds another handle");
        Note(GetProcAddress(module, "ZuvoEntryProbe") ? "exports found" : "exports not found");
        if (getenv("ZUVO_ENTRY_REFUSE")) {
            fprintf(stderr, "ZuvoEntry.dll: refused to start\n");
            return FALSE;
        }
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH)
        Note(zuvo::modules::AttachedLibrary(u"ZuvoEntry.dll") == module ? "detach with its handle"
                                                                        : "detach without its handle");
    return TRUE;
}

}  // namespace

ZUVO_LIBRARY_ENTRY(u"ZuvoEntry.dll", EntryOfTheTestLibrary)
