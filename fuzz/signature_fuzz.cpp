// A downloaded file is trusted only when the detached signature beside it
// verifies against the maker's public key. The signature file comes from the
// download and the key from a machine setting: whatever either holds, the
// check must neither read out of bounds nor report a trusted file unless the
// signature is the key's own. The first byte chooses what the input is:
// 0: the signature file, checked with a valid key of the test's own;
// 1: the key's PEM text, with a signature of the input's next bytes;
// 2: the DER body of the key (a PEM wrapping of the input), with a
//    signature of the input's next bytes.
// The check runs on the bytes in memory, as it does once it has read the
// file, its signature and the key's setting (the readers have unit tests).
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Trust.h"

namespace {

// The PEM text of a public key made once per process; no private key of it
// is kept, so no input can carry a valid signature.
const std::string& ValidKey() {
    static const std::string pem = [] {
        std::string text;
        EVP_PKEY* key = EVP_EC_gen("P-256");
        BIO* bio = BIO_new(BIO_s_mem());
        if (key && bio && PEM_write_bio_PUBKEY(bio, key) == 1) {
            char* out = nullptr;
            long n = BIO_get_mem_data(bio, &out);
            text.assign(out, static_cast<size_t>(n));
        }
        BIO_free(bio);
        EVP_PKEY_free(key);
        return text;
    }();
    return pem;
}

std::string Base64Lines(const uint8_t* data, size_t size) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) v |= data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[v & 63] : '=';
        if (out.size() % 65 == 64) out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0] % 3;
    const size_t split = 2 + data[1] % (size - 1 > 2 ? size - 1 : 2);
    const size_t cut = split < size ? split : size;
    static const char kContent[] = "the downloaded file";
    std::string pem;
    const uint8_t* sig = data + cut;
    size_t sigSize = size - cut;
    if (mode == 0) {
        pem = ValidKey();
        sig = data + 1;
        sigSize = size - 1;
    } else if (mode == 1) {
        pem.assign(reinterpret_cast<const char*>(data + 2), cut - 2);
    } else {
        pem = "-----BEGIN PUBLIC KEY-----\n" + Base64Lines(data + 2, cut - 2) + "\n-----END PUBLIC KEY-----\n";
    }
    // No input holds a signature by a private key it does not have.
    if (zuvo::shell::VerifyDetachedSignatureBytes(kContent, sizeof kContent - 1, sig, sigSize, pem) == 0 && mode == 0)
        std::abort();
    return 0;
}
