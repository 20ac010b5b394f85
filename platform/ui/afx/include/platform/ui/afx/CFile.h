// A file opened by path with the framework's access and share modes. Failures
// are reported by return values (and the thread's last error), never thrown.
#pragma once

#include "platform/FileApi.h"
#include "platform/Sync.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file; FALSE (with the last error set) when it cannot
    // be opened with that access while others hold it.
    BOOL Open(LPCWSTR path, UINT openFlags);
    // 0 when no file is open or its size cannot be read.
    ULONGLONG GetLength() const;
    // The count of bytes read; less than asked at the end of the file, 0 on
    // a failure (the last error tells which).
    UINT Read(void* buffer, UINT count);
    void Close();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
