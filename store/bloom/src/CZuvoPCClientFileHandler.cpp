#include "CZuvoPCClientFileHandler.h"

#include <cstring>
#include <memory>
#include <new>

#include "CClassFactory.h"
#include <openssl/md5.h>
#include "IBinaryFile.h"
#include "NFileOpers.h"

CZuvoPCClientFileHandler* CZuvoPCClientFileHandler::NewL(const char* path) {
    CZuvoPCClientFileHandler* handler = new (std::nothrow) CZuvoPCClientFileHandler;
    if (handler) handler->ConstructL(path);
    return handler;
}

CZuvoPCClientFileHandler* CZuvoPCClientFileHandler::NewLC(const char* path) { return NewL(path); }

MZuvoFileHandler* CZuvoPCClientFileHandler::NewML(const char* path) { return NewL(path); }

void CZuvoPCClientFileHandler::DeleteFileHandler(MZuvoFileHandler* handler) {
    delete static_cast<CZuvoPCClientFileHandler*>(handler);
}

CZuvoPCClientFileHandler::~CZuvoPCClientFileHandler() { delete[] m_contents; }

void CZuvoPCClientFileHandler::ConstructL(const char* path) { SetFullFileName(path); }

std::u16string CZuvoPCClientFileHandler::WidePath() const {
    std::u16string wide;
    for (char c : m_path) wide += static_cast<WCHAR>(static_cast<unsigned char>(c));
    return wide;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::OpenFileForReadShare() {
    if (!m_pathSet) return EZuvo_CC_NotLoaded;
    if (m_loaded) return EZuvo_CC_Success;
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file) return EZuvo_CC_FileError;
    // Held only while it is read: the contents are served from memory.
    if (!file->Create(WidePath().c_str(), EAccessRead, EOpenExisting, false)) return EZuvo_CC_FileError;
    DWORD size = file->GetSize();
    if (size == 0 || size > 0x7FFFFFFFu) return EZuvo_CC_FileError;
    BYTE* contents = new (std::nothrow) BYTE[size];
    if (!contents) return EZuvo_CC_NoMemory;
    DWORD got = 0;
    while (got < size) {
        DWORD n = file->Read(contents + got, size - got);
        if (n == 0) break;
        got += n;
    }
    if (got != size) {
        delete[] contents;
        return EZuvo_CC_FileError;
    }
    int modified = static_cast<int>(file->GetLatModifiedTime());
    file->Close();
    Adopt(contents, static_cast<int>(size), modified);
    return EZuvo_CC_Success;
}

void CZuvoPCClientFileHandler::Adopt(BYTE* contents, int size, int modified) {
    delete[] m_contents;
    m_contents = contents;
    m_size = size;
    m_modified = modified;
    m_position = 0;
    m_loaded = true;
}

MZuvoFileHandler* CZuvoPCClientFileHandler::NewFromBytes(const char* path, const BYTE* bytes, size_t size) {
    // The same bounds as a file read.
    if (!bytes || size == 0 || size > 0x7FFFFFFFu) return nullptr;
    CZuvoPCClientFileHandler* handler = NewL(path);
    BYTE* contents = handler ? new (std::nothrow) BYTE[size] : nullptr;
    if (!contents) {
        delete handler;
        return nullptr;
    }
    std::memcpy(contents, bytes, size);
    handler->Adopt(contents, static_cast<int>(size), 0);
    return handler;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::CloseFile() { return EZuvo_CC_Success; }

EZuvo_CC_Errs CZuvoPCClientFileHandler::Seek(int position) {
    if (!m_loaded) return EZuvo_CC_NotLoaded;
    if (static_cast<unsigned>(position) >= static_cast<unsigned>(m_size)) return EZuvo_CC_FileError;
    m_position = position;
    return EZuvo_CC_Success;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::Size(int& size) {
    EZuvo_CC_Errs result = OpenFileForReadShare();
    if (result != EZuvo_CC_Success) return result;
    size = m_size;
    return EZuvo_CC_Success;
}

int CZuvoPCClientFileHandler::ReadByte() {
    if (OpenFileForReadShare() != EZuvo_CC_Success || m_position >= m_size) return -1;
    return m_contents[m_position++];
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::ReadInt32(int& value) {
    value = 0;
    EZuvo_CC_Errs result = OpenFileForReadShare();
    if (result != EZuvo_CC_Success) return result;
    if (m_size - m_position < 4) return EZuvo_CC_FileError;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | m_contents[m_position + i];
    value = static_cast<int>(v);
    m_position += 4;
    return EZuvo_CC_Success;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::ReadInt64(INT64& value) {
    value = 0;
    EZuvo_CC_Errs result = OpenFileForReadShare();
    if (result != EZuvo_CC_Success) return result;
    if (m_size - m_position < 8) return EZuvo_CC_FileError;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | m_contents[m_position + i];
    value = static_cast<INT64>(v);
    m_position += 8;
    return EZuvo_CC_Success;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::SetFullFileName(const char* path) {
    if (m_pathSet) return EZuvo_CC_FileError;
    if (!path) return EZuvo_CC_NotLoaded;
    m_path = path;
    m_pathSet = true;
    return EZuvo_CC_Success;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::GetFullFileName(char* buffer, int& length) {
    if (!m_pathSet) return EZuvo_CC_NotLoaded;
    if (!buffer || length < static_cast<int>(m_path.size()) + 1) return EZuvo_CC_BufferTooSmall;
    std::memcpy(buffer, m_path.c_str(), m_path.size() + 1);
    length = static_cast<int>(m_path.size());
    return EZuvo_CC_Success;
}

bool CZuvoPCClientFileHandler::ComparePath(const char* path) { return m_pathSet && path && m_path == path; }

int CZuvoPCClientFileHandler::ModifiedSecSince1970InUTC() {
    OpenFileForReadShare();
    return m_loaded ? m_modified : 0;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::DeleteFileW() {
    if (!m_pathSet) return EZuvo_CC_NotLoaded;
    return NFileOpers::EraseFile(WidePath().c_str()) ? EZuvo_CC_Success : EZuvo_CC_FileError;
}

EZuvo_CC_Errs CZuvoPCClientFileHandler::CopyTo(const char* target) {
    if (!m_pathSet || !target) return EZuvo_CC_NotLoaded;
    std::u16string wideTarget;
    for (const char* p = target; *p; ++p) wideTarget += static_cast<WCHAR>(static_cast<unsigned char>(*p));
    return NFileOpers::CloneFile(WidePath().c_str(), wideTarget.c_str()) ? EZuvo_CC_Success : EZuvo_CC_FileError;
}

CZuvoPCClientMD5* CZuvoPCClientMD5::NewL() { return new (std::nothrow) CZuvoPCClientMD5; }
CZuvoPCClientMD5* CZuvoPCClientMD5::NewLC() { return NewL(); }
MZuvoMD5* CZuvoPCClientMD5::NewML() { return NewL(); }
void CZuvoPCClientMD5::DeleteFileHandler(MZuvoMD5* md5) { delete static_cast<CZuvoPCClientMD5*>(md5); }

bool CZuvoPCClientMD5::IsBitOn(const unsigned char* bytes, int bit) { return (bytes[bit / 8] >> (7 - bit % 8)) & 1; }

INT64 CZuvoPCClientMD5::GetIndexResult(const unsigned char* digest, int startBit, int bitCount) {
    // Bits outside the digest are never read: the range is clipped to it.
    if (startBit < 0 || bitCount <= 0 || startBit >= 128) return 0;
    if (bitCount > 63) bitCount = 63;
    if (startBit + bitCount > 128) bitCount = 128 - startBit;
    // The digest as one 128-bit number, byte 0 most significant.
    using U128 = unsigned __int128;
    U128 whole = 0;
    for (int i = 0; i < 16; ++i) whole = whole << 8 | digest[i];
    U128 mask = (U128(1) << bitCount) - 1;
    return static_cast<INT64>((whole >> (128 - startBit - bitCount)) & mask);
}

EZuvo_CC_Errs CZuvoPCClientMD5::GetHash(const unsigned char* mac, int e, int k, const int* offsets, INT64* indexes) {
    // The standard MD5 digest (RFC 1321) of the 6 bytes, by the host's
    // libcrypto: the same digest as the file cipher's, at the speed of the
    // platform's own implementation.
    unsigned char digest[MD5_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(mac, 6, digest);
#pragma GCC diagnostic pop
    // The digest as one 128-bit number, byte 0 most significant; each index
    // is e bits of it (offsets were checked against the digest's width).
    using U128 = unsigned __int128;
    uint64_t high, low;
    std::memcpy(&high, digest, 8);
    std::memcpy(&low, digest + 8, 8);
    const U128 whole = U128(__builtin_bswap64(high)) << 64 | __builtin_bswap64(low);
    const U128 mask = (U128(1) << (e > 63 ? 63 : e)) - 1;
    for (int i = 0; i < k; ++i) {
        int start = offsets[i];
        indexes[i] = (start >= 0 && start + e <= 128) ? static_cast<INT64>((whole >> (128 - start - e)) & mask)
                                                      : GetIndexResult(digest, start, e);
    }
    return EZuvo_CC_Success;
}
