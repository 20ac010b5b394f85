// A downloaded file is trusted only when the detached signature beside it
// verifies against the maker's public key. The signature file comes from the
// download and the key from a machine setting: whatever either holds, the
// check must neither read out of bounds nor report a trusted file unless the
// signature is the key's own. The first byte chooses what the input is:
// 0: the signature file, checked with a valid key of the test's own;
// 1: the key's PEM text, with a signature of the input's next bytes;
// 2: the DER body of the key (a PEM wrapping of the input), with a
//    signature of the input's next bytes.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"
#include "platform/Trust.h"
#include "support/FuzzRoot.h"

namespace {

using zuvo::fuzz::FuzzRoot;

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

void SetKey(const std::string& pem) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, zuvo::shell::kPublisherKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    std::u16string wide(pem.begin(), pem.end());
    for (char16_t& c : wide) c = static_cast<unsigned char>(c);
    RegSetValueExW(key, zuvo::shell::kPublisherKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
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
    FuzzRoot::Path();
    if (size < 2) return 0;
    const uint8_t mode = data[0] % 3;
    const size_t split = 2 + data[1] % (size - 1 > 2 ? size - 1 : 2);
    const size_t cut = split < size ? split : size;
    FuzzRoot::WriteFile("download.bin", reinterpret_cast<const uint8_t*>("the downloaded file"), 19);
    if (mode == 0) {
        SetKey(ValidKey());
        FuzzRoot::WriteFile("download.bin.sig", data + 1, size - 1);
    } else if (mode == 1) {
        SetKey(std::string(reinterpret_cast<const char*>(data + 2), cut - 2));
        FuzzRoot::WriteFile("download.bin.sig", data + cut, size - cut);
    } else {
        SetKey("-----BEGIN PUBLIC KEY-----\n" + Base64Lines(data + 2, cut - 2) + "\n-----END PUBLIC KEY-----\n");
        FuzzRoot::WriteFile("download.bin.sig", data + cut, size - cut);
    }
    std::u16string path = FuzzRoot::Wide("download.bin");
    // No input holds a signature by a private key it does not have.
    if (zuvo::shell::VerifyDetachedSignature(path.c_str()) == 0 && mode == 0) std::abort();
    return 0;
}
