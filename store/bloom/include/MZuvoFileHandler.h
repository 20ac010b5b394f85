// Abstract access to one partition file. A handler is released by the
// callback that belongs to the function that made it (no virtual destructor).
#pragma once

#include "BloomApi.h"
#include "EZuvo_CC_Errs.h"
#include "platform/WinTypes.h"

class BLOOM_API MZuvoFileHandler {
public:
    virtual EZuvo_CC_Errs OpenFileForReadShare() = 0;
    virtual EZuvo_CC_Errs CloseFile() = 0;
    virtual EZuvo_CC_Errs Seek(int position) = 0;
    virtual EZuvo_CC_Errs Size(int& size) = 0;
    // The next byte (0-255), or -1 on a failed load or at the end.
    virtual int ReadByte() = 0;
    virtual EZuvo_CC_Errs ReadInt32(int& value) = 0;
    virtual EZuvo_CC_Errs ReadInt64(INT64& value) = 0;
    virtual EZuvo_CC_Errs SetFullFileName(const char* path) = 0;
    virtual EZuvo_CC_Errs GetFullFileName(char* buffer, int& length) = 0;
    virtual bool ComparePath(const char* path) = 0;
    virtual int ModifiedSecSince1970InUTC() = 0;
    virtual EZuvo_CC_Errs DeleteFileW() = 0;
    virtual EZuvo_CC_Errs CopyTo(const char* target) = 0;

protected:
    ~MZuvoFileHandler() = default;
};

// Abstract MD5 helper: the k filter indexes of a MAC.
class BLOOM_API MZuvoMD5 {
public:
    // mac: 6 bytes; e: the index width in bits; k offsets into the 128-bit
    // digest; fills k indexes.
    virtual EZuvo_CC_Errs GetHash(const unsigned char* mac, int e, int k, const int* offsets, INT64* indexes) = 0;

protected:
    ~MZuvoMD5() = default;
};

// The four callbacks through which filters reach files and digests.
class BLOOM_API CZuvoCommCacheFactory {
public:
    using NewHandler = MZuvoFileHandler* (*)(const char* path);
    using DeleteHandler = void (*)(MZuvoFileHandler* handler);
    using NewMD5 = MZuvoMD5* (*)();
    using DeleteMD5 = void (*)(MZuvoMD5* md5);

    CZuvoCommCacheFactory(NewHandler newHandler, DeleteHandler deleteHandler, NewMD5 newMD5, DeleteMD5 deleteMD5)
        : m_newHandler(newHandler), m_deleteHandler(deleteHandler), m_newMD5(newMD5), m_deleteMD5(deleteMD5) {}
    ~CZuvoCommCacheFactory() {}
    CZuvoCommCacheFactory(const CZuvoCommCacheFactory&) = default;
    CZuvoCommCacheFactory& operator=(const CZuvoCommCacheFactory&) = default;

    bool IsComplete() const { return m_newHandler && m_deleteHandler && m_newMD5 && m_deleteMD5; }

    NewHandler m_newHandler;
    DeleteHandler m_deleteHandler;
    NewMD5 m_newMD5;
    DeleteMD5 m_deleteMD5;
};
