// ILock over one recursive critical section.
#pragma once

#include "ILock.h"
#include "platform/Sync.h"

class OSBRIDGE_API CLock : public ILock {
public:
    CLock();
    ~CLock() override;
    void Lock() override;
    void Unlock() override;
    operator CCriticalSection*();

private:
    CCriticalSection* m_section;
};
