// A binary file: one handle, null when closed. Operations on a closed file
// fail quietly (reads 0, writes nothing, sizes and positions 0).
#pragma once

#include <cstdint>

#include "IBaseInt.h"
#include "platform/WinTypes.h"

// Values are part of every caller's code; any other value asks for neither
// reading nor writing.
enum EAccessType : int32_t {
    EAccessRead = 0,
    EAccessWrite = 1,
    EAccessReadWrite = 2,
};

// Any other value makes Create fail.
enum EOpenType : int32_t {
    EOpenExisting = 0,  // open a file that exists
    EOpenCreate = 1,    // create the file, replacing any existing one
};

class OSBRIDGE_API IBinaryFile : public IBaseInt {
public:
    ~IBinaryFile() override;
    // shared lets other openers read, write and delete the file meanwhile;
    // otherwise the file is held exclusively. True when the file is open.
    virtual bool Create(const WCHAR* path, EAccessType access, EOpenType open, bool shared) = 0;
    virtual bool IsValid() = 0;
    virtual void Close() = 0;
    virtual void Write(const void* data, DWORD bytes) = 0;
    virtual void FlushToDisk() = 0;
    // Bytes read at the current position; 0 at the end or on an error.
    virtual DWORD Read(void* buffer, DWORD bytes) = 0;
    virtual DWORD GetSize() = 0;
    // Ends the file at size bytes.
    virtual bool SetSize(DWORD size) = 0;
    // Moves to the end; returns the size.
    virtual DWORD MoveToEndOfFile() = 0;
    // Moves to offset bytes from the start; returns the file's size.
    virtual DWORD MoveFilePtr(LONG offset) = 0;
    virtual DWORD GetPosition() = 0;
    // Reads a big-endian number; returns the bytes read (the value is stored
    // only when all of them arrived).
    virtual DWORD ReadAndSwap32(DWORD* value) = 0;
    virtual DWORD ReadAndSwap64(UINT64* value) = 0;
    // The last-write time as seconds since 1970: its UTC calendar fields
    // taken as local standard time. 0 when it cannot be read.
    virtual DWORD GetLatModifiedTime() = 0;
};
