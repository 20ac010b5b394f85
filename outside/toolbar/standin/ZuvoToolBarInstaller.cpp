// The toolbar's silent installer, as a stand-in for tests: it writes its
// arguments, one a line, to the file named by ZUVO_TOOLBAR_ARGS (when set),
// runs until it is ended when ZUVO_TOOLBAR_HANG is 1, and ends with the code
// in ZUVO_TOOLBAR_EXIT (0 when unset). Ending with 0 it does what the real
// installer does that the others look at: it creates the toolbar's key in
// the machine hive.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ZuvoToolbarIdentity.h"
#include "platform/Registry.h"

int main(int argc, char** argv) {
    // The real installer's switches begin with "/" or "-silent"-style words:
    // a request for help is never one of them.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(
            "usage: ZuvoToolBarInstaller [/S] [-silent] [-StartPage=TRUE|FALSE] [-DefaultSearch=TRUE|FALSE]\n"
            "The toolbar's silent installer, a test stand-in: writes its arguments to the file\n"
            "ZUVO_TOOLBAR_ARGS names, runs until ended when ZUVO_TOOLBAR_HANG is 1, ends with the\n"
            "code ZUVO_TOOLBAR_EXIT gives (0: the toolbar's key is made in the machine hive).\n",
            stdout);
        return 0;
    }
    if (const char* out = std::getenv("ZUVO_TOOLBAR_ARGS"); out && *out) {
        // Whole or not at all: a reader never sees half of the list.
        const std::string temporary = std::string(out) + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary);
            for (int i = 1; i < argc; ++i) file << argv[i] << '\n';
        }
        std::rename(temporary.c_str(), out);
    }
    if (const char* hang = std::getenv("ZUVO_TOOLBAR_HANG"); hang && std::strcmp(hang, "1") == 0)
        for (;;) pause();
    const char* code = std::getenv("ZUVO_TOOLBAR_EXIT");
    const int exitCode = code ? std::atoi(code) : 0;
    if (exitCode == 0) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, NZuvoToolbar::REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS)
            RegCloseKey(key);
    }
    return exitCode;
}
