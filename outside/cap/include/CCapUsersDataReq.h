// Users of spots (8006): the data of count users. An unset slot asks for
// id 0.
#pragma once

#include <vector>

#include "CCapReq.h"
#include "platform/WinTypes.h"

class CAP_API CCapUsersDataReq : public CCapReq {
public:
    // At most NCap::MAX_USER_IDS slots.
    explicit CCapUsersDataReq(unsigned count);
    ~CCapUsersDataReq() override;

    // An index beyond the count changes nothing.
    void SetCNUID(UINT userId, unsigned index);

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::vector<UINT> m_ids;
};
