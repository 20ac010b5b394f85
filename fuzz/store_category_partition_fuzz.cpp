// Category partition files ("P_...") come from the service's download host:
// the reader must bound the entry count and every offset by the file's
// size before it allocates or reads. The input is the file's whole content,
// parsed from memory as the reader parses what it read (the file layer has
// its unit tests).
#include <cstddef>
#include <cstdint>

#include "CCategoryCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCategoryCache cache;
    cache.LoadFromBytes(CZuvoString(u"C:\\ProgramData\\Zuvo\\P_fuzz"), data, static_cast<DWORD>(size));
    CCategoryCacheItem item;
    CMacAddr mac;
    cache.GetAP(mac, &item);
    cache.GetNumOfAps();
    return 0;
}
