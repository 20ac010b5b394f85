// A signing key made by a test: an EC P-256 key pair, its public half as PEM
// and detached SHA-256 signatures of byte strings, for checking the trust
// check against a key the test controls. Link OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

namespace zuvo::test {

class SigningKey {
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool Valid() const { return m_key != nullptr; }

    std::string PublicPem() const {
        std::string pem;
        BIO* bio = BIO_new(BIO_s_mem());
        if (bio && PEM_write_bio_PUBKEY(bio, m_key) == 1) {
            char* data = nullptr;
            long n = BIO_get_mem_data(bio, &data);
            pem.assign(data, static_cast<size_t>(n));
        }
        BIO_free(bio);
        return pem;
    }

    // The raw (DER) signature of the SHA-256 digest of data; empty on failure.
    std::string Sign(const std::string& data) const {
        std::string sig;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t len = 0;
        if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
            sig.resize(len);
            if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                               reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1)
                sig.resize(len);
            else sig.clear();
        }
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY* m_key;
};

}  // namespace zuvo::test
