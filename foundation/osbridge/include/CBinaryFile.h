// IBinaryFile over one platform file handle. Copying moves the handle: the
// source is left closed.
#pragma once

#include "IBinaryFile.h"

class OSBRIDGE_API CBinaryFile : public IBinaryFile {
public:
    CBinaryFile();
    CBinaryFile(CBinaryFile& other);
    CBinaryFile& operator=(CBinaryFile& other);
    ~CBinaryFile() override;
    bool Create(const WCHAR* path, EAccessType access, EOpenType open, bool shared) override;
    bool IsValid() override;
    void Close() override;
    void Write(const void* data, DWORD bytes) override;
    void FlushToDisk() override;
    DWORD Read(void* buffer, DWORD bytes) override;
    DWORD GetSize() override;
    bool SetSize(DWORD size) override;
    DWORD MoveToEndOfFile() override;
    DWORD MoveFilePtr(LONG offset) override;
    DWORD GetPosition() override;
    DWORD ReadAndSwap32(DWORD* value) override;
    DWORD ReadAndSwap64(UINT64* value) override;
    DWORD GetLatModifiedTime() override;

private:
    HANDLE m_handle = nullptr;
};
