// Bloom-filter partition files (names beginning with V, C or A) come from the
// service's download host: the reader must bound every count and offset by
// the file's size and never read outside the file or the digest, whatever
// the header says. The input is the file's content, served from memory by
// the product's own file handler (the file layer has its unit tests).
#include <cstddef>
#include <cstdint>

#include "CZuvoBloomFilter.h"
#include "CZuvoPCClientFileHandler.h"

namespace {

constexpr const char* kPath = "C:\\ProgramData\\Zuvo\\Vfuzz";
const uint8_t* g_data = nullptr;
size_t g_size = 0;

MZuvoFileHandler* NewInputHandler(const char* path) {
    return CZuvoPCClientFileHandler::NewFromBytes(path, g_data, g_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_data = data;
    g_size = size;
    CZuvoCommCacheFactory factory(NewInputHandler, CZuvoPCClientFileHandler::DeleteFileHandler, CZuvoPCClientMD5::NewML,
                                  CZuvoPCClientMD5::DeleteFileHandler);
    CZuvoBloomFilter* filter = CZuvoBloomFilter::Create(kPath, &factory);
    if (!filter) return 0;
    const unsigned char macs[3][6] = {
        {0, 1, 2, 3, 4, 5}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {static_cast<unsigned char>(size), 7, 7, 7, 7, 7}};
    for (const auto& mac : macs) filter->IsMacExists(mac);
    char name[64];
    int length = sizeof name;
    filter->GetFileNameOnly(name, length);
    delete filter;
    return 0;
}
