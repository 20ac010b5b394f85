// The trust check of downloaded files: a file is trusted when the detached
// signature beside it ("<file>.sig", the raw signature of the file's SHA-256
// digest) verifies against the maker's public key.
//
// The maker's public key (PEM) is a setting of the machine: the string value
// "Publisher Key" of HKEY_LOCAL_MACHINE\Software\Telvora\Zuvo when present,
// else the file "publisher.pem" beside the running program. The check fails
// closed: no key, an unreadable key, a missing or malformed signature, or any
// error of the check gives an error code, never success.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// Results of the check (0 is trusted); the values are the platform's trust
// codes.
#define TRUST_E_PROVIDER_UNKNOWN static_cast<LONG>(0x800B0001u)
#define TRUST_E_SUBJECT_NOT_TRUSTED static_cast<LONG>(0x800B0004u)
#define TRUST_E_NOSIGNATURE static_cast<LONG>(0x800B0100u)
#define TRUST_E_BAD_DIGEST static_cast<LONG>(0x80096010u)
#define CERT_E_UNTRUSTEDROOT static_cast<LONG>(0x800B0109u)
#define TRUST_E_FILE_NOT_FOUND static_cast<LONG>(0x80070002u)  // the file cannot be opened

// OpenSSL's key, declared here so that users of the check need none of its headers.
struct evp_pkey_st;

namespace zuvo::shell {

inline constexpr char16_t kPublisherKeyPath[] = u"Software\\Telvora\\Zuvo";
inline constexpr char16_t kPublisherKeyValue[] = u"Publisher Key";
inline constexpr char kPublisherKeyFile[] = "publisher.pem";

// Checks the file (a path of the product). 0 when its signature verifies
// against the configured key; otherwise one of the codes above:
// TRUST_E_FILE_NOT_FOUND for a file that cannot be read, TRUST_E_NOSIGNATURE
// without a readable signature beside it, CERT_E_UNTRUSTEDROOT without a
// usable key, TRUST_E_BAD_DIGEST when the signature does not match, and
// TRUST_E_SUBJECT_NOT_TRUSTED for any other failure of the check.
LONG VerifyDetachedSignature(const WCHAR* path);

// The same check over bytes in memory: the file's content, its signature
// and the key's PEM text (the check behind VerifyDetachedSignature once it
// has read them), with the same bounds and codes.
LONG VerifyDetachedSignatureBytes(const void* content, size_t size, const void* signature, size_t signatureSize,
                                  const std::string& pem);

// The configured public key's PEM text; false when none is set.
bool ReadPublisherKey(std::string& pem);

// A public key parsed once, for checking many signatures against it (what
// the check does per file once it has parsed the key).
class PublicKey {
public:
    explicit PublicKey(const std::string& pem);
    ~PublicKey();
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;
    // False when the text held no usable key.
    bool Valid() const { return m_key != nullptr; }

private:
    friend LONG VerifyDetachedSignatureBytes(const void*, size_t, const void*, size_t, const PublicKey&);
    ::evp_pkey_st* m_key = nullptr;
};

// The check over bytes in memory against a parsed key, with the codes of
// VerifyDetachedSignatureBytes.
LONG VerifyDetachedSignatureBytes(const void* content, size_t size, const void* signature, size_t signatureSize,
                                  const PublicKey& key);

}  // namespace zuvo::shell
