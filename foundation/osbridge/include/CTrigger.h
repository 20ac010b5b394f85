// ITrigger over one unnamed event handle.
#pragma once

#include "ITrigger.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API CTrigger : public ITrigger {
public:
    CTrigger();
    ~CTrigger() override;
    void Create(bool manualReset, bool initiallySet) override;
    void Set() override;
    void Reset() override;
    operator HANDLE() const;

private:
    HANDLE m_handle = nullptr;
};
