// The DNS cache file "ZuvoResolve.inf" is read from the data folder, where
// anything may be: loading must never read out of bounds, whatever the file
// holds, and must fill only the slots whose bytes are there. The first byte
// chooses the file: the input itself, or a file the cache wrote (holding
// addresses from the input) and the input then damaged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CBinaryFile.h"
#include "CDNSFile.h"
#include "NFileOpers.h"
#include "support/FuzzRoot.h"

namespace {

using zuvo::fuzz::FuzzRoot;

// Through the product's own file object: the path is one of the product.
std::vector<uint8_t> ReadAll(const std::u16string& path) {
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(path.c_str(), &bytes, &length)) return {};
    std::vector<uint8_t> out(bytes, bytes + length);
    delete[] bytes;
    return out;
}

void WriteAll(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    CBinaryFile file;
    if (file.Create(path.c_str(), EAccessWrite, EOpenCreate, false))
        file.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

uint32_t Address(const uint8_t* data, size_t size, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRoot::Path();  // the machine root, before the cache finds its folder
    if (size == 0) return 0;
    CDNSFile& cache = CDNSFile::GetInstance();
    const std::u16string path = NFileOpers::GetFullPath(CDNSFile::Resolve_FILE);
    NFileOpers::CreateFolder(NFileOpers::GetInstallPath());
    if (data[0] & 1) {
        WriteAll(path, std::vector<uint8_t>(data + 1, data + size));
    } else {
        cache.SetlastGkZuvoCom(Address(data, size, 1));
        cache.SetlastZuvoCom(Address(data, size, 5));
        cache.SetlastProbeOneCom(Address(data, size, 9));
        cache.SetlastProbeTwoCom(Address(data, size, 13));
        cache.Save();
        std::vector<uint8_t> file = ReadAll(path);
        size_t used = size > 17 ? 17 : size;
        zuvo::fuzz::Damage(file, data + used, size - used);
        WriteAll(path, file);
    }
    cache.Load();
    cache.GetIp("gk.zuvo.example");
    cache.GetlastGkZuvoCom();
    cache.GetlastProbeTwoCom();
    return 0;
}
