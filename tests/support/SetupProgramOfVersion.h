// The one-file set-up program of another version, for the update path's
// tests: the build's stub with its version record's file and product
// versions changed, joined with the build's payload, signed inside (the
// stub and the payload) and beside ("<file>.sig", the whole file) with the
// build's key, as the build makes the real one. Link OpenSSL::Crypto; the
// includer needs outside/setup-package/bundle on its include path.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Bundle.h"
#include "platform/VersionRecord.h"

namespace zuvo::test {

// The raw signature of the SHA-256 digest of `data` with the private key
// of `keyFile` (PEM); empty on failure.
inline std::string SignWithKeyFile(const std::string& keyFile, const std::string& data) {
    std::string sig;
    FILE* f = std::fopen(keyFile.c_str(), "r");
    EVP_PKEY* key = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    if (key && ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
        sig.resize(len);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1)
            sig.resize(len);
        else sig.clear();
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig;
}

// Writes `out` and "<out>.sig" from the build's bundle work folder (its
// "stub" and "payload.tar.gz") with the version a.b.c.d; false when a part
// cannot be read or signed.
inline bool WriteSetupProgramOfVersion(const std::string& bundleWork, const std::string& keyFile,
                                       const std::string& out, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string stub = read(bundleWork + "/stub");
    const std::string payload = read(bundleWork + "/payload.tar.gz");
    const size_t at = stub.find(std::string("ZUVOVER\0", 8));
    if (stub.empty() || payload.empty() || at == std::string::npos || at + sizeof(ZuvoVersionRecord) > stub.size())
        return false;
    ZuvoVersionRecord rec;
    std::memcpy(&rec, stub.data() + at, sizeof rec);
    rec.fixed.dwFileVersionMS = rec.fixed.dwProductVersionMS = (uint32_t{a} << 16) | b;
    rec.fixed.dwFileVersionLS = rec.fixed.dwProductVersionLS = (uint32_t{c} << 16) | d;
    std::memcpy(stub.data() + at, &rec, sizeof rec);
    const std::string inner = SignWithKeyFile(keyFile, stub + payload);
    if (inner.empty()) return false;
    zuvo::bundle::Trailer t{};
    std::memcpy(t.magic, zuvo::bundle::kMagic, sizeof t.magic);
    t.payloadOffset = stub.size();
    t.payloadSize = payload.size();
    t.signatureSize = inner.size();
    const std::string file = stub + payload + inner + std::string(reinterpret_cast<const char*>(&t), sizeof t);
    const std::string outer = SignWithKeyFile(keyFile, file);
    if (outer.empty()) return false;
    std::ofstream(out, std::ios::binary | std::ios::trunc) << file;
    std::ofstream(out + ".sig", std::ios::binary | std::ios::trunc) << outer;
    return chmod(out.c_str(), 0755) == 0;
}

}  // namespace zuvo::test
