// "APCache.inf" is read back from the data folder at every start and may be
// damaged: its reader must check the header, the size and every item against
// the bytes present, keep only valid items and never read past the file.
// The input is the file's content; an accepted cache is written and read
// again, and must give the same items.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CAPCache.h"
#include "NFileOpers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/FuzzRoot.h"

namespace {
std::string g_hostPath;
CAPCache* g_cache = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zuvo::fuzz::FuzzRoot::Path();
    // Settings read on the way stay in memory: no commit per input.
    if (!zuvo::registry::UseMemoryMachineHive()) std::abort();
    const std::u16string path = NFileOpers::GetFullPath(CAPCache::AP_CACHE_FILE_NAME);
    zuvo::fs::ToHostPath(path.c_str(), g_hostPath);
    g_cache = new CAPCache();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A plain write (no flush): the reader only needs the bytes.
    zuvo::fuzz::FuzzRoot::WriteHostFile(g_hostPath, data, size);
    if (g_cache->Load() && g_cache->GetNumOfAps() > 0) {
        const unsigned items = g_cache->GetNumOfAps();
        if (g_cache->Save() && (!g_cache->Load() || g_cache->GetNumOfAps() != items)) __builtin_trap();
    }
    g_cache->Clear();
    return 0;
}
