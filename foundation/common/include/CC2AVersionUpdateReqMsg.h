// A software update is available.
#pragma once

#include "CC2AMsg.h"

class COMMON_API CC2AVersionUpdateReqMsg : public CC2AMsg {
public:
    explicit CC2AVersionUpdateReqMsg(unsigned flag);
    CC2AVersionUpdateReqMsg(const CC2AVersionUpdateReqMsg& other);
    ~CC2AVersionUpdateReqMsg() override;
    unsigned GetFlag() const { return m_flag; }

private:
    DWORD m_flag;
};
