// Confirm notifications (8015): sends the update reply's pending-messages
// element back, so that the server stops sending those notifications.
#pragma once

#include <vector>

#include "CCapReq.h"

struct CCapPendingMsgsIE;

class CAP_API CCapRetrConfReq : public CCapReq {
public:
    // Copies the element's ids; null confirms none.
    explicit CCapRetrConfReq(const CCapPendingMsgsIE* pending);
    ~CCapRetrConfReq() override;

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::vector<unsigned> m_ids;
};
