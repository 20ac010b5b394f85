// Connect (8022): the client, the user and the session the engine's login
// gave, so that the community server opens the user's community session.
#pragma once

#include "CCapReq.h"
#include "platform/WinTypes.h"

class CAP_API CCapConReq : public CCapReq {
public:
    CCapConReq(UINT clientId, UINT userId, UINT sessionId);
    ~CCapConReq() override;

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    UINT m_clientId;
    UINT m_userId;
    UINT m_sessionId;
};
