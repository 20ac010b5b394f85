// Users with location (8025): the data and position of count users, each
// with a flag that asks for the user's pictures too (1). An unset slot asks
// for id 0 without pictures.
#pragma once

#include <vector>

#include "CCapReq.h"
#include "platform/WinTypes.h"

class CAP_API CCapUsersDataLocationReq : public CCapReq {
public:
    // At most NCap::MAX_LOCATION_REQUESTS slots.
    explicit CCapUsersDataLocationReq(unsigned count);
    ~CCapUsersDataLocationReq() override;

    // An index beyond the count changes nothing.
    void SetCNUID(UINT userId, BYTE flag, unsigned index);

private:
    struct SSlot {
        UINT id = 0;
        BYTE flag = 0;
    };
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::vector<SSlot> m_slots;
};
