// Holds a raw critical section for the life of a scope.
#pragma once

#include "OsBridgeApi.h"
#include "platform/Sync.h"

class OSBRIDGE_API CWinAutoLock {
public:
    explicit CWinAutoLock(CRITICAL_SECTION* section);
    ~CWinAutoLock();
    CWinAutoLock(const CWinAutoLock&) = delete;
    CWinAutoLock& operator=(const CWinAutoLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
