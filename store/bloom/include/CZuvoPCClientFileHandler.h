// The file handler on the platform's binary files: the whole file is read
// into memory once, at the first read, and served from there.
#pragma once

#include <string>

#include "MZuvoFileHandler.h"

class BLOOM_API CZuvoPCClientFileHandler : public MZuvoFileHandler {
public:
    static CZuvoPCClientFileHandler* NewL(const char* path);
    static CZuvoPCClientFileHandler* NewLC(const char* path);
    static MZuvoFileHandler* NewML(const char* path);
    static void DeleteFileHandler(MZuvoFileHandler* handler);
    // A handler whose contents are a copy of the bytes given, as if read from
    // the file at path (it is never opened): the partition parsers run on
    // them unchanged. Null when out of memory or for an empty or too long
    // content, which no file gives either. Released with DeleteFileHandler.
    static MZuvoFileHandler* NewFromBytes(const char* path, const BYTE* bytes, size_t size);
    virtual ~CZuvoPCClientFileHandler();

    EZuvo_CC_Errs OpenFileForReadShare() override;
    EZuvo_CC_Errs CloseFile() override;
    EZuvo_CC_Errs Seek(int position) override;
    EZuvo_CC_Errs Size(int& size) override;
    int ReadByte() override;
    EZuvo_CC_Errs ReadInt32(int& value) override;
    EZuvo_CC_Errs ReadInt64(INT64& value) override;
    EZuvo_CC_Errs SetFullFileName(const char* path) override;
    EZuvo_CC_Errs GetFullFileName(char* buffer, int& length) override;
    bool ComparePath(const char* path) override;
    int ModifiedSecSince1970InUTC() override;
    EZuvo_CC_Errs DeleteFileW() override;
    EZuvo_CC_Errs CopyTo(const char* target) override;

private:
    CZuvoPCClientFileHandler() = default;
    CZuvoPCClientFileHandler(const CZuvoPCClientFileHandler&) = delete;
    CZuvoPCClientFileHandler& operator=(const CZuvoPCClientFileHandler&) = delete;
    void ConstructL(const char* path);
    // The path as the platform takes it: each byte one wide character.
    std::u16string WidePath() const;
    // Serves the contents (owned from now on) from their start.
    void Adopt(BYTE* contents, int size, int modified);

    std::string m_path;
    BYTE* m_contents = nullptr;
    bool m_loaded = false;
    bool m_pathSet = false;
    int m_position = 0;
    int m_size = 0;
    int m_modified = 0;
};

// The MD5 helper on the standard digest.
class BLOOM_API CZuvoPCClientMD5 : public MZuvoMD5 {
public:
    static CZuvoPCClientMD5* NewL();
    static CZuvoPCClientMD5* NewLC();
    static MZuvoMD5* NewML();
    static void DeleteFileHandler(MZuvoMD5* md5);
    void ConstructL() {}
    virtual ~CZuvoPCClientMD5() = default;

    // Index i is the e-bit number that starts at digest bit offsets[i]
    // (most significant first; bit j is bit 7 - j mod 8 of byte j / 8).
    // Always 0.
    EZuvo_CC_Errs GetHash(const unsigned char* mac, int e, int k, const int* offsets, INT64* indexes) override;

    static INT64 GetIndexResult(const unsigned char* digest, int startBit, int bitCount);

private:
    static bool IsBitOn(const unsigned char* bytes, int bit);
};
