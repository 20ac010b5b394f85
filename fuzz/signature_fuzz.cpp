// A downloaded file is trusted only when the detached signature beside it
// verifies against the maker's public key. The signature file comes from the
// download: whatever it holds, the check must neither read out of bounds nor
// report a trusted file unless the signature is the key's own. The key is a
// machine setting, parsed once per process here as the check parses it once
// per file (its text is read by the crypto library's PEM reader); each input
// is the signature file, checked against one of two keys of the test's own
// (the first byte chooses: an EC key, whose signatures are DER structures,
// or an RSA key, whose signatures are padded blocks). The check runs on the
// bytes in memory, as it does once it has read the file and its signature
// (the readers have unit tests).
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Trust.h"

namespace {

// The PEM text of a public key made once per process; no private key of it
// is kept, so no input can carry a valid signature.
std::string PublicPem(EVP_PKEY* key) {
    std::string text;
    BIO* bio = BIO_new(BIO_s_mem());
    if (key && bio && PEM_write_bio_PUBKEY(bio, key) == 1) {
        char* out = nullptr;
        long n = BIO_get_mem_data(bio, &out);
        text.assign(out, static_cast<size_t>(n));
    }
    BIO_free(bio);
    EVP_PKEY_free(key);
    return text;
}

const zuvo::shell::PublicKey& Key(bool rsa) {
    static const zuvo::shell::PublicKey ec(PublicPem(EVP_EC_gen("P-256")));
    static const zuvo::shell::PublicKey rsaKey(PublicPem(EVP_RSA_gen(2048)));
    const zuvo::shell::PublicKey& key = rsa ? rsaKey : ec;
    if (!key.Valid()) std::abort();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char kContent[] = "the downloaded file";
    const bool rsa = data[0] & 1;
    // No input holds a signature by a private key it does not have.
    if (zuvo::shell::VerifyDetachedSignatureBytes(kContent, sizeof kContent - 1, data + 1, size - 1, Key(rsa)) == 0)
        std::abort();
    return 0;
}
