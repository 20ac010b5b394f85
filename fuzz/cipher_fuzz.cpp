// Encrypted files come from disk, where anything may be: the decryption must
// never read or write out of bounds on a damaged header or content, and must
// hand back no more than the content holds. Four ways in, chosen by the
// first byte:
// 0: the input as an encrypted buffer (half of them given a valid header);
// 1: the input as a whole file, its tag, digest and content read;
// 2: a valid file of several small chunks (its length chosen by the input,
//    each length encrypted once per process: the decryption is what is
//    under test), damaged as the input says, then decrypted;
// 3: the input's text encrypted and decrypted back over a few chunks: the
//    round trip must give the very same bytes.
// Everything runs on buffers: the file forms run the same chunk streams
// over a file's handle, and the unit tests cover them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "DCipher.h"
#include "support/FuzzRoot.h"

namespace {

constexpr const char* kPhrase = "MuLiRaFeTo";
// One KiB chunks: a few KiB of content spans several of them.
constexpr int kSmallChunkKib = 1;

// Plain content of n bytes: the input's bytes over and over.
std::vector<uint8_t> Spread(const uint8_t* data, size_t size, size_t n) {
    std::vector<uint8_t> out(n, 'z');
    if (size == 0) return out;
    for (size_t i = 0; i < n; ++i) out[i] = data[i % size];
    return out;
}

void Tag(const uint8_t* data, size_t size, int (&tag)[DCipher::TAG_LENGTH]) {
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) tag[i] = static_cast<size_t>(i) < size ? data[i] % 10 : i % 10;
}

void RawBuffer(const uint8_t* data, size_t size) {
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
    if (size > 0 && (data[size - 1] & 1)) cipher.SetChunkSize(kSmallChunkKib);
    std::vector<uint8_t> plain;
    int result = cipher.DecryptBuffer(file.data(), file.size(), kPhrase, tag, plain);
    if (result == DCipher::CIPHER_OK && file.size() >= DCipher::HEADER_SIZE &&
        plain.size() > file.size() - DCipher::HEADER_SIZE)
        std::abort();
    cipher.GetSignature(file.data(), file.size());
}

void WholeFile(const uint8_t* data, size_t size) {
    int tag[DCipher::TAG_LENGTH];
    Tag(data, size, tag);
    DCipher cipher;
    if (size > 0 && (data[size - 1] & 1)) cipher.SetChunkSize(kSmallChunkKib);
    std::vector<uint8_t> plain;
    if (cipher.DecryptBuffer(data, size, kPhrase, tag, plain) == DCipher::CIPHER_OK && size >= DCipher::HEADER_SIZE &&
        plain.size() > size - DCipher::HEADER_SIZE)
        std::abort();
    cipher.GetSignature(data, size);
    cipher.CalcMD5FromBuffer(data, static_cast<unsigned int>(size));
}

// The tag of every file of DamagedChunks.
constexpr int kFileTag[DCipher::TAG_LENGTH] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8};

// A valid file of `contentBytes` in small chunks, made once per length.
const std::vector<uint8_t>& ValidFile(size_t contentBytes) {
    static std::map<size_t, std::vector<uint8_t>> files;
    auto it = files.find(contentBytes);
    if (it != files.end()) return it->second;
    std::vector<uint8_t> text(contentBytes);
    for (size_t i = 0; i < contentBytes; ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
    DCipher cipher;
    cipher.SetChunkSize(kSmallChunkKib);
    std::vector<uint8_t> file;
    if (cipher.EncryptBuffer(text.data(), text.size(), kPhrase, kFileTag, file) != DCipher::CIPHER_OK) std::abort();
    return files.emplace(contentBytes, std::move(file)).first->second;
}

void DamagedChunks(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const size_t contentBytes = 1024 + (static_cast<size_t>(data[0]) << 4);  // 1 to 5 KiB: 2 to 5 chunks
    size_t used = 1;
    int tag[DCipher::TAG_LENGTH];
    std::copy(kFileTag, kFileTag + DCipher::TAG_LENGTH, tag);
    DCipher cipher;
    cipher.SetChunkSize(kSmallChunkKib);
    std::vector<uint8_t> file = ValidFile(contentBytes);
    zuvo::fuzz::Damage(file, data + used, size - used);
    std::vector<uint8_t> plain;
    if (cipher.DecryptBuffer(file.data(), file.size(), kPhrase, tag, plain) == DCipher::CIPHER_OK &&
        plain.size() > file.size())
        std::abort();
}

void RoundTrip(const uint8_t* data, size_t size) {
    if (size < 3) return;
    // 0 to 4 KiB, every length modulo the 16-byte block: up to 4 chunks, the
    // last full or short, padded or not.
    const size_t contentBytes = (static_cast<size_t>(data[0]) << 4) | (data[1] & 15u);
    std::vector<uint8_t> text = Spread(data + 2, size - 2, contentBytes);
    text.resize(contentBytes);
    // Encryption refuses what already looks encrypted: a content that
    // starts like a header is left out of the round trip.
    if (text.size() >= 25 && text[21] == 2 && text[22] == 8 && text[23] == 6 && text[24] == 5) return;
    int tag[DCipher::TAG_LENGTH];
    Tag(data, size, tag);
    DCipher cipher;
    cipher.SetChunkSize(kSmallChunkKib);
    std::vector<uint8_t> file;
    if (cipher.EncryptBuffer(text.data(), text.size(), kPhrase, tag, file) != DCipher::CIPHER_OK) std::abort();
    std::vector<uint8_t> back;
    if (cipher.DecryptBuffer(file.data(), file.size(), kPhrase, tag, back) != DCipher::CIPHER_OK) std::abort();
    if (back != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 4) {
    case 0: RawBuffer(data + 1, size - 1); break;
    case 1: WholeFile(data + 1, size - 1); break;
    case 2: DamagedChunks(data + 1, size - 1); break;
    case 3: RoundTrip(data + 1, size - 1); break;
    }
    return 0;
}
