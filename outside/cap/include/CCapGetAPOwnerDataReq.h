// Access-point owners (8007): who owns each of count access points. Each
// slot is set with SetAPReqInfo; an unset slot asks for id 0.
#pragma once

#include <vector>

#include "CAppAPInfoUpdateItem.h"
#include "CCapReq.h"

class CAP_API CCapGetAPOwnerDataReq : public CCapReq {
public:
    // At most NCap::MAX_AP_REQUESTS slots.
    explicit CCapGetAPOwnerDataReq(unsigned count);
    ~CCapGetAPOwnerDataReq() override;

    // Slot index takes the item's id and BSSID; an index beyond the count or
    // a null item changes nothing.
    void SetAPReqInfo(const CAppAPInfoUpdateItem* item, unsigned index);

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::vector<CAppAPInfoUpdateItem> m_items;
};
