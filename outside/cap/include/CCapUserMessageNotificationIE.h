// A user message another user sent, from an update reply: its id (which
// the confirmation sends back), its kind and its text (at most 255 bytes,
// always terminated here).
#pragma once

#include <cstdint>

#include "CapApi.h"
#include "CapFormat.h"

class CAP_API CCapUserMessageNotificationIE {
public:
    CCapUserMessageNotificationIE();
    // From an element's payload of length bytes; fields beyond it read as 0.
    CCapUserMessageNotificationIE(const unsigned char* payload, unsigned length);

    EMessageItemType GetMessageType() const { return static_cast<EMessageItemType>(m_type); }
    uint32_t GetMsgId() const { return m_msgId; }
    const char* GetText() const { return m_text; }

private:
    uint32_t m_msgId = 0;
    uint8_t m_type = 0;
    char m_text[NCap::TEXT_MAX + 1] = {};
};
