// The file steps both credential stores share: the encrypted file is read
// into memory and written from memory, is its owner's alone (0600), and a
// write that would store the bytes already on disk is skipped, so a store's
// save in its destructor at exit writes only unsaved changes.
#pragma once

#include <vector>

#include "CPrefFile.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CCredentialFile : protected CPrefFile {
protected:
    CCredentialFile();
    ~CCredentialFile();
    CCredentialFile(const CCredentialFile&) = delete;
    CCredentialFile& operator=(const CCredentialFile&) = delete;

    // The plain content of the file; false when there is none or it cannot
    // be decrypted.
    bool ReadCredentials(std::vector<BYTE>& plain);
    // What was read is what the file holds (call after parsing it).
    void KeepAsStored(const std::vector<BYTE>& plain);
    // Writes plain encrypted unless the file already holds it, then wipes it.
    bool WriteCredentials(std::vector<BYTE>& plain);

private:
    std::vector<BYTE> m_stored;
    bool m_haveStored = false;
};
