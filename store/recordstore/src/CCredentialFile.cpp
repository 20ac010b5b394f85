#include "CCredentialFile.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <string>

#include "NFileOpers.h"

namespace {
void Wipe(std::vector<BYTE>& bytes) { std::fill(bytes.begin(), bytes.end(), BYTE{0}); }
}  // namespace

// The stores are process-wide objects that save unsaved changes in their
// destructors. Bringing the crypto library up before a store exists makes
// its exit clean-up registered first, so it runs after the store's
// destructor instead of pulling the cipher away underneath it.
CCredentialFile::CCredentialFile() {
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    KeepToOwner();
}

CCredentialFile::~CCredentialFile() { Wipe(m_stored); }

bool CCredentialFile::ReadCredentials(std::vector<BYTE>& plain) {
    return NFileOpers::FileExists(m_encryptedPath.c_str()) && DecryptToMemory(plain);
}

void CCredentialFile::KeepAsStored(const std::vector<BYTE>& plain) {
    Wipe(m_stored);
    m_stored = plain;
    m_haveStored = true;
}

bool CCredentialFile::WriteCredentials(std::vector<BYTE>& plain) {
    bool saved = true;
    if (!m_haveStored || plain != m_stored) {
        saved = EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
        if (saved) KeepAsStored(plain);
    }
    Wipe(plain);
    return saved;
}
