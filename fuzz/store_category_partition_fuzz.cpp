// Category partition files ("P_...") come from the service's download host:
// the reader must bound the entry count and every offset by the file's
// size before it allocates or reads.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CCategoryCache.h"
#include "NFileOpers.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"

namespace {
std::u16string g_windowsPath;
std::string g_hostPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-fuzz-XXXXXX").string();
    setenv("ZUVO_ROOT", mkdtemp(tmpl.data()), 1);
    g_windowsPath = NFileOpers::GetFullPath(u"P_fuzz");
    zuvo::fs::ToHostPath(g_windowsPath.c_str(), g_hostPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A plain write (no flush to the disk): the reader only needs the bytes.
    if (FILE* f = std::fopen(g_hostPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CCategoryCache cache;
    cache.Load(CZuvoString(g_windowsPath.c_str()));
    CCategoryCacheItem item;
    CMacAddr mac;
    cache.GetAP(mac, &item);
    cache.GetNumOfAps();
    return 0;
}
