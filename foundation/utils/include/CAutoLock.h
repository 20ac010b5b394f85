// Holds a lock for the life of a scope; a null lock is tolerated and then
// nothing is locked. The holder does not own the lock.
#pragma once

#include "ILock.h"
#include "UtilsApi.h"

class UTILS_API CAutoLock {
public:
    explicit CAutoLock(ILock* lock);
    ~CAutoLock();
    // A holder is never copied: the copy would unlock a second time.
    CAutoLock(const CAutoLock&) = delete;

private:
    // Neither assigned nor shared: assignment does nothing.
    CAutoLock& operator=(const CAutoLock&);

    ILock* m_lock;
};
