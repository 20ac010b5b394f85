#include "CZuvoBloomFilter.h"

#include <cstring>
#include <new>

CZuvoBitsFile::~CZuvoBitsFile() {
    if (m_handler && m_factory.m_deleteHandler) m_factory.m_deleteHandler(m_handler);
}

EZuvo_CC_Errs CZuvoBitsFile::ReadBit(INT64 bitsOffset, INT64 n, bool& bit) {
    INT64 position = bitsOffset + n / 8;
    if (position < 0 || position > 0x7FFFFFFF) return EZuvo_CC_FileError;
    EZuvo_CC_Errs result = m_handler->Seek(static_cast<int>(position));
    if (result != EZuvo_CC_Success) return result;
    int byte = m_handler->ReadByte();
    if (byte < 0) return EZuvo_CC_BitReadError;
    bit = (byte >> (7 - n % 8)) & 1;
    return EZuvo_CC_Success;
}

CZuvoBloomFilter* CZuvoBloomFilter::Create(const char* path, const CZuvoCommCacheFactory* factory) {
    if (!factory || !factory->IsComplete()) return nullptr;
    CZuvoBloomFilter* filter = new (std::nothrow) CZuvoBloomFilter(*factory);
    if (!filter) return nullptr;
    MZuvoFileHandler* handler = factory->m_newHandler(path);
    if (handler) filter->m_bitsFile = new (std::nothrow) CZuvoBitsFile(handler, *factory);
    if (!filter->m_bitsFile) {
        if (handler) factory->m_deleteHandler(handler);
        filter->m_error = EZuvo_CC_NoMemory;
        return filter;
    }
    filter->m_error = filter->ReadHeader();
    return filter;
}

CZuvoBloomFilter::~CZuvoBloomFilter() {
    if (m_md5) m_factory.m_deleteMD5(m_md5);
    delete m_header;
    delete m_bitsFile;
}

EZuvo_CC_Errs CZuvoBloomFilter::ReadHeader() {
    m_header = new (std::nothrow) CZuvoBloomFilterHeader;
    if (!m_header) return EZuvo_CC_NoMemory;
    m_header->m_file = m_bitsFile;
    CZuvoBloomFilterHeader& h = *m_header;
    // The whole file is loaded by the first read; its size bounds every
    // count and offset before the offsets array is allocated or the bits read.
    int fileSize = 0;
    // A refused header is left empty: every number 0 and no offsets.
    auto refuse = [&h](EZuvo_CC_Errs error) {
        delete[] h.m_offsets;
        h.m_offsets = nullptr;
        h.m_version = h.m_partitionId = h.m_size = h.m_exponent = h.m_bitsOffset = h.m_hashCount = 0;
        h.m_timestamp = 0;
        return error;
    };
    if (m_bitsFile->ReadInt32(h.m_version) != EZuvo_CC_Success) return refuse(EZuvo_CC_BadHeader);
    if (h.m_version > CZuvoBloomFilterHeader::MAX_VERSION) return refuse(EZuvo_CC_BadVersion);
    if (m_bitsFile->ReadInt64(h.m_timestamp) != EZuvo_CC_Success ||
        m_bitsFile->ReadInt32(h.m_partitionId) != EZuvo_CC_Success ||
        m_bitsFile->ReadInt32(h.m_size) != EZuvo_CC_Success ||
        m_bitsFile->ReadInt32(h.m_exponent) != EZuvo_CC_Success ||
        m_bitsFile->ReadInt32(h.m_hashCount) != EZuvo_CC_Success ||
        m_bitsFile->ReadInt32(h.m_bitsOffset) != EZuvo_CC_Success ||
        m_bitsFile->GetFileSize(fileSize) != EZuvo_CC_Success)
        return refuse(EZuvo_CC_BadHeader);
    const int e = h.m_exponent, k = h.m_hashCount;
    if (e < 1 || e > CZuvoBloomFilterHeader::MAX_EXPONENT || k < 0 || k > CZuvoBloomFilterHeader::MAX_HASH_COUNT ||
        h.m_bitsOffset < CZuvoBloomFilterHeader::FIXED_BYTES + 4 * k || h.m_bitsOffset > fileSize)
        return refuse(EZuvo_CC_BadHeader);
    int* offsets = new (std::nothrow) int[k > 0 ? k : 1];
    if (!offsets) return refuse(EZuvo_CC_NoMemory);
    h.m_offsets = offsets;
    for (int i = 0; i < k; ++i) {
        // Every index must lie inside the 128-bit digest.
        if (m_bitsFile->ReadInt32(offsets[i]) != EZuvo_CC_Success || offsets[i] < 0 ||
            offsets[i] > CZuvoBloomFilterHeader::DIGEST_BITS - e)
            return refuse(EZuvo_CC_BadHeader);
    }
    INT64 bitBytes = (INT64{1} << e) / 8;
    if (static_cast<INT64>(fileSize) - 8 - h.m_bitsOffset != bitBytes) return EZuvo_CC_BadLength;
    return EZuvo_CC_Success;
}

bool CZuvoBloomFilter::IsMacExists(const unsigned char* mac) {
    if (m_error != EZuvo_CC_Success || !m_header || !m_bitsFile || !mac) return false;
    const CZuvoBloomFilterHeader& h = *m_header;
    INT64 indexes[CZuvoBloomFilterHeader::MAX_HASH_COUNT];
    // The digest helper has no state: one serves every test of this filter.
    if (!m_md5) m_md5 = m_factory.m_newMD5();
    if (!m_md5) return false;
    if (m_md5->GetHash(mac, h.m_exponent, h.m_hashCount, h.m_offsets, indexes) != EZuvo_CC_Success) return false;
    for (int i = 0; i < h.m_hashCount; ++i) {
        bool bit = false;
        if (m_bitsFile->ReadBit(h.m_bitsOffset, indexes[i], bit) != EZuvo_CC_Success || !bit) return false;
    }
    return true;
}

int CZuvoBloomFilter::ModifiedSecSince1970InUTC() { return m_bitsFile ? m_bitsFile->ModifiedSecSince1970InUTC() : 0; }

EZuvo_CC_Errs CZuvoBloomFilter::DeleteFileW() { return m_bitsFile ? m_bitsFile->DeleteFile() : EZuvo_CC_NotLoaded; }

bool CZuvoBloomFilter::ComparePath(const char* path) { return m_bitsFile && m_bitsFile->ComparePath(path); }

EZuvo_CC_Errs CZuvoBloomFilter::GetFileSize(int& size) {
    return m_bitsFile ? m_bitsFile->GetFileSize(size) : EZuvo_CC_NotLoaded;
}

EZuvo_CC_Errs CZuvoBloomFilter::GetFileNameOnly(char* buffer, int& length) {
    if (!m_bitsFile) {
        if (buffer && length > 0) buffer[0] = 0;
        length = 0;
        return EZuvo_CC_NotLoaded;
    }
    char full[256];
    int fullLength = sizeof full;
    EZuvo_CC_Errs result = m_bitsFile->GetFileName(full, fullLength);
    if (result != EZuvo_CC_Success) return result;
    const char* name = std::strrchr(full, '\\');
    name = name ? name + 1 : full;
    int nameLength = static_cast<int>(std::strlen(name));
    if (!buffer || length < nameLength + 1) return EZuvo_CC_BufferTooSmall;
    std::memcpy(buffer, name, nameLength + 1);
    length = nameLength;
    return EZuvo_CC_Success;
}
