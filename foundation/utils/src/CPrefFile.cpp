#include "CPrefFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "CFileReplacement.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"

const unsigned int MAX_ENC_PASS = CPrefFile::PASS_PHRASE_SIZE;

namespace {

// The most characters StrToArray converts.
constexpr size_t kMaxConverted = 259;

// The whole file, read while others may still read or replace it; false
// when it cannot be opened or read, or holds more than `most` bytes of
// content besides the cipher's header and padding.
bool ReadWhole(const WCHAR* path, std::vector<BYTE>& data, uint64_t most) {
    data.clear();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    LARGE_INTEGER size;
    // Checked again on the open file: it may have been replaced meanwhile.
    const uint64_t limit = most + DCipher::HEADER_SIZE + 16;
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= limit &&
        size.QuadPart <= 0xffffffffLL) {
        try {
            data.resize(static_cast<size_t>(size.QuadPart));
            DWORD read = 0;
            ok = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    CloseHandle(file);
    if (!ok) data.clear();
    return ok;
}

void Wipe(std::vector<BYTE>& data) {
    if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
    data.clear();
}

}  // namespace

// Encrypted-file objects live as process-wide stores that save at exit:
// the crypto library comes up before any of them exists.
CPrefFile::CPrefFile() {
    DCipher::StartCryptoLibrary();
    std::fill(std::begin(m_tag), std::end(m_tag), 0);
    std::memset(m_passPhrase, 0, sizeof m_passPhrase);
}

CPrefFile::~CPrefFile() { OPENSSL_cleanse(m_passPhrase, sizeof m_passPhrase); }

CPrefFile::CPrefFile(const CPrefFile& other)
    : m_plainPath(other.m_plainPath),
      m_encryptedPath(other.m_encryptedPath),
      m_ownerOnly(other.m_ownerOnly),
      m_maxPlainBytes(other.m_maxPlainBytes) {
    std::copy(std::begin(other.m_tag), std::end(other.m_tag), m_tag);
    std::memcpy(m_passPhrase, other.m_passPhrase, sizeof m_passPhrase);
}

CPrefFile& CPrefFile::operator=(const CPrefFile& other) {
    if (this != &other) {
        std::copy(std::begin(other.m_tag), std::end(other.m_tag), m_tag);
        std::memcpy(m_passPhrase, other.m_passPhrase, sizeof m_passPhrase);
        m_plainPath = other.m_plainPath;
        m_encryptedPath = other.m_encryptedPath;
        m_ownerOnly = other.m_ownerOnly;
        m_maxPlainBytes = other.m_maxPlainBytes;
    }
    return *this;
}

bool CPrefFile::CheckBeforeReading() {
    std::string host;
    if (!zuvo::fs::ToHostPath(m_encryptedPath.c_str(), host)) return false;
    int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A secret file another save left open to the group (an earlier
    // version's, or one whose mode was changed) is narrowed now rather than
    // at its next change, which may never come. A file of another owner
    // stays as it is (and fails the change harmlessly).
    if (ok && m_ownerOnly && (st.st_mode & 077) != 0) (void)fchmod(fd, 0600);
    close(fd);
    if (!ok) return false;
    // The header, the content and at most one block of padding.
    const uint64_t most = static_cast<uint64_t>(DCipher::HEADER_SIZE) + m_maxPlainBytes + 16;
    return static_cast<uint64_t>(st.st_size) <= most;
}

void CPrefFile::UsePassPhrase(NPassPhrases::EPassPhrase phrase) {
    NPassPhrases::Get(phrase, m_passPhrase, sizeof m_passPhrase);
}

bool CPrefFile::Decrypt() {
    CFileReplacement::SweepLeftovers(m_encryptedPath.c_str(), true);
    if (!CheckBeforeReading()) return false;
    DCipher cipher;
    const char* signature = cipher.GetSignature(m_encryptedPath.c_str());
    if (!signature) return false;
    MakeTag(signature);
    return cipher.DecryptFile(m_encryptedPath.c_str(), m_plainPath.c_str(), m_passPhrase, m_tag) == DCipher::CIPHER_OK;
}

bool CPrefFile::DecryptToMemory(std::vector<BYTE>& plain) {
    CFileReplacement::SweepLeftovers(m_encryptedPath.c_str(), true);
    Wipe(plain);
    if (!CheckBeforeReading()) return false;
    std::vector<BYTE> sealed;
    if (!ReadWhole(m_encryptedPath.c_str(), sealed, m_maxPlainBytes)) return false;
    return DecryptBytes(sealed.data(), sealed.size(), plain);
}

bool CPrefFile::DecryptBytes(const BYTE* sealed, size_t size, std::vector<BYTE>& plain) {
    Wipe(plain);
    DCipher cipher;
    const char* signature = cipher.GetSignature(sealed, size);
    if (!signature) return false;
    MakeTag(signature);
    if (cipher.DecryptBuffer(sealed, size, m_passPhrase, m_tag, plain) != DCipher::CIPHER_OK) return false;
    if (plain.size() <= m_maxPlainBytes) return true;
    Wipe(plain);
    return false;
}

void CPrefFile::Encrypt() {
    MakeTag(nullptr);
    DCipher().EncryptFile(m_encryptedPath.c_str(), m_passPhrase, m_tag);
}

bool CPrefFile::EncryptFromMemory(const void* plain, DWORD length) {
    CFileReplacement::SweepLeftovers(m_encryptedPath.c_str(), true);
    if (!plain && length) return false;
    MakeTag(nullptr);
    std::vector<uint8_t> sealed;
    if (DCipher().EncryptBuffer(static_cast<const uint8_t*>(plain), length, m_passPhrase, m_tag, sealed) !=
        DCipher::CIPHER_OK)
        return false;
    CFileReplacement out(m_encryptedPath.c_str(), m_ownerOnly ? FILE_ATTRIBUTE_ENCRYPTED : FILE_ATTRIBUTE_NORMAL);
    return out.Write(sealed.data(), sealed.size()) && out.Commit();
}

bool CPrefFile::CreatePlainCopy() {
    CFileReplacement::SweepLeftovers(m_encryptedPath.c_str(), true);
    DeleteFileW(m_plainPath.c_str());
    HANDLE file = CreateFileW(m_plainPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ENCRYPTED,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool CPrefFile::EncryptPlainCopy() {
    std::vector<BYTE> plain;
    bool ok = ReadWhole(m_plainPath.c_str(), plain, m_maxPlainBytes);
    DeleteUnEncryptedFile();
    ok = ok && EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    Wipe(plain);
    return ok;
}

void CPrefFile::DeleteUnEncryptedFile() { DeleteFileW(m_plainPath.c_str()); }

void CPrefFile::MakeTag(const char* digits) {
    if (!digits) {
        DCipher::NewTag(m_tag);
        return;
    }
    bool ended = false;
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) {
        ended = ended || digits[i] == '\0';
        m_tag[i] = ended ? 0 : digits[i] - '0';
    }
}

void CPrefFile::StrToArray(void* dst, unsigned int dstSize, unsigned int maxLen, const WCHAR* text) const {
    if (!dst) return;
    std::memset(dst, 0, dstSize);
    if (!text) return;
    size_t length = std::min(zuvo::text::WLen(text), kMaxConverted);
    std::string narrow = zuvo::text::NarrowLossy(std::u16string_view(text, length));
    std::memcpy(dst, narrow.data(), std::min<size_t>({narrow.size(), maxLen, dstSize}));
}
