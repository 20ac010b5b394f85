// A transaction gives up its AO (type 2): the Server Resource ends a CCMP
// call that was left unfinished.
#pragma once

#include <cstdint>

#include "CCoreMsg.h"

class ENGINE_API CC2CCancelAOMsg : public CCoreMsg {
public:
    CC2CCancelAOMsg(int32_t transId, int32_t aoType);
    CC2CCancelAOMsg(const CC2CCancelAOMsg& other);
    ~CC2CCancelAOMsg() override;

    int32_t m_transId;
    int32_t m_aoType;

private:
    CC2CCancelAOMsg& operator=(const CC2CCancelAOMsg&);
};
