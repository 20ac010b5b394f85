// Confirm user messages (8020): the ids of count user-message notifications
// the user received. An unset slot confirms id 0.
#pragma once

#include <vector>

#include "CCapReq.h"
#include "platform/WinTypes.h"

class CAP_API CCapConfMsgNotifReq : public CCapReq {
public:
    // At most NCap::MAX_USER_IDS slots.
    explicit CCapConfMsgNotifReq(unsigned count);
    ~CCapConfMsgNotifReq() override;

    // An index beyond the count changes nothing.
    void SetConf(UINT messageId, unsigned index);

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::vector<UINT> m_ids;
};
