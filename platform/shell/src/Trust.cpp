/*
 * Checks content against a publisher's detached signature, using SHA-256 through OpenSSL's EVP
 * interface. VerifyDetachedSignature takes content and signature from disk and the key from the
 * registry or a file beside the executable, while the two VerifyDetachedSignatureBytes overloads
 * take content and signature from memory and the key from the caller. All three end in
 * VerifyWithKey, which pulls the content through a feed callback and so need not know where the
 * bytes come from. Zero means verified; the other codes tell which input was missing or refused.
 */
#include "platform/Trust.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/Sync.h"

namespace zuvo::shell {

namespace {

// A PEM public key is well below this; a longer setting is not a key.
constexpr DWORD kMaxKeyBytes = 64 * 1024;
// Signatures of RSA keys up to 16384 bits and of every EC curve fit.
constexpr DWORD kMaxSignatureBytes = 4096;
// Files are hashed in pieces of this size, so memory use does not grow with the file.
constexpr DWORD kChunk = 64 * 1024;

struct HandleCloser {
    void operator()(void* h) const {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle OpenForReading(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // A failed open becomes null because INVALID_HANDLE_VALUE is itself non-null and would pass
    // the callers' test of the unique_ptr.
    return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool ReadSignature(const std::u16string& path, std::vector<unsigned char>& sig) {
    FileHandle f = OpenForReading(path);
    if (!f) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(f.get(), &high);
    // The size is bounded before the buffer is allocated, and a non-zero high half means a file of
    // 4 GB or more.
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size > kMaxSignatureBytes) return false;
    sig.resize(size);
    DWORD read = 0;
    // A short read counts as failure, so sig is complete whenever this returns true.
    return ReadFile(f.get(), sig.data(), size, &read, nullptr) && read == size;
}

bool KeyFromRegistry(std::string& pem) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPublisherKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns type and size, so the limits are applied
    // before memory is reserved.
    bool ok = RegQueryValueExW(key, kPublisherKeyValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              type == REG_SZ && size > 0 && size <= kMaxKeyBytes;
    std::u16string text;
    if (ok) {
        // Registry sizes are in bytes, while the string counts two-byte units: 200 bytes make 100
        // characters.
        text.resize(size / sizeof(char16_t));
        ok = RegQueryValueExW(key, kPublisherKeyValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
             ERROR_SUCCESS;
        text.resize(size / sizeof(char16_t));
    }
    RegCloseKey(key);
    if (!ok) return false;
    // PEM is ASCII; anything else is not a key.
    pem.clear();
    for (char16_t c : text) {
        // The stored size may include a terminating zero, which must not end up in the PEM text.
        if (c == 0) break;
        if (c > 0x7F) return false;
        pem += static_cast<char>(c);
    }
    return !pem.empty();
}

bool KeyFromFile(std::string& pem) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    // readlink writes no terminating zero, so the length comes from its result.
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    path = path.substr(0, slash + 1) + kPublisherKeyFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One byte more than the limit is requested so that an oversized file shows itself: 65537
    // bytes read means too long, 65536 is still accepted.
    pem.assign(kMaxKeyBytes + 1, '\0');
    in.read(pem.data(), static_cast<std::streamsize>(pem.size()));
    pem.resize(static_cast<size_t>(in.gcount()));
    return !pem.empty() && pem.size() <= kMaxKeyBytes;
}

EVP_PKEY* ParseKey(const std::string& pem) {
    // The BIO reads pem's memory in place, so pem must outlive it. The cast to int loses nothing,
    // as each caller in this file holds pem to kMaxKeyBytes.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

}  // namespace

// A registry value that is absent, oversized or not ASCII falls through to the file. When both
// fail, pem may hold partial text and must not be used.
bool ReadPublisherKey(std::string& pem) { return KeyFromRegistry(pem) || KeyFromFile(pem); }

namespace {

// The check once the signature is read and the key parsed: feed hands the
// content to update, chunk by chunk, false on a read error.
template <typename Feed>
LONG VerifyWithKey(const unsigned char* sig, size_t sigSize, EVP_PKEY* key, Feed feed) {
    if (!key) return CERT_E_UNTRUSTEDROOT;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return TRUST_E_SUBJECT_NOT_TRUSTED;
    auto update = [&ctx](const unsigned char* bytes, size_t n) {
        return EVP_DigestVerifyUpdate(ctx.get(), bytes, n) == 1;
    };
    // If feed stops early, the digest covers only part of the content, so the signature is not
    // even compared.
    if (!feed(update)) return TRUST_E_SUBJECT_NOT_TRUSTED;
    // 0 is a signature that does not match, below 0 one that is malformed:
    // both say the file is not the one the maker signed.
    bool verified = EVP_DigestVerifyFinal(ctx.get(), sig, sigSize) == 1;
    // OpenSSL keeps errors in a per-thread queue; a failed check would otherwise leave entries for
    // later, unrelated OpenSSL calls to find.
    ERR_clear_error();
    return verified ? 0 : TRUST_E_BAD_DIGEST;
}

// The same, the key's text parsed first.
template <typename Feed>
LONG VerifyContent(const std::vector<unsigned char>& sig, const std::string& pem, Feed feed) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(ParseKey(pem), EVP_PKEY_free);
    if (!key) return CERT_E_UNTRUSTEDROOT;
    return VerifyWithKey(sig.data(), sig.size(), key.get(), feed);
}

}  // namespace

LONG VerifyDetachedSignature(const WCHAR* path) {
    if (!path || !*path) return TRUST_E_FILE_NOT_FOUND;
    std::u16string file(path);
    FileHandle data = OpenForReading(file);
    // Content is tested before signature and key, so a missing file is reported as such even if
    // its signature is missing too. For setup.bin the signature is looked up as setup.bin.sig.
    if (!data) return TRUST_E_FILE_NOT_FOUND;

    std::vector<unsigned char> sig;
    if (!ReadSignature(file + u".sig", sig)) return TRUST_E_NOSIGNATURE;

    std::string pem;
    if (!ReadPublisherKey(pem)) return CERT_E_UNTRUSTEDROOT;
    return VerifyContent(sig, pem, [&data](auto& update) {
        std::vector<unsigned char> buf(kChunk);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(data.get(), buf.data(), kChunk, &read, nullptr)) return false;
            // A successful read of zero bytes is the end of the file; this is the only way the
            // loop reports success.
            if (read == 0) return true;
            if (!update(buf.data(), read)) return false;
        }
    });
}

LONG VerifyDetachedSignatureBytes(const void* content, size_t size, const void* signature, size_t signatureSize,
                                  const std::string& pem) {
    // Null content is accepted only with size zero, which is verified as an empty message.
    if (!content && size) return TRUST_E_FILE_NOT_FOUND;
    // The bounds of a signature file.
    if (!signature || signatureSize == 0 || signatureSize > kMaxSignatureBytes) return TRUST_E_NOSIGNATURE;
    if (pem.empty() || pem.size() > kMaxKeyBytes) return CERT_E_UNTRUSTEDROOT;
    const auto* s = static_cast<const unsigned char*>(signature);
    std::vector<unsigned char> sig(s, s + signatureSize);
    return VerifyContent(sig, pem, [content, size](auto& update) {
        return size == 0 || update(static_cast<const unsigned char*>(content), size);
    });
}

PublicKey::PublicKey(const std::string& pem) {
    // A key text that does not parse leaves m_key null without any report here; VerifyWithKey then
    // answers CERT_E_UNTRUSTEDROOT.
    if (!pem.empty() && pem.size() <= kMaxKeyBytes) m_key = ParseKey(pem);
}

PublicKey::~PublicKey() { EVP_PKEY_free(m_key); }

LONG VerifyDetachedSignatureBytes(const void* content, size_t size, const void* signature, size_t signatureSize,
                                  const PublicKey& key) {
    if (!content && size) return TRUST_E_FILE_NOT_FOUND;
    if (!signature || signatureSize == 0 || signatureSize > kMaxSignatureBytes) return TRUST_E_NOSIGNATURE;
    // The key is already parsed, so checking many items with one PublicKey avoids reading the PEM
    // each time.
    return VerifyWithKey(static_cast<const unsigned char*>(signature), signatureSize, key.m_key,
                         [content, size](auto& update) {
                             return size == 0 || update(static_cast<const unsigned char*>(content), size);
                         });
}

}  // namespace zuvo::shell
