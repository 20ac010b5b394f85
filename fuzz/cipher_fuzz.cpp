// Encrypted files come from disk, where anything may be: the decryption must
// never read or write out of bounds on a damaged header or content, and must
// hand back no more than the content holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    // Most inputs would fail the header check; let half of them pass it, so
    // the chunk and padding handling behind it is reached.
    if (size >= DCipher::HEADER_SIZE && (data[0] & 1)) {
        for (int i = 0; i < DCipher::HEADER_SIZE; ++i) file[i] = static_cast<uint8_t>(file[i] % 10);
        const uint8_t marker[4] = {2, 8, 6, 5};
        for (int i = 0; i < 4; ++i) file[21 + i] = marker[i];
    }
    int tag[DCipher::TAG_LENGTH] = {};
    for (int i = 0; i < DCipher::TAG_LENGTH && static_cast<size_t>(i) < file.size(); ++i) tag[i] = file[i] % 10;

    DCipher cipher;
    // Small chunks reach the multi-chunk paths with short inputs.
    if (size > 0 && (data[size - 1] & 1)) cipher.SetChunkSize(1);
    std::vector<uint8_t> plain;
    int result = cipher.DecryptBuffer(file.data(), file.size(), "MuLiRaFeTo", tag, plain);
    if (result == DCipher::CIPHER_OK && file.size() >= DCipher::HEADER_SIZE &&
        plain.size() > file.size() - DCipher::HEADER_SIZE)
        __builtin_trap();
    cipher.GetSignature(file.data(), file.size());
    return 0;
}
