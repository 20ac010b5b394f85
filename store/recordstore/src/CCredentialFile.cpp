#include "CCredentialFile.h"

#include <algorithm>
#include <string>

#include "NFileOpers.h"

namespace {
void Wipe(std::vector<BYTE>& bytes) { std::fill(bytes.begin(), bytes.end(), BYTE{0}); }
}  // namespace

// The crypto library is up before a store exists (the CPrefFile base brings
// it up), so a store's save in its destructor at exit still has it. The
// stores hold secrets: their files are the owner's alone from the first byte.
CCredentialFile::CCredentialFile() { KeepToOwner(); }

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
