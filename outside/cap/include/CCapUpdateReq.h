// Update (8018): asks for the users around, the notifications and the
// user messages waiting for the user. No elements.
#pragma once

#include "CCapReq.h"

class CAP_API CCapUpdateReq : public CCapReq {
public:
    CCapUpdateReq();
    ~CCapUpdateReq() override;

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
};
