// Bloom-filter partition files (names beginning with V, C or A) come from the
// service's download host: the reader must bound every count and offset by
// the file's size and never read outside the file or the digest, whatever
// the header says.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CZuvoBloomFilter.h"
#include "CZuvoPCClientFileHandler.h"
#include "NFileOpers.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"

namespace {
std::string g_windowsPath, g_hostPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-fuzz-XXXXXX").string();
    setenv("ZUVO_ROOT", mkdtemp(tmpl.data()), 1);
    std::u16string path = NFileOpers::GetFullPath(u"Vfuzz");
    g_windowsPath.assign(path.begin(), path.end());
    zuvo::fs::ToHostPath(path.c_str(), g_hostPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A plain write (no flush to the disk): the reader only needs the bytes.
    if (FILE* f = std::fopen(g_hostPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CZuvoCommCacheFactory factory(CZuvoPCClientFileHandler::NewML, CZuvoPCClientFileHandler::DeleteFileHandler,
                                  CZuvoPCClientMD5::NewML, CZuvoPCClientMD5::DeleteFileHandler);
    CZuvoBloomFilter* filter = CZuvoBloomFilter::Create(g_windowsPath.c_str(), &factory);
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
