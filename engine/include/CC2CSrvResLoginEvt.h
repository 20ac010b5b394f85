// The Server Resource's login result (type 6): the server's update flags and
// the login status.
#pragma once

#include <cstdint>

#include "CCoreMsg.h"

class ENGINE_API CC2CSrvResLoginEvt : public CCoreMsg {
public:
    CC2CSrvResLoginEvt(DWORD updateFlags, WORD status);
    CC2CSrvResLoginEvt(const CC2CSrvResLoginEvt& other);
    ~CC2CSrvResLoginEvt() override;

    DWORD GetUpdateFlags() const { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_param)); }

private:
    CC2CSrvResLoginEvt& operator=(const CC2CSrvResLoginEvt&);
};
