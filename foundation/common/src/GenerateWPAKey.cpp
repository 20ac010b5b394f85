#include <openssl/evp.h>

#include <cstring>

#include "CMacAddr.h"
#include "NCommonExports.h"

namespace {

// The rows combined with a MAC address before hashing. Every key ever
// derived depends on these bytes: never change them.
constexpr unsigned char kKeyTable[10][6] = {
    {0x5A, 0x17, 0xC3, 0x8E, 0x21, 0x9B}, {0x44, 0xE2, 0x0D, 0x76, 0xB8, 0x13}, {0x9F, 0x31, 0x6C, 0xA5, 0x02, 0xDE},
    {0x27, 0x88, 0xF4, 0x1B, 0x6D, 0x50}, {0xC1, 0x5E, 0x93, 0x3A, 0xE7, 0x84}, {0x0B, 0xAD, 0x46, 0xF9, 0x72, 0x2C},
    {0x63, 0xD0, 0x1F, 0x8A, 0xC5, 0x37}, {0xB4, 0x29, 0xEA, 0x55, 0x0E, 0x91}, {0x7E, 0x03, 0xB7, 0x68, 0xD9, 0x4F},
    {0xE8, 0x96, 0x25, 0xCB, 0x41, 0x7A},
};

}  // namespace

namespace NCommonExports {

bool GenerateWPAKey(const CMacAddr& mac, unsigned char row, void* output) {
    if (!output) return false;
    auto* out = static_cast<unsigned char*>(output);
    std::memset(out, 0, 64);
    if (row >= sizeof kKeyTable / sizeof kKeyTable[0]) return false;
    const unsigned char(&macBytes)[6] = mac;
    unsigned char m[6];
    for (int i = 0; i < 6; ++i) m[i] = static_cast<unsigned char>(macBytes[i] ^ kKeyTable[row][i]);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(m, sizeof m, digest, &digestLength, EVP_sha1(), nullptr) != 1 || digestLength < 8) return false;
    for (int i = 0; i < 8; ++i) {
        unsigned v = digest[i] % 62u;
        char c = v < 10   ? static_cast<char>('0' + v)
                 : v < 36 ? static_cast<char>('A' + (v - 10))
                          : static_cast<char>('a' + (v - 36));
        // Characters that are easily taken for others give way to the next one.
        if (c == '0' || c == 'I' || c == 'O' || c == 'l') ++c;
        out[i] = static_cast<unsigned char>(c);
    }
    return true;
}

}  // namespace NCommonExports
