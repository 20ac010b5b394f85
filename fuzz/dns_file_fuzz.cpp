// The DNS cache file "ZuvoResolve.inf" is read from the data folder, where
// anything may be: loading must never read out of bounds, whatever the file
// holds, and must fill only the slots whose bytes are there. The first byte
// chooses the file: the input itself, or a file as the cache writes it
// (holding addresses from the input) that the input then damaged. The cache
// reads the file's bytes from memory, as it does once it has read the file
// (the file layer has its unit tests).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CDNSFile.h"
#include "CPrefFile.h"
#include "DCipher.h"
#include "NPassPhrases.h"
#include "support/FuzzRoot.h"

namespace {

// The file the cache would write for these 16 bytes of slots.
std::vector<uint8_t> Sealed(const uint8_t (&slots)[16]) {
    static char phrase[CPrefFile::PASS_PHRASE_SIZE] = {};
    static bool ready = NPassPhrases::Get(NPassPhrases::PASS_PHRASE_COMMON, phrase, sizeof phrase);
    if (!ready) std::abort();
    int tag[DCipher::TAG_LENGTH];
    DCipher::NewTag(tag);
    std::vector<uint8_t> file;
    if (DCipher().EncryptBuffer(slots, sizeof slots, phrase, tag, file) != DCipher::CIPHER_OK) std::abort();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CDNSFile& cache = CDNSFile::GetInstance();
    if (data[0] & 1) {
        cache.LoadFromBytes(data + 1, size - 1);
    } else {
        uint8_t slots[16] = {};
        for (size_t i = 0; i < sizeof slots && 1 + i < size; ++i) slots[i] = data[1 + i];
        std::vector<uint8_t> file = Sealed(slots);
        size_t used = size > 17 ? 17 : size;
        zuvo::fuzz::Damage(file, data + used, size - used);
        cache.LoadFromBytes(file.data(), file.size());
    }
    cache.GetIp("gk.zuvo.example");
    cache.GetlastGkZuvoCom();
    cache.GetlastProbeTwoCom();
    return 0;
}
