// IMutex over one mutex handle (null when it has none).
#pragma once

#include "IMutex.h"

class OSBRIDGE_API CConMutex : public IMutex {
public:
    CConMutex();
    explicit CConMutex(const WCHAR* name);
    ~CConMutex() override;
    void Lock() override;
    void Unlock() override;
    bool Create(const WCHAR* name) override;
    // Stores the handle and returns the previous one, which is no longer closed.
    HANDLE Attach(HANDLE handle);
    HANDLE Detach();
    void Close();

private:
    HANDLE m_handle = nullptr;
};
