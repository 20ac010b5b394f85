// One partition filter file: a Bloom filter over MAC addresses.
//
// Big-endian; i32/i64 signed:
//   0  i32 version (above 1 refused)    4  i64 timestamp
//   12 i32 partition id                 16 i32 size (reported, not interpreted)
//   20 i32 e: the filter has 2^e bits   24 i32 k: hash count
//   28 i32 bits offset                  32 k x i32 digest bit offsets
//   bits offset: 2^e / 8 bytes of bits (most significant bit first), then 8
//   bytes counted but never read.
// Every count and offset is checked against the file before it is used:
// 1 <= e <= 31, 0 <= k <= 64, each digest offset within 0..128-e, the bits
// inside the file after the offsets.
#pragma once

#include "BloomApi.h"
#include "EZuvo_CC_Errs.h"
#include "MZuvoFileHandler.h"
#include "platform/WinTypes.h"

class CZuvoBitsFile;

class BLOOM_API MZuvoFilter {
public:
    virtual bool IsMacExists(const unsigned char* mac) = 0;
    virtual int ModifiedSecSince1970InUTC() = 0;
    virtual EZuvo_CC_Errs DeleteFileW() = 0;

protected:
    ~MZuvoFilter() = default;
};

class BLOOM_API CZuvoBloomFilterHeader {
public:
    static constexpr int MAX_VERSION = 1;
    static constexpr int MAX_HASH_COUNT = 64;
    static constexpr int MAX_EXPONENT = 31;
    static constexpr int DIGEST_BITS = 128;
    static constexpr int FIXED_BYTES = 32;

    CZuvoBloomFilterHeader() = default;
    ~CZuvoBloomFilterHeader() { delete[] m_offsets; }
    CZuvoBloomFilterHeader(const CZuvoBloomFilterHeader&) = delete;
    CZuvoBloomFilterHeader& operator=(const CZuvoBloomFilterHeader&) = delete;

    int m_version = 0;
    INT64 m_timestamp = 0;
    int m_partitionId = 0;
    int m_size = 0;
    int m_exponent = 0;
    int m_bitsOffset = 0;
    int m_hashCount = 0;
    int* m_offsets = nullptr;         // m_hashCount digest bit offsets, owned
    CZuvoBitsFile* m_file = nullptr;  // not owned
};

// The filter's access to its file, through the factory's handler.
class BLOOM_API CZuvoBitsFile {
public:
    CZuvoBitsFile(MZuvoFileHandler* handler, const CZuvoCommCacheFactory& factory)
        : m_handler(handler), m_factory(factory) {}
    virtual ~CZuvoBitsFile();
    virtual int ModifiedSecSince1970InUTC() { return m_handler->ModifiedSecSince1970InUTC(); }
    virtual EZuvo_CC_Errs DeleteFile() { return m_handler->DeleteFileW(); }

    bool ComparePath(const char* path) { return m_handler->ComparePath(path); }
    EZuvo_CC_Errs GetFileSize(int& size) { return m_handler->Size(size); }
    EZuvo_CC_Errs ReadInt32(int& value) { return m_handler->ReadInt32(value); }
    EZuvo_CC_Errs ReadInt64(INT64& value) { return m_handler->ReadInt64(value); }
    EZuvo_CC_Errs GetFileName(char* buffer, int& length) { return m_handler->GetFullFileName(buffer, length); }
    // Bit n of the array that starts at byte bitsOffset: true/false into bit.
    EZuvo_CC_Errs ReadBit(INT64 bitsOffset, INT64 n, bool& bit);

private:
    CZuvoBitsFile(const CZuvoBitsFile&) = delete;
    CZuvoBitsFile& operator=(const CZuvoBitsFile&) = delete;

    MZuvoFileHandler* m_handler;
    CZuvoCommCacheFactory m_factory;
};

class BLOOM_API CZuvoBloomFilter : public MZuvoFilter {
public:
    // Null when the factory is incomplete or memory runs out; otherwise a
    // filter whose GetErrCode tells how the file loaded.
    static CZuvoBloomFilter* Create(const char* path, const CZuvoCommCacheFactory* factory);
    virtual ~CZuvoBloomFilter();

    EZuvo_CC_Errs GetErrCode() const { return m_error; }
    const CZuvoBloomFilterHeader* GetHeader() const { return m_header; }

    // Only a filter that loaded without error reports a member.
    bool IsMacExists(const unsigned char* mac) override;
    int ModifiedSecSince1970InUTC() override;
    EZuvo_CC_Errs DeleteFileW() override;
    bool ComparePath(const char* path);
    EZuvo_CC_Errs GetFileSize(int& size);
    // The name after the path's last '\'; length: capacity in, name length out.
    EZuvo_CC_Errs GetFileNameOnly(char* buffer, int& length);

protected:
    explicit CZuvoBloomFilter(const CZuvoCommCacheFactory& factory) : m_factory(factory) {}

private:
    CZuvoBloomFilter(const CZuvoBloomFilter&) = delete;
    CZuvoBloomFilter& operator=(const CZuvoBloomFilter&) = delete;
    EZuvo_CC_Errs ReadHeader();

    EZuvo_CC_Errs m_error = EZuvo_CC_Success;
    CZuvoBitsFile* m_bitsFile = nullptr;
    CZuvoBloomFilterHeader* m_header = nullptr;
    CZuvoCommCacheFactory m_factory;
    MZuvoMD5* m_md5 = nullptr;  // made at the first test, released with the filter
};
