// A named block of shared memory with its companion named mutex ("<name>_MUTEX"),
// through which the processes of the machine hand each other small records.
// Callers lock GetMutex() around every access to the block.
#pragma once

#include "CConMutex.h"
#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API CSharedMem {
public:
    CSharedMem();
    ~CSharedMem();
    CSharedMem(const CSharedMem&) = delete;
    CSharedMem& operator=(const CSharedMem&) = delete;

    // Creates, or opens when it exists, the block of `size` bytes and maps it
    // (read only or writable). A non-null name becomes the object's name (at
    // most 259 characters); with no name at all the block is private to this
    // object. A block made anew reads as zeros; an existing one keeps its
    // content. True at once, changing nothing, when a view is already mapped.
    bool Open(const WCHAR* name, DWORD size, bool readOnly);
    void Close();
    bool IsOpen() const;
    void* Mem() const;
    CConMutex& GetMutex();
    const WCHAR* GetName() const;

private:
    WCHAR m_name[MAX_PATH];
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    CConMutex m_mutex;
};
